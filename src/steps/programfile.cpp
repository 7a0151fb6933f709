/*
 * Turns the steps into the program text and back without touching files or the panel. The writer
 * escapes each byte that is not plain printable ASCII and cuts long steps into quoted pieces; the
 * reader joins those pieces again by appending each one to the step that is open. Reading first
 * scans the whole text for control bytes, then takes it line by line through header, steps and
 * end, and stops at the first error. Step numbers run from 1 in the text and from 0 in the array.
 */
#include "programfile.h"

#include <cstddef>

namespace {

const char kHeader[] = "Kestrap program 1";
const char kExplanation[] =
    "# A program of the Kestrap servo panel: its 20 steps, in the order of the\n"
    "# step list (\"Import program...\" in the list's menu reads it back).\n"
    "# Each step's file stands between quotes, byte for byte: a printable ASCII\n"
    "# character as it is, any other byte (and \" and %) as % and two hex digits;\n"
    "# a long step goes on in lines that start with +. none: the step has no file.\n";
constexpr std::size_t kLineChars = 64; // of a step's text, per line

const char kHex[] = "0123456789ABCDEF";

// The carriage return counts as blank, so lines ending in CR LF read like those ending in LF.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string& s, std::size_t from = 0) {
    std::size_t a = from, b = s.size();
    while (a < b && blank(s[a]))
        ++a;
    while (b > a && blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Appends the bytes of a quoted text ("..." and nothing after it) to out.
ProgramFileError::Why unquote(const std::string& s, std::string* out) {
    // Works on a line already trimmed, so the opening quote must be its first character.
    if (s.empty() || s[0] != '"')
        return ProgramFileError::BadText;
    std::size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] != '%') {
            *out += s[i];
            continue;
        }
        // The bounds are tested before each digit is read, so a % near the end of the line gives
        // -1 instead of reading past it. "%0D" gives 0 * 16 + 13 = 13.
        const int high = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
        const int low = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
        if (high < 0 || low < 0)
            return ProgramFileError::BadEscape;
        *out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // The loop stops at the closing quote or at the end. For "ab" with its quotes, the size is 4
    // and i stops at 3, so 3 + 1 matches; without the closing quote i is already the size and the
    // test fails.
    if (i + 1 != s.size()) // no closing quote, or more after it
        return ProgramFileError::BadText;
    return ProgramFileError::None;
}

// "step N ..." gives N (0 when it is no number from 1 to 20) and the rest.
int stepNumber(const std::string& line, std::string* rest) {
    std::size_t i = 4; // after "step"
    while (i < line.size() && blank(line[i]))
        ++i;
    const std::size_t digits = i;
    int n = 0;
    // Stops once n passes STEP_COUNT, so a long run of digits cannot overflow: "step 999" ends at
    // 99, and the digit left over makes the number invalid.
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && n <= STEP_COUNT)
        n = n * 10 + (line[i++] - '0');
    if (i == digits || (i < line.size() && !blank(line[i])) || n < 1 || n > STEP_COUNT)
        return 0;
    *rest = trimmed(line, i);
    return n;
}

} // namespace

std::string WriteProgramFile(const ProgramSteps& steps) {
    std::string out = std::string(kHeader) + "\n" + kExplanation;
    for (int i = 0; i < STEP_COUNT; ++i) {
        const StepContent& step = steps[static_cast<std::size_t>(i)];
        out += "step " + std::to_string(i + 1) + " ";
        if (step.state != StepContent::Bytes) {
            out += "none\n";
            continue;
        }
        std::string line;
        bool first = true;
        // Ends the current piece. The first follows "step N " on its line, later ones start a line
        // of their own with a +.
        const auto flush = [&] {
            out += (first ? "\"" : "       + \"") + line + "\"\n";
            line.clear();
            first = false;
        };
        // Bytes are taken as unsigned so that the shift below gives an index from 0 to 15; a
        // negative char would index outside kHex.
        for (unsigned char b : step.bytes) {
            // A byte may need three characters, so the piece ends when fewer than three are left:
            // at 61 another fits (64), at 62 even a plain one starts a new piece. An escape is
            // thus never split between lines.
            if (line.size() + 3 > kLineChars)
                flush();
            if (b >= 0x20 && b < 0x7F && b != '"' && b != '%') {
                line += static_cast<char>(b);
            } else {
                line += '%';
                line += kHex[b >> 4];
                line += kHex[b & 0xF];
            }
        }
        // Runs even with nothing pending, so that an empty step file is written as "" and stays
        // distinct from none.
        flush();
    }
    return out + "end\n";
}

