/*
 * Converts shortcut marks in button labels between the two syntaxes, one pass each way.
 */
#include "labels.h"

namespace rte {

QString toQtLabel(const QString& label) {
    QString out;
    bool marked = false;
    for (int i = 0; i < label.size(); ++i) {
        const QChar c = label.at(i);
        // Only the first pair with a character after it becomes the mark: "__Save" gives "&Save",
        // but a trailing "__" stays text.
        if (!marked && c == u'_' && i + 2 < label.size() && label.at(i + 1) == u'_') {
            out += u'&';
            marked = true;
            ++i;
        } else if (c == u'&') {
            out += QStringLiteral("&&");
        } else {
            out += c;
        }
    }
    return out;
}

QString fromQtLabel(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Pairs are consumed whole, so "A&&B" gives "A&B"; a final lone & is copied.
        if (c == u'&' && i + 1 < text.size()) {
            if (text.at(i + 1) == u'&') {
                out += u'&';
            } else {
                out += QStringLiteral("__");
                out += text.at(i + 1);
            }
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace rte
