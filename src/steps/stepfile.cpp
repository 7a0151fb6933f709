#include "stepfile.h"

#include "rte/fileio.h"

#include <cstring>

void StepFilePath(int step, char path[STEP_PATH_SIZE]) {
    static const char kTemplate[STEP_PATH_SIZE] = {
        'C', 'O', 'D', 'E', kPathSeparator, '0', '1', '.', 'p', 'a', 'v', 'r', 'e', '\0'};
    std::memcpy(path, kTemplate, STEP_PATH_SIZE);
    path[5] = static_cast<char>(48 + step / 10);
    path[6] = static_cast<char>(48 + step % 10);
}

bool IsReturnText(const char* text) { return text[1] == 'R'; }

int ReturnItem(const char* text) {
    // A byte as a signed character code (0x80 and above negative).
    const auto code = [](char c) {
        const int b = static_cast<unsigned char>(c);
        return b > 0x7F ? b - 0x100 : b;
    };
    // The digits count steps from 1, the items from 0.
    return 10 * (code(text[2]) - 0x30) + (code(text[3]) - 0x30) - 1;
}

void RemoveInterruptedSaves() {
    RecoverFolderChange("CODE");
    for (int step = 0; step <= NO_STEP_CHECKED; ++step) {
        char path[STEP_PATH_SIZE];
        StepFilePath(step, path);
        RemoveInterruptedWrites(path);
    }
}

namespace {

// The last reading of each step's file, with the file's stamp: a played
// step reads its file just before its bytes go, and one look at an
// unchanged file costs a fraction of opening and reading it again.
struct KeptReading {
    char path[STEP_PATH_SIZE] = {};
    FileStamp stamp;
    StepFileRead read;
    char text[MAX_STEP_TEXT + 1] = {};
};
KeptReading kept[NO_STEP_CHECKED + 1];

} // namespace

StepFileRead ReadStepText(int step, char text[DICT_BUFFER_SIZE]) {
    StepFileRead read;
    char path[STEP_PATH_SIZE];
    StepFilePath(step, path);
    std::memset(text, 0, DICT_BUFFER_SIZE);
    KeptReading* last = step >= 0 && step <= NO_STEP_CHECKED ? &kept[step] : nullptr;
    if (last && last->stamp.trusted && std::strcmp(last->path, path) == 0 &&
        FileUnchangedSince(path, last->stamp)) {
        std::strcpy(text, last->text);
        return last->read;
    }
    const int file = OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII);
    if (file <= 0) {
        read.missing = file == RTE_ERR_NO_SUCH_FILE;
        if (!read.missing) {
            read.status = file;
            read.reason = GetFileErrorText();
        }
        return read;
    }
    const FileStamp stamp = GetFileStamp(file);
    // One byte more than is kept tells a longer line from one that fits.
    const int n = ReadLine(file, text, MAX_STEP_TEXT + 1);
    if (n < 0 && n != RTE_ERR_EOF) {
        read.status = n;
        read.reason = GetFileErrorText();
    }
    CloseFile(file);
    if (n > MAX_STEP_TEXT) {
        // A carriage return there is the line's end in a CR LF file.
        read.longer = text[MAX_STEP_TEXT] != '\r';
        text[MAX_STEP_TEXT] = '\0';
    }
    const std::size_t length = n > 0 ? std::strlen(text) : 0;
    std::memset(text + length, 0, DICT_BUFFER_SIZE - length);
    if (last) {
        // Only a reading that went well is kept; a failing file is tried
        // again each time.
        last->stamp = read.status == 0 ? stamp : FileStamp{};
        std::memcpy(last->path, path, STEP_PATH_SIZE);
        last->read = read;
        std::memcpy(last->text, text, length + 1);
    }
    return read;
}
