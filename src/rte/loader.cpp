// Loading a panel from a form file: the file is found and read, checked to be
// a well-formed form, turned into widgets, and its controls are taken into
// the panel table by their identifiers and bound to their callbacks.

#include "ui.h"

#include "accessible.h"
#include "commands.h"
#include "datafiles.h"
#include "events.h"
#include "listbox.h"
#include "placement.h"
#include "reasons.h"
#include "registry.h"
#include "shown.h"
#include "testing.h"
#include "thread.h"
#include "timercontrol.h"
#include "underparent.h"
#include "values.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QStyle>
#include <QTextDocument>
#include <QUiLoader>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Far beyond any panel a person lays out, far below what hurts: the real
// form is some 40 kB and 16 elements deep.
constexpr qint64 kMaxFormBytes = 1 << 20;
constexpr int kMaxDepth = 100;
constexpr qint64 kMaxEntityExpansion = 64 * 1024;

std::vector<CallbackEntry> callbackTable;
std::map<int, std::vector<RequiredControl>> requirements; // by panel identifier
QByteArray loadError;

const CallbackEntry* callbackNamed(const QString& name) {
    for (const auto& e : callbackTable)
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

int kindBit(rte::Kind kind) {
    using rte::Kind;
    switch (kind) {
    case Kind::Button: return CTRL_COMMAND_BUTTON;
    case Kind::Dial: return CTRL_KNOB;
    case Kind::Numeric: return CTRL_NUMERIC;
    case Kind::DoubleNumeric: return CTRL_DOUBLE_NUMERIC;
    case Kind::Ring: return CTRL_RING;
    case Kind::Indicator: return CTRL_INDICATOR;
    case Kind::TextBox: return CTRL_TEXT_BOX;
    case Kind::List: return CTRL_LIST_BOX;
    case Kind::Timer: return CTRL_TIMER;
    case Kind::TextMessage: return CTRL_TEXT_MESSAGE;
    case Kind::Command: return CTRL_COMMAND;
    case Kind::Other: break;
    }
    return 0;
}

// "a knob", "a numeric or a ring": the kinds for a message.
QString kindNames(int kinds) {
    static const char* const kNames[] = {"a command button", "a knob",     "an integer numeric",
                                         "a double numeric", "a ring",     "an indicator",
                                         "a text box",       "a list box", "a timer",
                                         "a text message",   "a command"};
    QStringList names;
    for (int bit = 0; bit < int(sizeof kNames / sizeof kNames[0]); ++bit)
        if (kinds & (1 << bit))
            names << QLatin1String(kNames[bit]);
    return names.isEmpty() ? QStringLiteral("no control the engine knows")
                           : names.join(QLatin1String(" or "));
}

int failLoad(const QString& why) {
    loadError = why.toUtf8();
    return RTE_ERR_LOAD_FAILED;
}

// How many characters the references to the declared entities in text
// (from offset on) expand to, stopping once past limit. An entity's own
// text may refer to others; one that refers to itself counts as past the
// limit.
qint64 entityExpansion(const QByteArray& text, qsizetype offset,
                       const QXmlStreamEntityDeclarations& declared, qint64 limit) {
    QHash<QString, qint64> length; // fully expanded, once worked out
    QSet<QString> open;            // being worked out: a cycle if met again
    const std::function<qint64(const QByteArray&, qsizetype)> expand =
        [&](const QByteArray& in, qsizetype from) -> qint64 {
        qint64 total = 0;
        for (qsizetype amp = in.indexOf('&', from); amp >= 0 && total <= limit;
             amp = in.indexOf('&', amp + 1)) {
            const qsizetype semi = in.indexOf(';', amp);
            if (semi < 0 || semi - amp > 256)
                continue;
            const QString name = QString::fromUtf8(in.mid(amp + 1, semi - amp - 1));
            auto it = std::find_if(
                declared.begin(), declared.end(),
                [&](const QXmlStreamEntityDeclaration& d) { return d.name() == name; });
            if (it == declared.end())
                continue; // a character reference or one of XML's own: one character
            if (!length.contains(name)) {
                if (open.contains(name))
                    return limit + 1;
                open.insert(name);
                const QByteArray value = it->value().toUtf8();
                length[name] = value.size() + expand(value, 0);
                open.remove(name);
            }
            total += length[name];
        }
        return total;
    };
    return expand(text, offset);
}

// Why the text is not a form, or nothing when it is one. Streams through it
// once, keeping only the path to the current element, so that how deep it
// nests and how far its entities expand are known before anything is built.
// The form's class, which names the context its texts are translated in,
// goes to *formClass, and its texts to *texts.
QString checkWellFormed(const QByteArray& xml, QString* formClass, rte::FormTexts* texts) {
    if (xml.trimmed().isEmpty())
        return QStringLiteral("it is empty");
    QXmlStreamReader r(xml);
    rte::FormTextReader textReader;
    bool sawRoot = false;
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.tokenType() == QXmlStreamReader::DTD && !r.entityDeclarations().isEmpty()) {
            const qint64 expansion = entityExpansion(xml, r.characterOffset(),
                                                     r.entityDeclarations(), kMaxEntityExpansion);
            if (expansion > kMaxEntityExpansion)
                return QStringLiteral("its entities expand to more than %1 characters")
                    .arg(kMaxEntityExpansion);
        }
        if (r.isEndElement())
            --depth;
        if (!r.isStartElement()) {
            textReader.see(r);
            continue;
        }
        if (++depth > kMaxDepth)
            return QStringLiteral("nested deeper than %1 elements (at line %2)")
                .arg(kMaxDepth)
                .arg(r.lineNumber());
        if (!sawRoot) {
            sawRoot = true;
            if (r.name() != QLatin1String("ui"))
                return QStringLiteral("it is not a form (its root element is <%1>)")
                    .arg(r.name().toString());
        } else if (depth == 2 && r.name() == QLatin1String("class") && formClass->isEmpty()) {
            *formClass = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            --depth; // its end is read with it
            continue;
        }
        textReader.see(r);
    }
    if (r.hasError())
        return QStringLiteral("malformed at line %1: %2").arg(r.lineNumber()).arg(r.errorString());
    if (!sawRoot)
        return QStringLiteral("it is empty");
    *texts = textReader.take();
    return {};
}

