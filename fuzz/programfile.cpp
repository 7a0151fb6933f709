// The program file's reader on any bytes: no crash, no undefined behaviour,
// and a text it takes holds each step at most MAX_STEP_FILE bytes and
// writes back to a file that reads as the same steps. And the other way:
// steps made from the bytes (any bytes, none, empty) written and read back
// are exactly those steps.

#include "steps/programfile.h"
#include "harness.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ProgramSteps read;
    ProgramFileError error;
    if (ReadProgramFile(text, &read, &error)) {
        FUZZ_CHECK(error.why == ProgramFileError::None);
        for (const StepContent& s : read)
            FUZZ_CHECK(s.state != StepContent::Unreadable && s.bytes.size() <= MAX_STEP_FILE);
        ProgramSteps again;
        FUZZ_CHECK(ReadProgramFile(WriteProgramFile(read), &again, &error));
        FUZZ_CHECK(again == read);
    } else {
        FUZZ_CHECK(error.why != ProgramFileError::None && error.line >= 0);
    }

    // Steps from the bytes: the first says which have no file, the rest
    // are cut among the steps by the bytes 0xFE.
    ProgramSteps steps;
    std::size_t at = size > 0 ? 1 : 0;
    for (int i = 0; i < STEP_COUNT; ++i) {
        StepContent& s = steps[static_cast<std::size_t>(i)];
        const bool none = size > 0 && (data[0] >> (i % 8) & 1) && i % 3 == 0;
        s.state = none ? StepContent::Absent : StepContent::Bytes;
        while (at < size && data[at] != 0xFE) {
            if (!none)
                s.bytes += static_cast<char>(data[at]);
            ++at;
        }
        at += at < size;
    }
    const std::string written = WriteProgramFile(steps);
    for (unsigned char c : written)
        FUZZ_CHECK(c == '\n' || (c >= 0x20 && c < 0x7F));
    ProgramSteps back;
    FUZZ_CHECK(ReadProgramFile(written, &back, &error));
    FUZZ_CHECK(back == steps);
    // Mail and version control may turn the line ends into CR LF.
    std::string crlf;
    for (char c : written)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    FUZZ_CHECK(ReadProgramFile(crlf, &back, &error) && back == steps);
    return 0;
}
