/*
 * Keeps the source of a displayed text beside the text itself, so that it can be rendered again
 * after a change of language. FormTextReader collects a form's translatable strings by object
 * name, one XML token at a time; takeFormTexts then lays them on the widgets and actions that bear
 * those names. Each text is stored as a Kept, in a dynamic property or in an item's data, and what
 * is displayed is derived from it through rendered(). showAgain walks a tree of objects and
 * renders each Kept it finds afresh.
 */
#include "shown.h"

#include "labels.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QXmlStreamReader>

namespace rte {
namespace {

constexpr char kPrefix[] = "rteText:";
// Beside an item's text; ring items keep their value in Qt::UserRole.
constexpr int kKeptRole = Qt::UserRole + 0x4b54;

// "toolTip" is kept under "rteText:toolTip": the property itself holds just the rendered text,
// from which the source could not be recovered.
QByteArray keptName(const char* property) { return QByteArray(kPrefix) + property; }

// Sets a text property. A button's new label would take its shortcut from
// the label's marked letter: a shortcut of its own (Ctrl+O, which no label
// marks) stays through every change of label, and of language.
void setTextProperty(QObject* object, const char* property, const QString& text) {
    const bool isText = qstrcmp(property, "text") == 0;
    // A label's text is set at every step of a run: straight, not by name.
    if (auto* label = isText ? qobject_cast<QLabel*>(object) : nullptr) {
        label->setText(text);
        return;
    }
    auto* button = isText ? qobject_cast<QAbstractButton*>(object) : nullptr;
    if (!button) {
        object->setProperty(property, text);
        return;
    }
    // Read before setText, which replaces the shortcut. A button "&Open" with Ctrl+O differs from
    // its mnemonic Alt+O, so Ctrl+O is put back; with Alt+O it counts as the label's, and the new
    // label's marked letter takes over.
    const QKeySequence own = button->shortcut();
    const bool fromLabel = own == QKeySequence::mnemonic(button->text());
    button->setText(text);
    if (!fromLabel)
        button->setShortcut(own);
}

// Properties that hold texts for people on any widget that has them.
const char* const kWidgetTexts[] = {
    "windowTitle",           "toolTip",         "statusTip", "whatsThis", "accessibleName",
    "accessibleDescription", "placeholderText", "prefix",    "suffix",    "specialValueText"};
const char* const kActionTexts[] = {"text", "toolTip", "statusTip", "whatsThis"};

Text fromForm(const QString& context, const QString& source) {
    return Text(context.toUtf8().constData(), source.toUtf8().constData());
}

// "text" and "title" are accepted by type, since other classes use the same names for content that
// is not the form's. A property not named here, such as a style sheet, stays as it is.
bool hasTextProperty(const QObject* object, const QByteArray& property) {
    for (const char* p : kWidgetTexts)
        if (property == p)
            return object->metaObject()->indexOfProperty(p) >= 0;
    // A line edit's text, say, is the operator's, not the form's.
    if (property == "text")
        return qobject_cast<const QAbstractButton*>(object) || qobject_cast<const QLabel*>(object);
    if (property == "title")
        return qobject_cast<const QGroupBox*>(object) || qobject_cast<const QMenu*>(object);
    return false;
}

// A ring item without a value of its own has its text for its value (a baud
// rate, say): that text is not translated.
bool textIsValue(const QComboBox* box, int index) {
    // "9600" without data is a value and stays; "9600 baud", or "9600" with data of its own, is
    // translated.
    bool number = false;
    box->itemText(index).trimmed().toInt(&number);
    return number && !box->itemData(index).isValid();
}

void takeWidgetTexts(QWidget* w, const QString& context, const FormTexts::Of& texts) {
    for (auto it = texts.properties.begin(); it != texts.properties.end(); ++it)
        if (hasTextProperty(w, it.key()))
            showText(w, it.key().constData(), fromForm(context, it.value()));
    // Items are matched by position, and the shorter of the two lists ends the loop. An empty
    // entry leaves its item untouched.
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < list->count() && i < texts.items.size(); ++i)
            if (texts.items[i])
                showItemText(list->item(i), fromForm(context, *texts.items[i]));
    }
    // The port selector lists what the system has; it names its items itself.
    if (auto* box = qobject_cast<QComboBox*>(w); box && !box->isEditable()) {
        for (int i = 0; i < box->count() && i < texts.items.size(); ++i) {
            if (!texts.items[i] || textIsValue(box, i))
                continue;
            const Kept kept{fromForm(context, *texts.items[i]), Syntax::AsIs};
            // Under its own role, so that the ring item's value in Qt::UserRole survives.
            box->setItemData(i, QVariant::fromValue(kept), kKeptRole);
            box->setItemText(i, rendered(kept));
        }
    }
}

