// The text box: its text is bytes, one character shown per byte.

#include "ui.h"

#include "dispatch.h"
#include "registry.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <cstring>
#include <utility>
#include <vector>

using rte::withWidget;

namespace {

// A text the program set while a callback ran. Laying the box out costs
// more than a callback's other work (writing a line to a port, say), which
// need not wait for it: the box is
// given the text once the callback has returned, before anything is painted
// (rte::afterCallbacks), and until then the functions here answer from the
// bytes, exactly as the box will.
struct Pending {
    QPointer<QPlainTextEdit> box;
    QByteArray text;
};
std::vector<Pending> pending;

// The bytes the program last gave a box, kept on it for as long as its
// document holds exactly them: the same text again (an empty step after an
// empty step) then changes nothing and draws nothing.
const char* const kShownBytes = "rteShownBytes";
const char* const kWatched = "rteShownBytesWatched";

void show(QPlainTextEdit* box, const QByteArray& text) {
    const QVariant shown = box->property(kShownBytes);
    if (shown.isValid() && shown.toByteArray() == text)
        return;
    {
        const QSignalBlocker block(box);
        box->setPlainText(QString::fromLatin1(text));
    }
    if (!box->property(kWatched).toBool()) {
        QObject::connect(box->document(), &QTextDocument::contentsChanged, box,
                         [box] { box->setProperty(kShownBytes, QVariant()); });
        box->setProperty(kWatched, true);
    }
    box->setProperty(kShownBytes, text);
}

void showPending() {
    std::vector<Pending> now;
    now.swap(pending);
    for (const Pending& p : now)
        if (p.box)
            show(p.box, p.text);
}

QByteArray* pendingText(QPlainTextEdit* box) {
    for (Pending& p : pending)
        if (p.box == box)
            return &p.text;
    return nullptr;
}

// The lines of a text as the box makes them: a line ends at a line feed, a
// carriage return or both together; an empty text has none, a text that
// ends with a line end has an empty last line. (start, length) of each.
std::vector<std::pair<int, int>> linesOf(const QByteArray& text) {
    std::vector<std::pair<int, int>> lines;
    if (text.isEmpty())
        return lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(start, i - start);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.emplace_back(start, static_cast<int>(text.size()) - start);
    return lines;
}

int lineCount(QPlainTextEdit* box) {
    if (const QByteArray* text = pendingText(box))
        return static_cast<int>(linesOf(*text).size());
    QTextDocument* doc = box->document();
    return doc->isEmpty() ? 0 : doc->blockCount();
}

} // namespace

int ResetTextBox(int panel, int control, const char* text) {
    return withWidget<QPlainTextEdit>(panel, control, [&](QPlainTextEdit* box) -> int {
        if (!text)
            return RTE_ERR_BAD_ARGUMENT;
        const QByteArray bytes(text);
        if (QByteArray* waiting = pendingText(box)) {
            *waiting = bytes;
            return RTE_OK;
        }
        pending.push_back({box, bytes});
        if (pending.size() == 1)
            rte::afterCallbacks(showPending);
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
        if (const QByteArray* text = pendingText(box))
            *length = linesOf(*text)[static_cast<std::size_t>(line)].second;
        else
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
        QByteArray bytes;
        if (const QByteArray* text = pendingText(box)) {
            const auto [start, length] = linesOf(*text)[static_cast<std::size_t>(line)];
            bytes = text->mid(start, length);
        } else {
            // The block's own text, not the document's plain-text export,
            // which would turn a no-break space (byte 0xA0) into a space.
            const QString shown = box->document()->findBlockByNumber(line).text();
            if (shown.size() + 1 > bufferSize)
                return RTE_ERR_BUFFER_TOO_SMALL;
            for (const QChar c : shown)
                if (c.unicode() > 0xFF)
                    return RTE_ERR_NOT_ONE_BYTE;
            bytes = shown.toLatin1();
        }
        if (bytes.size() + 1 > bufferSize)
            return RTE_ERR_BUFFER_TOO_SMALL;
        std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        buffer[bytes.size()] = '\0';
        return RTE_OK;
    });
}
