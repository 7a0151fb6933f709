// A second program in the middle of replacing a file: opens path for
// replacing and writes text, then either dies at once ("kill": SIGKILL, or
// on Windows TerminateProcess as the task manager ends a program), as a
// program killed between writing and renaming does, or says "writing"
// and finishes the write when its input is closed ("hold").

#include "rte/fileio.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {
[[noreturn]] void dieAtOnce() {
#ifdef _WIN32
    // The status of a program ended from outside, which callers see as a crash.
    TerminateProcess(GetCurrentProcess(), 0xC000013A);
#else
    std::raise(SIGKILL);
#endif
    std::abort();
}
} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4)
        return 2;
    const int h = OpenFile(argv[1], VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_BINARY);
    const int length = static_cast<int>(std::strlen(argv[2]));
    if (h <= 0 || WriteFile(h, argv[2], length) != length) {
        std::printf("failed: %s\n", GetFileErrorText());
        return 1;
    }
    if (std::strcmp(argv[3], "kill") == 0)
        dieAtOnce();
    std::printf("writing\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return CloseFile(h) == 0 ? 0 : 1;
}
