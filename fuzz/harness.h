#pragma once

// Shared set-up of the fuzz targets that need the real panel: an offscreen
// toolkit, the panel loaded from its form, popups answered by a stand-in,
// and a private working folder. Built once per process.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzzing {

void startPanelOnce();
// The working folder, which holds CODE.
QString workFolder();
// Popups shown since the last call, emptied by the call.
QList<QPair<QString, QString>> takePopups();
// Makes exactly one step checked (0 to 19), or none for any other value.
void checkOnly(int step);
// The only checked item, -1 for none, -2 for more than one.
int checkedItem();
QByteArray readFile(const QString& path, bool* exists);

} // namespace fuzzing

// Every target aborts with a message when one of its properties fails.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fuzzing::fail(#cond, __FILE__, __LINE__);                                              \
    } while (0)

namespace fuzzing {
[[noreturn]] void fail(const char* what, const char* file, int line);
}

// The fuzz target each fuzz/*.cpp defines, which libFuzzer and the replayer
// call with one input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