// Creates the program's control classes and the timer control by name, and
// only the classes it knows.
class FormLoader : public QUiLoader {
public:
    QString unknownClass;

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* w = rte::makeProgramControl(className, parent);
        if (!w && className == QLatin1String("TimerControl"))
            w = new TimerControl(parent);
        else if (!w && className == QLatin1String("QListWidget"))
            w = rte::newCheckList(parent);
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

// Whether a widget is of the Qt class the engine treats a kind as.
bool fitsKind(QWidget* w, rte::Kind kind) {
    using rte::Kind;
    switch (kind) {
    case Kind::Button: return qobject_cast<QPushButton*>(w);
    case Kind::Dial: return qobject_cast<QDial*>(w);
    case Kind::Numeric: return qobject_cast<QSpinBox*>(w);
    case Kind::DoubleNumeric: return qobject_cast<QDoubleSpinBox*>(w);
    case Kind::Ring: return qobject_cast<QComboBox*>(w);
    case Kind::Indicator: return qobject_cast<QCheckBox*>(w);
    case Kind::TextBox: return qobject_cast<QPlainTextEdit*>(w);
    case Kind::List: return qobject_cast<QListWidget*>(w);
    case Kind::TextMessage: return qobject_cast<QLabel*>(w);
    default: return true;
    }
}

rte::Kind kindOf(QWidget* w) {
    using rte::Kind;
    Kind kind;
    if (rte::programControlKind(w, &kind))
        return fitsKind(w, kind) ? kind : Kind::Other;
    if (qobject_cast<TimerControl*>(w))
        return Kind::Timer;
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
    if (qobject_cast<QLabel*>(w))
        return Kind::TextMessage;
    if (qobject_cast<CommandControl*>(w))
        return Kind::Command;
    return Kind::Other;
}

// The form's text, or an empty array and *why. Only a regular file is
// opened (a FIFO would wait for a writer, a device might never end), and no
// more is read than a form can be.
QByteArray readForm(const QString& path, QString* why, QString* formClass, rte::FormTexts* texts) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *why = QStringLiteral("cannot be read: it is not a regular file");
        return {};
    }
    if (info.size() > kMaxFormBytes) {
        *why = QStringLiteral("it is %1 bytes, more than a form can be (%2)")
                   .arg(info.size())
                   .arg(kMaxFormBytes);
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot be read: %1").arg(rte::systemReason(file.errorString()));
        return {};
    }
    const QByteArray xml = file.read(kMaxFormBytes + 1);
    if (xml.size() > kMaxFormBytes) {
        *why = QStringLiteral("it is more than a form can be (%1 bytes)").arg(kMaxFormBytes);
        return {};
    }
    *why = checkWellFormed(xml, formClass, texts);
    return why->isEmpty() ? xml : QByteArray();
}

