// A program that changes several files of a folder at once, for killing at
// each of its system calls: "change FOLDER" makes a fixed change of the
// folder CODE in the program folder FOLDER (a file rewritten, one removed,
// one emptied, one made with every kind of byte), "recover FOLDER" does what
// a start does with what a killed change left. Built without the toolkit,
// so that its own start takes few system calls.

#include "rte/fileio.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc != 3)
        return 2;
    const std::string code = std::string(argv[2]) + "/CODE";
    if (std::strcmp(argv[1], "recover") == 0) {
        std::printf("%d\n", RecoverFolderChange(code.c_str()));
        return 0;
    }
    if (std::strcmp(argv[1], "change") != 0)
        return 2;
    std::vector<FolderFileChange> changes(4);
    changes[0].name = "00.pavre";
    changes[0].bytes = "#R03";
    changes[1].name = "01.pavre";
    changes[1].remove = true;
    changes[2].name = "02.pavre";
    changes[3].name = "05.pavre";
    changes[3].bytes = std::string("#0P90 \r\n\0\xff\x80 end", 15);
    // Marks in a trace where the change begins: the calls before it change
    // nothing, so there is no point in killing the program there.
    (void)getppid();
    if (ChangeFolderFiles(code.c_str(), changes) != 0) {
        std::printf("failed: %s\n", GetFileErrorText());
        return 1;
    }
    return 0;
}
