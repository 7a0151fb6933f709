// The save with any text in the instruction box and any current step: a file
// is written only for a first line that starts with '#', fits and is made of
// single bytes, it then holds exactly that line, and nothing else on disk
// changes; otherwise a message says why and no file changes.

#include "harness.h"

#include "app/shell.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/testing.h"
#include "rte/ui.h"
#include "steps/store.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cstddef>
#include <cstdint>

namespace {

QString stepPath(int step) {
    return QStringLiteral("CODE/%1.pavre").arg(step, 2, 10, QLatin1Char('0'));
}

QMap<QString, QByteArray> snapshot() {
    QMap<QString, QByteArray> files;
    const QDir code(QStringLiteral("CODE"));
    for (const QString& name : code.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        bool exists = false;
        files[name] = fuzzing::readFile(code.filePath(name), &exists);
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::startPanelOnce();
    if (size < 2)
        return 0;
    // The first byte picks the current step (20: nothing checked), the second
    // whether the text arrives as bytes or as UTF-8 typed by the operator.
    const int step = data[0] % 21;
    const bool typed = data[1] & 1;
    const QByteArray text(reinterpret_cast<const char*>(data + 2),
                          static_cast<qsizetype>(size - 2));
    fuzzing::checkOnly(step);
    QDir().mkpath("CODE");
    auto* box = static_cast<QPlainTextEdit*>(rte::controlWidget(panelHandle, PANEL_CODEBOX));
    if (typed)
        box->setPlainText(QString::fromUtf8(text));
    else
        ResetTextBox(panelHandle, PANEL_CODEBOX, text.constData());
    const QString line =
        box->document()->isEmpty() ? QString() : box->document()->firstBlock().text();

    const auto before = snapshot();
    fuzzing::takePopups();
    SaveCBK(panelHandle, PANEL_SAVE, EVENT_COMMIT, nullptr, 0, 0);
    const auto popups = fuzzing::takePopups();
    const auto after = snapshot();

    bool oneByte = true;
    for (QChar c : line)
        oneByte = oneByte && c.unicode() <= 0xFF;
    const bool empty = box->document()->isEmpty();
    const bool stores = empty || (line.startsWith(u'#') && line.size() <= 99 && oneByte);
    const QString name = stepPath(step).mid(5);
    QMap<QString, QByteArray> expected = before;
    if (stores)
        expected[name] = empty ? QByteArray() : line.toLatin1();
    FUZZ_CHECK(after == expected);
    // A refusal always says so; a store says something only at the end of the list.
    FUZZ_CHECK(stores ? popups.size() == (step >= 19 ? 1 : 0) : popups.size() == 1);
    if (stores && step < 19)
        FUZZ_CHECK(fuzzing::checkedItem() == step + 1);
    if (!stores)
        FUZZ_CHECK(fuzzing::checkedItem() == (step == 20 ? -1 : step));
    return 0;
}
