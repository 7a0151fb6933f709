/*
 * Turns INI text into a map of values keyed "section/name", and back. read cuts the text into
 * lines, keeps the current section as it goes, and passes names through decodeName and values
 * through decodeValue; write groups the keys by section again and uses encodeName and encodeValue.
 * Names are escaped with percent signs, values with backslashes and quotes, so each encoder has to
 * match its own decoder. Malformed lines are skipped without an error.
 */
#include "inifile.h"

#include "utf8.h"

#include <vector>

namespace rte::ini {
namespace {

const char kHex[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The carriage return is dropped only at the end, which is where a line ending in CR LF leaves it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A character by its number, in UTF-8.
void appendUtf8(std::string* out, unsigned long code) {
    // The first byte tells the length, and each later one carries six bits: 0x20AC becomes E2 82
    // AC.
    if (code <= 0x7F) {
        *out += static_cast<char>(code);
    } else if (code <= 0x7FF) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code <= 0xFFFF) {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code <= 0x10FFFF) {
        *out += static_cast<char>(0xF0 | (code >> 18));
        *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += "\xEF\xBF\xBD"; // no such character
    }
}

// An escape's number: up to 0xFF the byte itself (so that a byte written
// \xHH comes back as that byte), above it a character.
void appendCode(std::string* out, unsigned long code) {
    if (code <= 0xFF)
        *out += static_cast<char>(code);
    else
        appendUtf8(out, code);
}

// Takes the digits of a number in the given base from s at *i on, every one
// that follows (as the toolkit does); the value stops growing past the
// largest character.
unsigned long takeNumber(std::string_view s, std::size_t* i, int base) {
    unsigned long value = 0;
    for (; *i < s.size(); ++*i) {
        const int d = hexValue(s[*i]);
        if (d < 0 || d >= base)
            break;
        // Once past 0x10FFFF the value is frozen, so a long run of digits cannot overflow it, and
        // appendUtf8 then writes its replacement character. The digits are still consumed, so none
        // of them turn up as text.
        if (value <= 0x10FFFF)
            value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
    }
    return value;
}

// Decodes %HH to one byte and %UHHHH to a character. A percent sign without enough digits stays as
// it is, so "100%" is unchanged. Since %HH gives raw bytes, "%C3%A9" joins up to one two-byte
// UTF-8 character.
std::string decodeName(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto hexAt = [&](std::size_t j) { return j < s.size() && hexValue(s[j]) >= 0; };
        if (s[i] == '%' && hexAt(i + 1) && hexAt(i + 2)) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == 'U' && hexAt(i + 2) &&
                   hexAt(i + 3) && hexAt(i + 4) && hexAt(i + 5)) {
            std::size_t k = 0;
            // The four-character slice is needed because takeNumber would go on through any
            // further hex digits of the name. The 5 added here and the loop's own step pass all
            // six characters of the escape.
            appendUtf8(&out, takeNumber(s.substr(i + 2, 4), &k, 16));
            i += 5;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Unquoted blanks wait in spaces and are written only when something follows them, so inner blanks
// stay while those at the end or before a comment vanish: "a  b ; note" gives "a  b". Quotes may
// open and close anywhere in the value and are not part of the result.
std::string decodeValue(std::string_view v) {
    std::string out, spaces;
    bool quoted = false;
    std::size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
        ++i;
    while (i < v.size()) {
        const char c = v[i];
        if (c == '"') {
            quoted = !quoted;
            out += spaces;
            spaces.clear();
            ++i;
            continue;
        }
        if (c == '\\') {
            out += spaces;
            spaces.clear();
            // A lone backslash at the very end is dropped.
            if (++i == v.size())
                break;
            const char e = v[i++];
            switch (e) {
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            case 'x': appendCode(&out, takeNumber(v, &i, 16)); break;
            default:
                if (e >= '0' && e <= '7') {
                    // Steps back so that the first digit counts too: \101 is read as octal 101,
                    // which is 65, the letter A.
                    --i;
                    appendCode(&out, takeNumber(v, &i, 8));
                } else {
                    out += e; // \\ \" \' \? \; \, \= and any other: the character itself
                }
            }
            continue;
        }
        // Inside quotes a semicolon is text, which is why encodeValue quotes a value that holds
        // one.
        if (!quoted && c == ';')
            break; // a comment
        if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            spaces += c;
            ++i;
            continue;
        }
        out += spaces;
        spaces.clear();
        out += c;
        ++i;
    }
    // Undoes the doubling of a leading @ by encodeValue: "@@x" becomes "@x", while a single @ is
    // left alone.
    if (out.compare(0, 2, "@@") == 0)
        out.erase(0, 1);
    return out;
}

// Leaves out every character that has a meaning in a name or at the start of a line, such as '%',
// '=', ']', ';', '#' and blanks, so that encodeName escapes them.
bool plainNameByte(unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
           b == '_' || b == '.';
}

std::string encodeName(std::string_view s) {
    std::string out;
    for (const char c : s) {
        // Without the unsigned type, a byte above 0x7F could be negative and index kHex out of
        // range.
        const auto b = static_cast<unsigned char>(c);
        if (plainNameByte(b)) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

std::string encodeValue(std::string_view v) {
    std::string out;
    // Blanks at either end survive decodeValue only inside quotes.
    bool quotes = !v.empty() &&
                  (v.front() == ' ' || v.back() == ' ' || v.front() == '\t' || v.back() == '\t');
    if (!v.empty() && v.front() == '@')
        out += '@';
    // decodeValue takes every hex digit after \x, so a digit that follows such an escape must be
    // escaped too: byte 1 and then "A" is written \x01\x41, because \x01A would be read back as
    // the single byte 0x1A.
    bool afterHexEscape = false;
    const auto hexEscape = [&](unsigned char b) {
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
        afterHexEscape = true;
    };
    for (std::size_t i = 0; i < v.size();) {
        const std::size_t n = rte::utf8Length(v, i);
        const auto b = static_cast<unsigned char>(v[i]);
        // A length of 0 has this one byte written as an escape, to come back as the same byte; a
        // longer sequence is copied whole below.
        if (n == 0) {
            hexEscape(b);
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(v.substr(i, n));
            afterHexEscape = false;
            i += n;
            continue;
        }
        ++i;
        switch (b) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (b < 0x20 || b == 0x7F || (afterHexEscape && hexValue(static_cast<char>(b)) >= 0)) {
                hexEscape(b);
                // Continues the outer loop, passing over the reset below, so the flag is still set
                // for the next character.
                continue;
            }
            quotes = quotes || b == ';' || b == ',' || b == '=';
            out += static_cast<char>(b);
        }
        afterHexEscape = false;
    }
    // Quotes within the value are already escaped by now, so the outer pair cannot be closed
    // early.
    return quotes ? '"' + out + '"' : out;
}

} // namespace

// When a key occurs twice the later line wins, and a section that appears again adds to the
// earlier one.
Values read(std::string_view text) {
    Values values;
    std::string section;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // The last line may lack a line feed; then all that remains is taken and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // The first closing bracket ends the name, and what follows it is ignored. A header
            // without one leaves the previous section in force.
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            const std::string_view raw = line.substr(1, close - 1);
            // [General] holds the keys without a section; [%General] is a
            // section of that name.
            section = raw == "General" ? "" : raw == "%General" ? "General" : decodeName(raw);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        // Trimmed before decoding, so that a blank written as %20 at either end of a name is kept.
        std::string name = decodeName(trim(line.substr(0, eq)));
        if (name.empty())
            continue;
        for (char& c : name)
            if (c == '\\')
                c = '/'; // the toolkit's subkeys
        // The line "a\b=1" under [S] is stored as "S/a/b"; before any header or under [General] it
        // is just "a/b". The value goes in untrimmed, since decodeValue deals with the blanks.
        values[section.empty() ? name : section + '/' + name] = decodeValue(line.substr(eq + 1));
    }
    return values;
}

// Only the first slash of a key parts section from name; later ones become backslashes, so "S/a/b"
// is written as "a\b" under [S]. A key without a slash goes under [General].
std::string write(const Values& values) {
    // Holds pointers into the caller's values, which therefore must not change during the call.
    // The map sorts the empty section first, so [General] leads the text when there is one.
    std::map<std::string, std::vector<std::pair<std::string, const std::string*>>> sections;
    for (const auto& [key, value] : values) {
        const std::size_t slash = key.find('/');
        std::string section = slash == std::string::npos ? "" : key.substr(0, slash);
        std::string name = slash == std::string::npos ? key : key.substr(slash + 1);
        for (char& c : name)
            if (c == '/')
                c = '\\';
        sections[section].emplace_back(std::move(name), &value);
    }
    std::string out;
    for (const auto& [section, entries] : sections) {
        if (!out.empty())
            out += '\n';
        out += '[';
        out += section.empty()        ? "General"
               : section == "General" ? "%General"
                                      : encodeName(section);
        out += "]\n";
        for (const auto& [name, value] : entries) {
            std::string encoded;
            // Encodes the parts between backslashes one by one, because encodeName would escape
            // the backslash itself: "a\b c" becomes "a\b%20c". For the last part sub is npos, and
            // the oversized length simply takes the rest.
            for (std::size_t start = 0;;) {
                const std::size_t sub = name.find('\\', start);
                encoded += encodeName(std::string_view(name).substr(start, sub - start));
                if (sub == std::string::npos)
                    break;
                encoded += '\\';
                start = sub + 1;
            }
            out += encoded + '=' + encodeValue(*value) + '\n';
        }
    }
    return out;
}

} // namespace rte::ini