// The widgets of the form, or null and *why.
QWidget* buildWidgets(const QByteArray& xml, QWidget* parent, QString* why) {
    // Made with no plugin folders to look in, so that it loads no designer
    // plugin: a form has only the toolkit's classes and the program's own,
    // which it makes itself, and a plugin is foreign code (the toolkit's own,
    // for Qt Quick, brings whole libraries along at every start).
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    FormLoader loader;
    QCoreApplication::setLibraryPaths(libraryPaths);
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

// Makes a label draw what its parent shows under it from a picture taken
// once, so that a new text of it does not draw the parent (a group's frame,
// the window) again; and keeps the picture of each text it has shown, so
// that a text shown before (a run names each step in turn) is not laid out
// and drawn again either.
class DrawnOverParent : public QObject {
public:
    explicit DrawnOverParent(QLabel* label) : QObject(label), label_(label) {
        label->setAttribute(Qt::WA_OpaquePaintEvent);
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::EnabledChange:
        case QEvent::ParentChange:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            under_ = QPixmap();
            pictures_.clear();
            break;
        case QEvent::Paint: return paint();
        default: break;
        }
        return false;
    }

private:
    // All that the label's picture depends on besides what empties the
    // pictures above.
    struct Look {
        QString text;
        qint64 palette;
        QFont font;
        bool active;
        qreal ratio;
        int alignment;
        int indent;
        bool wordWrap;
        bool operator==(const Look& o) const {
            return text == o.text && palette == o.palette && active == o.active &&
                   ratio == o.ratio && alignment == o.alignment && indent == o.indent &&
                   wordWrap == o.wordWrap && font == o.font;
        }
    };
    struct Picture {
        Look look;
        QPixmap pixmap;
    };

    // Whether the paint event was answered here; false lets the label draw
    // itself over the parent's picture.
    bool paint() {
        if (!label_->parentWidget())
            return false;
        if (under_.isNull() || under_.devicePixelRatio() != label_->devicePixelRatioF()) {
            under_ = rte::pictureUnder(label_);
            pictures_.clear();
        }
        // Only a plain text drawn in the program's style has a twin that
        // draws it alike.
        if (label_->textFormat() == Qt::RichText || !label_->pixmap().isNull() ||
            label_->style() != QApplication::style()) {
            QPainter(label_).drawPixmap(0, 0, under_);
            return false;
        }
        const auto kept =
            std::find_if(pictures_.begin(), pictures_.end(),
                         [look = lookNow()](const Picture& p) { return p.look == look; });
        if (kept != pictures_.end()) {
            QPainter(label_).drawPixmap(0, 0, kept->pixmap);
            return true;
        }
        // A new text is drawn as the label draws itself, and into its
        // picture by a twin of the label (the label itself cannot be drawn
        // into a picture while it paints).
        takePicture();
        QPainter(label_).drawPixmap(0, 0, under_);
        return false;
    }

    Look lookNow() const {
        return {label_->text(),
                label_->palette().cacheKey(),
                label_->font(),
                label_->isActiveWindow(),
                label_->devicePixelRatioF(),
                int(label_->alignment()),
                label_->indent(),
                label_->wordWrap()};
    }

    void takePicture() {
        if (!twin_) {
            twin_ = std::make_unique<QLabel>();
            twin_->setAttribute(Qt::WA_DontShowOnScreen);
        }
        QLabel& twin = *twin_;
        twin.setTextFormat(label_->textFormat());
        twin.setAlignment(label_->alignment());
        twin.setIndent(label_->indent());
        twin.setMargin(label_->margin());
        twin.setWordWrap(label_->wordWrap());
        twin.setContentsMargins(label_->contentsMargins());
        twin.setFrameStyle(label_->frameStyle());
        twin.setLineWidth(label_->lineWidth());
        twin.setMidLineWidth(label_->midLineWidth());
        twin.setLayoutDirection(label_->layoutDirection());
        twin.setFont(label_->font());
        twin.setForegroundRole(label_->foregroundRole());
        // The twin is in no window: its palette's inactive colours are
        // those the label shows now.
        QPalette palette = label_->palette();
        if (label_->isActiveWindow())
            for (int role = 0; role < QPalette::NColorRoles; ++role)
                palette.setBrush(QPalette::Inactive, QPalette::ColorRole(role),
                                 palette.brush(QPalette::Active, QPalette::ColorRole(role)));
        twin.setPalette(palette);
        twin.setEnabled(label_->isEnabled());
        twin.setText(label_->text());
        twin.resize(label_->size());
        QPixmap pixmap = under_;
        twin.render(&pixmap, QPoint(), QRegion(), QWidget::RenderFlags());
        // A step's name for each of the steps, and a few more.
        if (pictures_.size() >= 32)
            pictures_.clear();
        pictures_.push_back({lookNow(), pixmap});
    }

    QLabel* label_;
    QPixmap under_;
    std::vector<Picture> pictures_;
    std::unique_ptr<QLabel> twin_;
};

