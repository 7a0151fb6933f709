// Loading a panel from a form file: the file is found and read, checked to be
// a well-formed form, turned into widgets, and its controls are taken into
// the panel table by their identifiers and bound to their callbacks.

#include "ui.h"

#include "events.h"
#include "listbox.h"
#include "portselector.h"
#include "registry.h"
#include "testing.h"
#include "values.h"
#include "timercontrol.h"
#include "widgets.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUiLoader>
#include <QXmlStreamReader>
#include <vector>

namespace {

std::vector<CallbackEntry> callbackTable;
QByteArray loadError;

CtrlCallbackPtr callbackNamed(const QString& name) {
    for (const auto& e : callbackTable)
        if (name == QLatin1String(e.name))
            return e.function;
    return nullptr;
}

int failLoad(const QString& why) {
    loadError = why.toUtf8();
    return RTE_ERR_LOAD_FAILED;
}

// A form with a relative name sits next to the program (a build tree, a
// Windows install) or in the installed data folder, share/<program> beside
// the program's bin folder. The first that exists wins; without any, the
// first place is the one reported missing.
QString findBesideProgram(const QString& name) {
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir::cleanPath(programDir.filePath(
        QStringLiteral("../share/%1/%2").arg(QCoreApplication::applicationName().toLower(), name)));
    return QFileInfo::exists(installed) ? installed : beside;
}

// Why the text is not a form, or nothing when it is one.
QString checkWellFormed(const QByteArray& xml) {
    if (xml.trimmed().isEmpty())
        return QStringLiteral("it is empty");
    QXmlStreamReader r(xml);
    bool sawRoot = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && !sawRoot) {
            sawRoot = true;
            if (r.name() != QLatin1String("ui"))
                return QStringLiteral("it is not a form (its root element is <%1>)")
                    .arg(r.name().toString());
        }
    }
    if (r.hasError())
        return QStringLiteral("malformed at line %1: %2").arg(r.lineNumber()).arg(r.errorString());
    if (!sawRoot)
        return QStringLiteral("it is empty");
    return {};
}

// Creates our own control classes by name, and only classes it knows.
class FormLoader : public QUiLoader {
public:
    QString unknownClass;

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* w = nullptr;
        if (className == QLatin1String("Knob"))
            w = new Knob(parent);
        else if (className == QLatin1String("Led"))
            w = new Led(parent);
        else if (className == QLatin1String("TimerControl"))
            w = new TimerControl(parent);
        else if (className == QLatin1String("PortSelector"))
            w = new PortSelector(parent);
        if (w) {
            w->setObjectName(name);
            return w;
        }
        if (!availableWidgets().contains(className)) {
            if (unknownClass.isEmpty())
                unknownClass = className;
            return nullptr;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

rte::Kind kindOf(QWidget* w) {
    using rte::Kind;
    if (qobject_cast<TimerControl*>(w))
        return Kind::Timer;
    if (qobject_cast<Knob*>(w))
        return Kind::Knob;
    if (qobject_cast<Led*>(w))
        return Kind::Indicator;
    if (qobject_cast<QPushButton*>(w))
        return Kind::Button;
    if (qobject_cast<QDoubleSpinBox*>(w))
        return Kind::DoubleNumeric;
    if (qobject_cast<QSpinBox*>(w))
        return Kind::Numeric;
    if (qobject_cast<QComboBox*>(w))
        return Kind::Ring;
    if (qobject_cast<QPlainTextEdit*>(w))
        return Kind::TextBox;
    if (qobject_cast<QListWidget*>(w))
        return Kind::List;
    return Kind::Other;
}

// The form's text, or an empty array and *why.
QByteArray readForm(const QString& path, QString* why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return {};
    }
    const QByteArray xml = file.readAll();
    *why = checkWellFormed(xml);
    return why->isEmpty() ? xml : QByteArray();
}

// The widgets of the form, or null and *why.
QWidget* buildWidgets(const QByteArray& xml, QWidget* parent, QString* why) {
    FormLoader loader;
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    QWidget* root = loader.load(&buffer, parent);
    if (!loader.unknownClass.isEmpty()) {
        delete root;
        *why = QStringLiteral("unknown control class %1").arg(loader.unknownClass);
        return nullptr;
    }
    if (!root)
        *why = loader.errorString();
    return root;
}

// Takes every widget with a control identifier into the panel, bound to its
// callback. Returns why the form cannot be used, or nothing.
QString collectControls(QWidget* root, rte::Panel& panel) {
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const QVariant idProp = w->property("ctrlId");
        if (!idProp.isValid())
            continue;
        bool ok = false;
        const int id = idProp.toInt(&ok);
        const QString name = w->objectName();
        if (!ok || id <= 0)
            return QStringLiteral("control %1 has an invalid identifier \"%2\"")
                .arg(name, idProp.toString());
        if (panel.controls.count(id))
            return QStringLiteral("controls %1 and %2 share the identifier %3")
                .arg(panel.controls[id].widget->objectName(), name)
                .arg(id);
        rte::Control c;
        c.id = id;
        c.kind = kindOf(w);
        c.widget = w;
        const QString cb = w->property("callback").toString();
        if (!cb.isEmpty()) {
            c.callback = callbackNamed(cb);
            if (!c.callback)
                return QStringLiteral("control %1 names the unknown callback %2").arg(name, cb);
        }
        panel.controls[id] = c;
    }
    return {};
}

} // namespace

