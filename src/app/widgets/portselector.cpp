#include "portselector.h"

#include "rte/rs232.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

namespace {

QString itemText(const ComPortInfo& info) {
    const QString device = QString::fromLocal8Bit(info.device.c_str());
    const QString description = QString::fromUtf8(info.description.c_str());
    if (description.isEmpty())
        return device;
    // The program's own port is known by its name; a device by its path.
    return info.provided ? QStringLiteral("%1 (%2)").arg(description, device)
                         : QStringLiteral("%1 (%2)").arg(device, description);
}

} // namespace

PortSelector::PortSelector(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Names and paths are typed exactly; completing them from the list would
    // turn a prefix of a listed name into that name.
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &PortSelector::confirmTyped);
    // The ports known already (the program's own among them) at once, the
    // machine's own when the system has found them.
    for (const ComPortInfo& info : NamedComPorts())
        addItem(::itemText(info), info.number);
}

void PortSelector::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    if (!firstLookStarted_) {
        firstLookStarted_ = true;
        // Once the window's first paint is done.
        QTimer::singleShot(0, this, &PortSelector::startFirstLook);
    }
}

void PortSelector::startFirstLook() {
    if (firstLook_.joinable())
        return;
    firstLook_ = std::thread([this] {
        firstFound_ = FindComPorts();
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::vector<ComPortInfo> found;
                if (takeFirstLook(&found))
                    fillList(ListComPorts(found));
            },
            Qt::QueuedConnection);
    });
}

// The thread ends within the moment the system takes to answer; what it
// would still tell goes with the selector.
PortSelector::~PortSelector() {
    if (firstLook_.joinable())
        firstLook_.join();
}

bool PortSelector::takeFirstLook(std::vector<ComPortInfo>* found) {
    if (!firstLook_.joinable())
        return false;
    firstLook_.join();
    *found = std::move(firstFound_);
    return true;
}

int PortSelector::indexOfPort(int port) const {
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toInt() == port)
            return i;
    return -1;
}

void PortSelector::refresh() {
    // A first look still under way is as fresh as a new one, and the system
    // is asked by one thread at a time.
    std::vector<ComPortInfo> found;
    if (!takeFirstLook(&found))
        found = FindComPorts();
    fillList(ListComPorts(found));
}

void PortSelector::fillList(const std::vector<ComPortInfo>& ports) {
    const QSignalBlocker block(this);
    const QVariant chosen = currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
    const QString chosenText = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    clear();
    for (const ComPortInfo& info : ports)
        addItem(::itemText(info), info.number);
    if (!chosen.isValid())
        return;
    int index = indexOfPort(chosen.toInt());
    if (index < 0) {
        addItem(chosenText, chosen);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

void PortSelector::renameItems() {
    const QSignalBlocker block(this);
    for (const ComPortInfo& info : NamedComPorts()) {
        const int index = indexOfPort(info.number);
        if (index >= 0 && info.provided)
            setItemText(index, ::itemText(info));
    }
}

bool PortSelector::choose(int port) {
    int index = indexOfPort(port);
    if (index < 0) {
        for (const ComPortInfo& info : NamedComPorts())
            if (info.number == port) {
                addItem(::itemText(info), port);
                index = count() - 1;
            }
    }
    if (index < 0)
        return false;
    const QSignalBlocker block(this);
    setCurrentIndex(index);
    return true;
}

void PortSelector::showPopup() {
    refresh();
    QComboBox::showPopup();
}

void PortSelector::keyPressEvent(QKeyEvent* event) {
    // Enter confirms the typed path and goes no further: no button of the
    // panel may take it as a press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirmTyped();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void PortSelector::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled())
        refresh();
    else if (event->type() == QEvent::LanguageChange)
        renameItems();
}

void PortSelector::confirmTyped() {
    const QString typed = lineEdit()->text().trimmed();
    if (currentIndex() >= 0 && typed == itemText(currentIndex()))
        return;
    int index = findText(typed);
    if (index < 0 && !typed.isEmpty()) {
        const int port = ComPortNumberForDevice(typed.toLocal8Bit().constData());
        if (port > 0) {
            refresh();
            index = indexOfPort(port);
        }
    }
    if (index >= 0)
        setCurrentIndex(index);
    // Whatever was typed, the field shows the port that is chosen.
    lineEdit()->setText(currentIndex() >= 0 ? itemText(currentIndex()) : QString());
}