// A control whose form gives it a widthSample shows that text whole, in its
// own font, without scrolling sideways: its minimum width makes room for it,
// its frame, a check box beside list items and a scroll bar, so that the
// window opens wide enough for it on any font. A text message is given the
// size of the sample for good.
void applyWidthSample(QWidget* w) {
    const QString sample = w->property("widthSample").toString();
    if (sample.isEmpty())
        return;
    const int text = QFontMetrics(w->font()).horizontalAdvance(sample);
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) {
        const int margin = static_cast<int>(std::ceil(box->document()->documentMargin()));
        box->setMinimumWidth(text + 2 * margin + 2 * box->frameWidth() + box->cursorWidth() +
                             box->verticalScrollBar()->sizeHint().width() + 2);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        QStyle* style = list->style();
        const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        list->setMinimumWidth(text + indicator + 4 * margin + 2 * list->frameWidth() +
                              list->verticalScrollBar()->sizeHint().width() + 4);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        // A line the program sets again and again (at every step of a run):
        // of one size whatever it says, so that no new text lays the
        // window out, and opaque.
        const QString shown = label->text();
        label->setText(sample);
        label->setFixedSize(label->sizeHint());
        label->setText(shown);
        new DrawnOverParent(label);
    }
}

// A label whose form gives it reservedLines keeps room for that many lines
// of text whether it shows any or not: text that comes and goes moves
// nothing else on the panel.
void applyReservedLines(QWidget* w) {
    const int lines = w->property("reservedLines").toInt();
    auto* label = qobject_cast<QLabel*>(w);
    if (!label || lines <= 0)
        return;
    const QMargins m = label->contentsMargins();
    label->setMinimumHeight(lines * QFontMetrics(label->font()).lineSpacing() + m.top() +
                            m.bottom() + 2 * label->margin());
}

// Takes every widget with a control identifier into the panel, bound to its
// callback. Returns why the form cannot be used, or nothing.
QString collectControls(QWidget* root, rte::Panel& panel) {
    QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        applyWidthSample(w);
        applyReservedLines(w);
    }
    // Actions with an identifier are controls too, each through its holder.
    for (QAction* a : root->findChildren<QAction*>())
        if (a->property("ctrlId").isValid())
            all.append(new CommandControl(a, root));
    for (QWidget* w : all) {
        QObject* carrier = w;
        if (auto* command = qobject_cast<CommandControl*>(w))
            carrier = command->action();
        const QVariant idProp = carrier->property("ctrlId");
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
        const QString cb = carrier->property("callback").toString();
        if (!cb.isEmpty()) {
            const CallbackEntry* e = callbackNamed(cb);
            if (!e)
                return QStringLiteral("control %1 names the unknown callback %2").arg(name, cb);
            if (e->kinds != CTRL_ANY_KIND && !(e->kinds & kindBit(c.kind)))
                return QStringLiteral("control %1 is %2, but its callback %3 is for %4")
                    .arg(name, kindNames(kindBit(c.kind)), cb, kindNames(e->kinds));
            c.callback = e->function;
        }
        panel.controls[id] = c;
    }
    return {};
}

