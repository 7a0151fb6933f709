// The text box: its text is bytes, one character shown per byte.

#include "ui.h"

#include "registry.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>

using rte::withWidget;

namespace {

int lineCount(QPlainTextEdit* box) {
    QTextDocument* doc = box->document();
    return doc->isEmpty() ? 0 : doc->blockCount();
}

} // namespace

int ResetTextBox(int panel, int control, const char* text) {
    return withWidget<QPlainTextEdit>(panel, control, [&](QPlainTextEdit* box) -> int {
        if (!text)
            return RTE_ERR_BAD_ARGUMENT;
        const QSignalBlocker block(box);
        box->setPlainText(QString::fromLatin1(text));
        return RTE_OK;
    });
}

int GetNumTextBoxLines(int panel, int control, int* lines) {
    return withWidget<QPlainTextEdit>(panel, control, [&](QPlainTextEdit* box) -> int {
        if (!lines)
            return RTE_ERR_BAD_ARGUMENT;
        *lines = lineCount(box);
        return RTE_OK;
    });
}

int GetTextBoxLineLength(int panel, int control, int line, int* length) {
    return withWidget<QPlainTextEdit>(panel, control, [&](QPlainTextEdit* box) -> int {
        if (!length)
            return RTE_ERR_BAD_ARGUMENT;
        if (line < 0 || line >= lineCount(box))
            return RTE_ERR_BAD_INDEX;
        *length = box->document()->findBlockByNumber(line).text().size();
        return RTE_OK;
    });
}

int GetTextBoxLine(int panel, int control, int line, char* buffer, int bufferSize) {
    return withWidget<QPlainTextEdit>(panel, control, [&](QPlainTextEdit* box) -> int {
        if (!buffer || bufferSize <= 0)
            return RTE_ERR_BAD_ARGUMENT;
        if (line < 0 || line >= lineCount(box))
            return RTE_ERR_BAD_INDEX;
        // The block's own text, not the document's plain-text export, which
        // would turn a no-break space (byte 0xA0) into a space.
        const QString text = box->document()->findBlockByNumber(line).text();
        if (text.size() + 1 > bufferSize)
            return RTE_ERR_BUFFER_TOO_SMALL;
        for (const QChar c : text)
            if (c.unicode() > 0xFF)
                return RTE_ERR_NOT_ONE_BYTE;
        for (int i = 0; i < text.size(); ++i)
            buffer[i] = static_cast<char>(text.at(i).unicode());
        buffer[text.size()] = '\0';
        return RTE_OK;
    });
}
