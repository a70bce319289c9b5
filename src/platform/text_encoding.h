// Conversions between UTF-8, the operating system's wide text and paths, the same on every system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvin {

// Every conversion here is total: what is not a valid character (a byte that does not begin a
// well-formed UTF-8 sequence, a lone surrogate, a value beyond U+10FFFF) becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);
std::u16string utf16_from_utf8(std::string_view text);

// Wide text is UTF-16 where wchar_t has 16 bits (Windows) and UTF-32 elsewhere.
std::string utf8_from_wide(std::wstring_view text);
std::wstring wide_from_utf8(std::string_view text);

// The path a UTF-8 text names, and the UTF-8 text of a path. A narrow std::string of a path is in
// the ANSI code page on Windows, so paths cross to and from text only through these. On Linux the
// bytes pass unchanged, whatever they are.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace quorvin
