#pragma once

// Internal to the engine: the texts the widgets of panels show, kept as Text
// beside what they show, so that each is shown again when the language
// changes and reads back as the source the program gave.

#include "text.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QXmlStreamReader>
#include <optional>

class QAbstractButton;
class QComboBox;
class QListWidgetItem;
class QObject;
class QWidget;

namespace rte {

// How a kept text becomes what the widget shows.
enum class Syntax {
    AsIs,  // as it stands (the form's own texts, in the toolkit's syntax)
    Label, // a label in the platform's syntax: "__X" marks the shortcut
};

struct Kept {
    Text text;
    Syntax syntax = Syntax::AsIs;
};

// What a kept text shows now, in the language chosen.
QString rendered(const Kept& kept);

// Shows text in a QString property of object ("text", "windowTitle",
// "toolTip", ...) and keeps it there.
void showText(QObject* object, const char* property, const Text& text,
              Syntax syntax = Syntax::AsIs);
// The text kept for the property, or none (it shows what someone else set).
std::optional<Kept> keptText(const QObject* object, const char* property);

void showItemText(QListWidgetItem* item, const Text& text);
std::optional<Kept> keptItemText(const QListWidgetItem* item);

// A button's or an action's label in the platform's syntax as the program
// gave it, or as the form did.
QString labelSource(const QObject* labelled);

// The texts a form gives its widgets and actions, as the form has them (the
// toolkit's loader may hand the widgets translations), by object name: each
// property's text, and each item's text in order (none where the form marks
// one as not for translation).
struct FormTexts {
    struct Of {
        QHash<QByteArray, QString> properties;
        QList<std::optional<QString>> items;
    };
    QHash<QString, Of> objects;
};
// Reads them alongside another reading of the form, so that the form is
// read once: see() is given every token, in order, as the reader stands on
// it.
class FormTextReader {
public:
    void see(const QXmlStreamReader& reader);
    FormTexts take() { return std::move(texts_); }

private:
    // The open elements, each with the object it belongs to: a widget's or
    // an action's name, and for an item of one, its number.
    struct Open {
        QString element;
        QString object{};
        int item = -1;
        QByteArray property{};
    };
    // The text being read, and whether it is kept.
    struct String {
        QString object;
        QByteArray property;
        int item;
        bool kept;
        QString text{};
        int inside = 0; // elements open within it
    };
    QList<Open> open_;
    std::optional<String> string_;
    QHash<QString, int> itemCounts_;
    FormTexts texts_;
};

// Keeps the texts the form gave root and every widget, item and action in it,
// in the form's translation context, and shows them in the language chosen.
// Only texts meant for people are kept: labels, titles, tips, accessible
// names and descriptions, items; not a text the form marks as not for
// translation, nor a ring item whose text is its value.
void takeFormTexts(QWidget* root, const QString& context, const FormTexts& texts);

// Shows every kept text of root and of everything in it again, in the
// language chosen now.
void showAgain(QWidget* root);

// Makes the panels follow a change of language from now on (SetLanguage):
// once they are loaded.
void showPanelsInLanguage();
} // namespace rte

Q_DECLARE_METATYPE(rte::Kept)