void showAgainIn(QObject* object) {
    // The names come as a copy, so setting properties inside the loop does not disturb the
    // iteration.
    for (const QByteArray& name : object->dynamicPropertyNames()) {
        if (!name.startsWith(kPrefix))
            continue;
        const QVariant kept = object->property(name.constData());
        // sizeof counts the terminating zero, hence the - 1: eight characters are skipped, and
        // "rteText:text" gives "text".
        if (kept.canConvert<Kept>())
            setTextProperty(object, name.constData() + sizeof kPrefix - 1,
                            rendered(kept.value<Kept>()));
    }
    if (auto* list = qobject_cast<QListWidget*>(object)) {
        // A changed item is reported like a changed check mark.
        const QSignalBlocker block(list);
        for (int i = 0; i < list->count(); ++i)
            if (const std::optional<Kept> kept = keptItemText(list->item(i)))
                list->item(i)->setText(rendered(*kept));
    }
    if (auto* box = qobject_cast<QComboBox*>(object)) {
        for (int i = 0; i < box->count(); ++i) {
            const QVariant kept = box->itemData(i, kKeptRole);
            if (kept.canConvert<Kept>())
                box->setItemText(i, rendered(kept.value<Kept>()));
        }
    }
}

} // namespace

QString rendered(const Kept& kept) {
    // Asked anew at each call and never stored in the Kept, which is what lets showAgain pick up
    // another language.
    QString s = QString::fromStdString(kept.text.shown());
    switch (kept.syntax) {
    case Syntax::AsIs: break;
    case Syntax::Label: s = toQtLabel(s); break;
    }
    return s;
}

// A later call for the same property replaces the Kept. A text set on the object by other means
// lasts until the next showAgain, which puts the kept one back.
void showText(QObject* object, const char* property, const Text& text, Syntax syntax) {
    const Kept kept{text, syntax};
    object->setProperty(keptName(property).constData(), QVariant::fromValue(kept));
    setTextProperty(object, property, rendered(kept));
}

std::optional<Kept> keptText(const QObject* object, const char* property) {
    const QVariant kept = object->property(keptName(property).constData());
    if (!kept.canConvert<Kept>())
        return std::nullopt;
    return kept.value<Kept>();
}

void showItemText(QListWidgetItem* item, const Text& text) {
    const Kept kept{text, Syntax::AsIs};
    item->setData(kKeptRole, QVariant::fromValue(kept));
    item->setText(rendered(kept));
}

std::optional<Kept> keptItemText(const QListWidgetItem* item) {
    const QVariant kept = item->data(kKeptRole);
    if (!kept.canConvert<Kept>())
        return std::nullopt;
    return kept.value<Kept>();
}

// Gives the source in the program's own label syntax. Form texts are kept AsIs, thus with Qt's
// marking, and need converting just like a text that was never kept; a Label source is in that
// syntax already.
QString labelSource(const QObject* labelled) {
    const std::optional<Kept> kept = keptText(labelled, "text");
    if (!kept)
        return fromQtLabel(labelled->property("text").toString());
    const QString source = QString::fromStdString(kept->text.source());
    return kept->syntax == Syntax::Label ? source : fromQtLabel(source);
}

