#pragma once

// Internal to the engine: the text of the user's settings file, read and
// written without the toolkit's settings store (whose lock waits without
// bound). The format is the toolkit's INI files', so a file written by
// either reads the same in the other:
//
//   [section]
//   name=value
//
// A key "section/name" is kept under its section; a key without a section
// goes under [General]. Names are written with %XX for every byte other
// than letters, digits, '-', '_' and '.'. A value is kept byte for byte:
// written as it stands where it is UTF-8 text, with a backslash, a double
// quote and the control characters escaped (\\, \", \t, \n, \r, \xHH), in
// double quotes when it has spaces at either end or holds ';', ',' or '=',
// with a leading '@' doubled, and each byte that is not part of UTF-8 text
// written \xHH, its value in hexadecimal (a hexadecimal digit right after
// such an escape is escaped too, since an escape takes every digit that
// follows). Reading takes what the toolkit writes as well: octal escapes,
// \x escapes of more digits (a character by its number), comments after
// ';'. Both run in time proportional to the text.

#include <map>
#include <string>
#include <string_view>

namespace rte::ini {

using Values = std::map<std::string, std::string>; // key ("section/name") to value bytes

Values read(std::string_view text);
std::string write(const Values& values);

} // namespace rte::ini
