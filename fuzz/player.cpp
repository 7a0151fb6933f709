// A step file of any content, played: the step player reads at most 90 bytes
// of its first line, shows them, and moves the check mark, without ever
// reading or writing outside its buffer; the step list's reading of the same
// file is a short, well-formed text after the step's label.

#include "harness.h"

#include "app/shell.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "playback/player.h"
#include "playback/steplist.h"
#include "rte/ui.h"
#include "steps/generate.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::startPanelOnce();
    QDir().mkpath("CODE");
    {
        QFile f(QStringLiteral("CODE/03.pavre"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    fuzzing::checkOnly(3);
    StepByStep();

    // What was read: the first line's first 90 bytes, up to a zero byte.
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype lineFeed = content.indexOf('\n');
    QByteArray line = content.left(lineFeed < 0 ? content.size() : lineFeed);
    // A carriage return read just before the line feed ends the line with it.
    if (lineFeed >= 0 && line.endsWith('\r') && line.size() <= 90)
        line.chop(1);
    line = line.left(90);
    // A zero byte in the file ends the text there, for every purpose.
    const qsizetype zero = line.indexOf('\0');
    if (zero >= 0)
        line.truncate(zero);
    // A played text is followed by its carriage return; nothing of the file
    // past the text is left in the buffer.
    const QByteArray held(DictBuffer, static_cast<qsizetype>(sizeof DictBuffer));
    const bool isReturn = line.size() >= 2 && line[1] == 'R';
    const qsizetype firstBreak = line.indexOf('\r');
    const QByteArray shown = firstBreak < 0 ? line : line.left(firstBreak);
    const QByteArray rest = QByteArray(sizeof DictBuffer - line.size() - 1, '\0');
    if (isReturn || line.isEmpty())
        FUZZ_CHECK(held == line + '\0' + rest);
    else
        FUZZ_CHECK(held.startsWith(shown + '\r'));
    FUZZ_CHECK(std::memchr(DictBuffer, '\0', sizeof DictBuffer) != nullptr);

    // The mark moved to exactly one item, or stayed on step 3 for a return
    // outside the list.
    const int checked = fuzzing::checkedItem();
    FUZZ_CHECK(checked >= 0);
    if (!isReturn)
        FUZZ_CHECK(checked == 4);

    ShowStepReading(3);
    char item[512] = "";
    FUZZ_CHECK(GetLabelFromIndex(panelHandle, PANEL_STEPLIST, 3, item, sizeof item) == 0);
    const QByteArray reading(item);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(reading);
    FUZZ_CHECK(!utf8.hasError());
    FUZZ_CHECK(text.startsWith(QStringLiteral("步骤 4")) && text.size() < 120);
    FUZZ_CHECK(text.contains(QStringLiteral("  → 步骤 ")) == isReturn);
    return 0;
}
