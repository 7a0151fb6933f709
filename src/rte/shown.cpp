#include "shown.h"

#include "labels.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

namespace rte {
namespace {

constexpr char kPrefix[] = "rteText:";
// Beside an item's text; ring items keep their value in Qt::UserRole.
constexpr int kKeptRole = Qt::UserRole + 0x4b54;

QByteArray keptName(const char* property) { return QByteArray(kPrefix) + property; }

// Properties that hold texts for people on any widget that has them.
const char* const kWidgetTexts[] = {"windowTitle", "toolTip",        "statusTip",
                                    "whatsThis",   "accessibleName", "placeholderText",
                                    "prefix",      "suffix",         "specialValueText"};
const char* const kActionTexts[] = {"text", "toolTip", "statusTip", "whatsThis"};

Text fromForm(const QString& context, const QString& source) {
    return Text(context.toUtf8().constData(), source.toUtf8().constData());
}

void keepIfSet(QObject* object, const char* property, const QString& context) {
    if (object->metaObject()->indexOfProperty(property) < 0)
        return;
    const QVariant value = object->property(property);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        return;
    showText(object, property, fromForm(context, value.toString()));
}

// A ring item without a value of its own has its text for its value (a baud
// rate, say): that text is not translated.
bool textIsValue(const QComboBox* box, int index) {
    bool number = false;
    box->itemText(index).trimmed().toInt(&number);
    return number && !box->itemData(index).isValid();
}

void takeWidgetTexts(QWidget* w, const QString& context) {
    for (const char* property : kWidgetTexts)
        keepIfSet(w, property, context);
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
        keepIfSet(w, "text", context);
    if (qobject_cast<QGroupBox*>(w) || qobject_cast<QMenu*>(w))
        keepIfSet(w, "title", context);
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->text().isEmpty())
                showItemText(list->item(i), fromForm(context, list->item(i)->text()));
    }
    // The port selector lists what the system has; it names its items itself.
    if (auto* box = qobject_cast<QComboBox*>(w); box && !box->isEditable()) {
        for (int i = 0; i < box->count(); ++i) {
            if (box->itemText(i).isEmpty() || textIsValue(box, i))
                continue;
            const Kept kept{fromForm(context, box->itemText(i)), Syntax::AsIs};
            box->setItemData(i, QVariant::fromValue(kept), kKeptRole);
            box->setItemText(i, rendered(kept));
        }
    }
}

void showAgainIn(QObject* object) {
    for (const QByteArray& name : object->dynamicPropertyNames()) {
        if (!name.startsWith(kPrefix))
            continue;
        const QVariant kept = object->property(name.constData());
        if (kept.canConvert<Kept>())
            object->setProperty(name.constData() + sizeof kPrefix - 1,
                                rendered(kept.value<Kept>()));
    }
    if (auto* list = qobject_cast<QListWidget*>(object)) {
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
    QString s = QString::fromStdString(kept.text.shown());
    switch (kept.syntax) {
    case Syntax::AsIs: break;
    case Syntax::Label: s = toQtLabel(s); break;
    case Syntax::Literal: s.replace(u'&', QStringLiteral("&&")); break;
    }
    return s;
}

void showText(QObject* object, const char* property, const Text& text, Syntax syntax) {
    const Kept kept{text, syntax};
    object->setProperty(keptName(property).constData(), QVariant::fromValue(kept));
    object->setProperty(property, rendered(kept));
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

QString labelSource(const QAbstractButton* button) {
    const std::optional<Kept> kept = keptText(button, "text");
    if (!kept)
        return fromQtLabel(button->text());
    const QString source = QString::fromStdString(kept->text.source());
    return kept->syntax == Syntax::Label ? source : fromQtLabel(source);
}

void takeFormTexts(QWidget* root, const QString& context) {
    takeWidgetTexts(root, context);
    for (QWidget* w : root->findChildren<QWidget*>())
        takeWidgetTexts(w, context);
    for (QAction* a : root->findChildren<QAction*>())
        for (const char* property : kActionTexts)
            keepIfSet(a, property, context);
}

void showAgain(QWidget* root) {
    showAgainIn(root);
    for (QObject* o : root->findChildren<QObject*>())
        showAgainIn(o);
}

} // namespace rte