// State carries over between calls, so the tokens must come in document order. open_ is the stack
// of enclosing elements; string_ is set from the start of a property's string to its end, and
// takes all tokens in between.
void FormTextReader::see(const QXmlStreamReader& r) {
    if (string_) {
        // A text: its own characters, not those of anything inside it.
        if (r.isStartElement()) {
            ++string_->inside;
        } else if (r.isEndElement() && string_->inside > 0) {
            --string_->inside;
        } else if (r.isEndElement()) {
            // A string not to be kept is still followed to its end, so that its tokens do not
            // reach the stack.
            if (string_->kept) {
                FormTexts::Of& of = texts_.objects[string_->object];
                if (string_->item < 0)
                    of.properties[string_->property] = string_->text;
                else if (string_->property == "text")
                    of.items[string_->item] = string_->text;
            }
            string_.reset();
        } else if (string_->inside == 0 && (r.isCharacters() || r.isEntityReference())) {
            // Appended, because the reader may deliver one text in several pieces.
            string_->text += r.text();
        }
        return;
    }
    if (r.isEndElement()) {
        if (!open_.isEmpty())
            open_.removeLast();
        return;
    }
    if (!r.isStartElement())
        return;
    const QString name = r.name().toString();
    // The object's name is inherited from the enclosing element, so a property knows its widget
    // even through an item.
    Open here{name, open_.isEmpty() ? QString() : open_.last().object};
    const QString parent = open_.isEmpty() ? QString() : open_.last().element;
    if (name == QLatin1String("widget") || name == QLatin1String("action")) {
        here.object = r.attributes().value(QLatin1String("name")).toString();
    } else if (name == QLatin1String("item")) {
        // A widget's item (of a list or a ring), not a layout's.
        if (parent == QLatin1String("widget")) {
            // The slot is appended at once, even if no text follows: the third item is always
            // index 2, whatever the first two held.
            here.item = itemCounts_[here.object]++;
            texts_.objects[here.object].items.append(std::nullopt);
        }
    } else if (name == QLatin1String("property")) {
        here.property = r.attributes().value(QLatin1String("name")).toUtf8();
        here.item = open_.isEmpty() ? -1 : open_.last().item;
        if (parent != QLatin1String("widget") && parent != QLatin1String("action") &&
            !(parent == QLatin1String("item") && here.item >= 0))
            here.object.clear(); // a layout's or a spacer's
    } else if (name == QLatin1String("string") && parent == QLatin1String("property")) {
        // For the first item of a widget "mode", this yields object "mode", property "text", item
        // 0, and the text ends up in items[0].
        const Open& property = open_.last();
        const QStringView notr = r.attributes().value(QLatin1String("notr"));
        const bool forTranslation = notr != QLatin1String("true") && notr != QLatin1String("yes");
        string_ = String{property.object, property.property, property.item,
                         !property.object.isEmpty() && forTranslation};
        // Not pushed on open_: the string's end tag is consumed by the branch above and pops
        // nothing.
        return;
    }
    open_.append(here);
}

void takeFormTexts(QWidget* root, const QString& context, const FormTexts& texts) {
    // Objects without a name are passed over, as nothing in the form could be matched to them.
    const auto take = [&](QObject* o) {
        const auto it = texts.objects.find(o->objectName());
        if (it == texts.objects.end() || o->objectName().isEmpty())
            return;
        if (auto* w = qobject_cast<QWidget*>(o)) {
            takeWidgetTexts(w, context, *it);
            return;
        }
        for (auto p = it->properties.begin(); p != it->properties.end(); ++p)
            for (const char* name : kActionTexts)
                if (p.key() == name)
                    showText(o, name, fromForm(context, p.value()));
    };
    // findChildren leaves out the root itself, so it is taken separately.
    take(root);
    for (QWidget* w : root->findChildren<QWidget*>())
        take(w);
    for (QAction* a : root->findChildren<QAction*>())
        take(a);
}

void showAgain(QWidget* root) {
    showAgainIn(root);
    for (QObject* o : root->findChildren<QObject*>())
        showAgainIn(o);
}

} // namespace rte