bool ReadProgramFile(const std::string& text, ProgramSteps* steps, ProgramFileError* error) {
    *error = {};
    // Clears what the caller passed in. After a failure the array may hold the steps read so far,
    // so it is only of use when the result is true.
    steps->fill(StepContent{});
    const auto fail = [&](ProgramFileError::Why why, int line, int step = 0) {
        error->why = why;
        error->line = line;
        error->step = step;
        return false;
    };
    int lineNumber = 1;
    // This pass covers comments too, and runs before any parsing, so a control byte is reported
    // ahead of other errors. Unsigned again: as negative chars, the UTF-8 bytes of a comment would
    // count as control bytes.
    for (unsigned char b : text) {
        if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F)
            return fail(ProgramFileError::Binary, lineNumber);
        lineNumber += b == '\n';
    }

    bool header = false, ended = false;
    bool seen[STEP_COUNT] = {};
    int open = -1; // the step whose text a + line continues
    std::size_t start = 0;
    // An editor's byte order mark before the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    // The <= lets a last line without a line feed through, and gives an empty one when the text
    // ends with a line feed; start then moves past the size and the loop ends.
    for (lineNumber = 1; start <= text.size(); ++lineNumber) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // Comments were skipped above, so they may hold other characters.
        for (unsigned char b : line)
            if (b > 0x7F)
                return fail(ProgramFileError::NotASCII, lineNumber);
        if (!header) {
            if (line == kHeader) {
                header = true;
                continue;
            }
            // "Kestrap program 2" is reported as a newer version; the same words followed by
            // anything but digits are not a program at all.
            const std::string prefix = "Kestrap program ";
            const bool versioned =
                line.compare(0, prefix.size(), prefix) == 0 && line.size() > prefix.size() &&
                line.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
            return fail(versioned ? ProgramFileError::NewerVersion : ProgramFileError::NotAProgram,
                        lineNumber);
        }
        // Blank lines and comments never get here, so they may follow "end".
        if (ended)
            return fail(ProgramFileError::AfterEnd, lineNumber);
        if (line == "end") {
            ended = true;
            continue;
        }
        std::string* into = nullptr;
        std::string rest;
        int step = 0;
        if (line[0] == '+') {
            if (open < 0)
                return fail(ProgramFileError::LoneContinuation, lineNumber);
            step = open + 1;
            rest = trimmed(line, 1);
        } else if (line.compare(0, 4, "step") == 0) {
            step = stepNumber(line, &rest);
            if (step == 0)
                return fail(ProgramFileError::BadStep, lineNumber);
            if (seen[step - 1])
                return fail(ProgramFileError::Repeated, lineNumber, step);
            seen[step - 1] = true;
            // Closes the earlier step before none is handled; otherwise a + line after "step 4
            // none" would add to the step before it.
            open = -1;
            if (rest == "none")
                continue;
            (*steps)[static_cast<std::size_t>(step - 1)].state = StepContent::Bytes;
        } else {
            return fail(ProgramFileError::BadLine, lineNumber);
        }
        // Both kinds of line meet here: a step line starts with empty bytes, a + line appends to
        // those already read.
        into = &(*steps)[static_cast<std::size_t>(step - 1)].bytes;
        if (const ProgramFileError::Why why = unquote(rest, into); why != ProgramFileError::None)
            return fail(why, lineNumber, step);
        // Checked after each line, so an oversized step is refused before the rest of it is
        // gathered. Exactly MAX_STEP_FILE bytes still pass.
        if (into->size() > MAX_STEP_FILE)
            return fail(ProgramFileError::TooLarge, lineNumber, step);
        open = step - 1;
    }
    if (!header)
        return fail(ProgramFileError::NotAProgram, 0);
    if (!ended)
        return fail(ProgramFileError::NoEnd, 0);
    // Reports the lowest step that never appeared.
    for (int i = 0; i < STEP_COUNT; ++i)
        if (!seen[i])
            return fail(ProgramFileError::Missing, 0, i + 1);
    return true;
}
