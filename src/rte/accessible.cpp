// Accessible texts of labels and message boxes.

#include "accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocumentFragment>

namespace rte {
namespace {

// A label's text without the mark of its buddy's shortcut ("&Port").
QString withoutMnemonic(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'&')
            text.remove(i, 1); // "&&" leaves one
    return text;
}

bool zeroWidth(char16_t c) {
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF;
}

// A label reads what it shows; one with a name of its own, as the name and
// what it shows now ("速率：发送 12 B/s…"), so that a reader hears the
// figures and not only the name.
class LabelText : public QAccessibleWidget {
public:
    explicit LabelText(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const QLabel*>(widget());
        if (t != QAccessible::Name)
            return readable(QAccessibleWidget::text(t));
        const QString name = label->accessibleName();
        QString shown = label->text();
        if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(shown))
            shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
        if (name.isEmpty())
            return readable(withoutMnemonic(shown));
        if (shown.isEmpty() || shown == name)
            return readable(name);
        //: A label read out as its name and the value it shows.
        return readable(QCoreApplication::translate("rte", "%1：%2").arg(name, shown));
    }

    // The control a label names, as the toolkit's own labels tell it.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto rels = QAccessibleWidget::relations(match);
        const auto* label = static_cast<const QLabel*>(widget());
        if ((match & QAccessible::Labelled) && label->buddy())
            if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(label->buddy()))
                rels.append({buddy, QAccessible::Labelled});
        return rels;
    }

};

// A message box: its title for its name, its message for its value.
class MessageBoxText : public QAccessibleWidget {
public:
    explicit MessageBoxText(QMessageBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override {
        const auto* box = static_cast<const QMessageBox*>(widget());
        switch (t) {
        case QAccessible::Name: return readable(box->windowTitle());
        case QAccessible::Value: return readable(box->text());
        case QAccessible::Description: return readable(box->informativeText());
        default: return readable(QAccessibleWidget::text(t));
        }
    }
};

QAccessibleInterface* accessibleText(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QMessageBox"))
        return new MessageBoxText(static_cast<QMessageBox*>(object));
    // Every label: one may be asked for while it is made, before the form
    // has given it its name.
    if (className == QLatin1String("QLabel"))
        return new LabelText(static_cast<QLabel*>(object));
    return nullptr;
}

} // namespace

QString readable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (zeroWidth(u))
            continue;
        if ((u < 0x20 && u != u'\n' && u != u'\t') || u == 0x7F)
            out += QChar(0x00B7); // as a message shows it
        else
            out += c;
    }
    return out;
}

void installAccessibleTexts() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(accessibleText);
}

void announceLabel(QLabel* label) {
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void showLabelText(QLabel* label, const QString& text) {
    if (label->text() == text)
        return;
    label->setText(text);
    announceLabel(label);
}

} // namespace rte
