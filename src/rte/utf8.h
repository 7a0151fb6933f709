#pragma once

// Internal to the engine: UTF-8 text in byte strings that need not be text
// (file names, the user's settings).

#include <string>
#include <string_view>

namespace rte {

// The length of the UTF-8 character that starts at s[i], or 0 where no
// valid one does (a stray byte, a cut or overlong sequence, a surrogate).
std::size_t utf8Length(std::string_view s, std::size_t i);

// The bytes as text to show: valid UTF-8 as it stands, each byte that is
// not part of a character as U+FFFD, the replacement character.
std::string shownAsUtf8(std::string_view bytes);

} // namespace rte
