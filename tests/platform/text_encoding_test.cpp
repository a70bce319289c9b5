// The UTF-8 conversions of the platform layer, and the command line and environment read through it.
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/test_support.h"

namespace quorvin {
namespace {

using testing::ScopedEnv;

// Text that round-trips: one-, two-, three- and four-byte characters, with their UTF-16 units.
const struct {
    std::string utf8;
    std::u16string utf16;
    std::u32string utf32;
} VALID[] = {
    {"", u"", U""},
    {"plain.db", u"plain.db", U"plain.db"},
    {"Z\xC3\xBCrich \xE2\x82\xAC", u"Z\u00FCrich \u20AC", U"Z\u00FCrich \u20AC"},
    {"\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x98\x80.db", u"\u65E5\u672C/\U0001F600.db",
     U"\u65E5\u672C/\U0001F600.db"},
    {"\xF4\x8F\xBF\xBF\xEF\xBF\xBF\x7F", u"\U0010FFFF\uFFFF\u007F", U"\U0010FFFF\uFFFF\u007F"},
};

// The text as wchar_t holds it: UTF-32 on Linux, UTF-16 on Windows.
std::wstring wide(const std::u32string& text, const std::u16string& utf16) {
    if constexpr (sizeof(wchar_t) == 2) return std::wstring(utf16.begin(), utf16.end());
    return std::wstring(text.begin(), text.end());
}

TEST(TextEncoding, ValidTextRoundTrips) {
    for (const auto& c : VALID) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16);
        EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8);
        EXPECT_EQ(wide_from_utf8(c.utf8), wide(c.utf32, c.utf16));
        EXPECT_EQ(utf8_from_wide(wide(c.utf32, c.utf16)), c.utf8);
    }
}

// Each byte that does not begin a well-formed sequence becomes one U+FFFD; decoding goes on after it.
TEST(TextEncoding, IllFormedUtf8BecomesReplacementCharacters) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\x80z", u"\uFFFDz"},                              // a continuation byte alone
        {"a\xC3", u"a\uFFFD"},                              // cut short at the end
        {"\xE2\x82z", u"\uFFFD\uFFFDz"},                    // cut short before another character
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong "/"
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong, three bytes
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xFF\xFE", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.utf8));
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16);
        EXPECT_EQ(wide_from_utf8(c.utf8), std::wstring(c.utf16.begin(), c.utf16.end()));
    }
}

TEST(TextEncoding, LoneSurrogatesAndOutOfRangeValuesBecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(utf8_from_utf16(std::u16string{0xD800, u'x'}), r + "x");
    EXPECT_EQ(utf8_from_utf16(std::u16string{u'x', 0xDBFF}), "x" + r);
    EXPECT_EQ(utf8_from_utf16(std::u16string{0xDC00, 0xD800}), r + r);  // the wrong order
    if constexpr (sizeof(wchar_t) == 2) {
        // wchar_t holds UTF-16 on Windows: a pair is one character there, a lone half is not.
        EXPECT_EQ(utf8_from_wide(std::wstring{0xD800, 0xDC00}), "\xF0\x90\x80\x80");
        EXPECT_EQ(utf8_from_wide(std::wstring{0xDC00, L'a'}), r + "a");
    } else {
        EXPECT_EQ(utf8_from_wide(std::wstring{0xD800, 0xDC00}), r + r);  // no pairs in UTF-32
        EXPECT_EQ(utf8_from_wide(std::wstring{static_cast<wchar_t>(0x110000), L'a'}), r + "a");
    }
}

#ifdef _WIN32
// Windows names are UTF-16: valid UTF-8 crosses both ways, anything else as U+FFFD.
TEST(TextEncoding, PathsCarryTheirTextAsUtf16) {
    for (const std::string text : {"Dossiers/Z\xC3\xBCrich \xE6\x97\xA5 \xF0\x9F\x98\x80.db", ""}) {
        const std::filesystem::path path = path_from_utf8(text);
        EXPECT_EQ(path.native(), wide_from_utf8(text));
        EXPECT_EQ(utf8_from_path(path), text);
    }
    EXPECT_EQ(path_from_utf8("C:\\x\\\xFF.db").native(), L"C:\\x\\\uFFFD.db");
    EXPECT_EQ(path_from_utf8("a/b\xC3\xA9.db").filename(), std::filesystem::path(u8"b\u00E9.db"));
}
#else
// On Linux a path's bytes are the text's bytes, whether they are UTF-8 or not.
TEST(TextEncoding, PathsCarryTheirTextUnchanged) {
    for (const std::string text : {"Dossiers/Z\xC3\xBCrich \xE6\x97\xA5.db", "/tmp/\xFF\xFE.db", ""}) {
        const std::filesystem::path path = path_from_utf8(text);
        EXPECT_EQ(path.native(), text);
        EXPECT_EQ(utf8_from_path(path), text);
    }
    EXPECT_EQ(path_from_utf8("a/b\xC3\xA9.db").filename(), std::filesystem::path(u8"b\u00E9.db"));
}
#endif

TEST(TextEncoding, CommandLineAndEnvironmentInUtf8) {
#ifndef _WIN32
    // Linux passes argv on (Windows reads its own command line: platform_win_test.cpp).
    char program[] = "qtt";
    char option[] = "--database";
    char value[] = "Z\xC3\xBCrich.db";
    char* argv[] = {program, option, value, nullptr};
    EXPECT_EQ(platform::command_line_arguments(3, argv),
              (std::vector<std::string>{"qtt", "--database", "Z\xC3\xBCrich.db"}));
#endif

    {
        ScopedEnv variable("QUORVIN_TEXT_TEST", "\xE6\x97\xA5.db");
        EXPECT_EQ(platform::environment_variable("QUORVIN_TEXT_TEST"), "\xE6\x97\xA5.db");
    }
    {
        ScopedEnv variable("QUORVIN_TEXT_TEST", "");
        EXPECT_EQ(platform::environment_variable("QUORVIN_TEXT_TEST"), "");
    }
    ScopedEnv variable("QUORVIN_TEXT_TEST", std::nullopt);
    EXPECT_EQ(platform::environment_variable("QUORVIN_TEXT_TEST"), std::nullopt);
}

}  // namespace
}  // namespace quorvin