// Why the panel lacks what the logic needs of it, or nothing.
QString checkRequirements(const rte::Panel& panel, int panelId) {
    const auto it = requirements.find(panelId);
    if (it == requirements.end())
        return {};
    for (const RequiredControl& need : it->second) {
        const auto found = panel.controls.find(need.id);
        if (found == panel.controls.end())
            return QStringLiteral("it has no control with identifier %1 (%2), which the "
                                  "program needs")
                .arg(need.id)
                .arg(kindNames(need.kinds));
        const rte::Control& c = found->second;
        const QString name = c.widget->objectName();
        if (need.kinds != CTRL_ANY_KIND && !(need.kinds & kindBit(c.kind)))
            return QStringLiteral("control %1 (identifier %2) is %3, where the program needs %4")
                .arg(name)
                .arg(need.id)
                .arg(kindNames(kindBit(c.kind)), kindNames(need.kinds));
        const auto* command = qobject_cast<const CommandControl*>(c.widget.data());
        const QObject* carrier =
            command ? static_cast<const QObject*>(command->action()) : c.widget.data();
        if (need.callback &&
            carrier->property("callback").toString() != QLatin1String(need.callback))
            return QStringLiteral("control %1 (identifier %2) does not call %3")
                .arg(name)
                .arg(need.id)
                .arg(QLatin1String(need.callback));
    }
    return {};
}

} // namespace

void RegisterCallbacks(const CallbackEntry* table, int count) {
    callbackTable.assign(table, table + (table && count > 0 ? count : 0));
}

void RequireControls(int panelId, const RequiredControl* table, int count) {
    if (!table || count <= 0)
        requirements.erase(panelId);
    else
        requirements[panelId].assign(table, table + count);
}

const char* LoadErrorText() { return loadError.constData(); }

int LoadPanel(int parent, const char* fileName, int panelId) {
    if (!QApplication::instance())
        return failLoad(QStringLiteral("the user interface has not been started"));
    rte::assertUserInterfaceThread();
    if (!fileName || !*fileName)
        return failLoad(QStringLiteral("no file name given"));
    // Also where the toolkit was started by someone else (a test program).
    rte::keepWindowsOnScreen();
    rte::installAccessibleTexts();
    rte::showPanelsInLanguage();
    QWidget* parentWidget = nullptr;
    if (parent != 0) {
        parentWidget = rte::panelWidget(parent);
        if (!parentWidget)
            return failLoad(QStringLiteral("parent panel %1 does not exist").arg(parent));
    }
    QString path = QString::fromLocal8Bit(fileName);
    if (QFileInfo(path).isRelative())
        path = rte::findBesideProgram(path);

    QString why;
    QString formClass;
    rte::FormTexts texts;
    const QByteArray xml = readForm(path, &why, &formClass, &texts);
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
    if (why.isEmpty())
        why = checkRequirements(panel, panelId);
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
            rte::prepareIndicator(static_cast<QCheckBox*>(c.widget.data()));
        if (c.kind == rte::Kind::Ring)
            rte::prepareRing(static_cast<QComboBox*>(c.widget.data()));
        if (c.callback)
            rte::connectControlEvents(panel.handle, c);
    }
    panel.textContext = formClass.isEmpty() ? root->objectName() : formClass;
    rte::addFormFolder(QFileInfo(path).absolutePath());
    // The form's own texts, shown in the language chosen now and whenever it
    // changes.
    rte::takeFormTexts(root, panel.textContext, texts);
    rte::connectCloseBox(panel);
    const int handle = panel.handle;
    rte::addPanel(std::move(panel));
    loadError.clear();
    return handle;
}