void RegisterCallbacks(const CallbackEntry* table, int count) {
    callbackTable.assign(table, table + (table && count > 0 ? count : 0));
}

const char* LoadErrorText() { return loadError.constData(); }

int LoadPanel(int parent, const char* fileName, int panelId) {
    if (!QApplication::instance())
        return failLoad(QStringLiteral("the user interface has not been started"));
    if (!fileName || !*fileName)
        return failLoad(QStringLiteral("no file name given"));
    QWidget* parentWidget = nullptr;
    if (parent != 0) {
        parentWidget = rte::panelWidget(parent);
        if (!parentWidget)
            return failLoad(QStringLiteral("parent panel %1 does not exist").arg(parent));
    }
    QString path = QString::fromLocal8Bit(fileName);
    if (QFileInfo(path).isRelative())
        path = findBesideProgram(path);

    QString why;
    const QByteArray xml = readForm(path, &why);
    if (!why.isEmpty())
        return failLoad(QStringLiteral("%1: %2").arg(path, why));
    QWidget* root = buildWidgets(xml, parentWidget, &why);
    if (!root)
        return failLoad(QStringLiteral("%1: %2").arg(path, why));
    bool ok = false;
    const int rootId = root->property("panelId").toInt(&ok);
    if (!ok || rootId != panelId) {
        delete root;
        return failLoad(
            QStringLiteral("%1: holds no panel with identifier %2").arg(path).arg(panelId));
    }
    rte::Panel panel;
    panel.root = root;
    why = collectControls(root, panel);
    if (!why.isEmpty()) {
        delete root;
        return failLoad(QStringLiteral("%1: %2").arg(path, why));
    }

    panel.handle = rte::reservePanelHandle();
    panel.closeControl = root->property("closeCtrl").toInt();
    for (auto& [id, c] : panel.controls) {
        if (c.kind == rte::Kind::List)
            rte::prepareList(static_cast<QListWidget*>(c.widget.data()));
        if (c.kind == rte::Kind::Indicator)
            rte::prepareIndicator(static_cast<Led*>(c.widget.data()));
        if (c.callback)
            rte::connectControlEvents(panel.handle, c);
    }
    rte::connectCloseBox(panel);
    const int handle = panel.handle;
    rte::addPanel(std::move(panel));
    loadError.clear();
    return handle;
}
