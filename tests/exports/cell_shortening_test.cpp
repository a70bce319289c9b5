// Tests of cell shortening: white-space collapsing, word pieces, hyphen breaks and the "..." placeholder.
#include "exports/cell_shortening.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quorvin {
namespace {

struct ShortenCase {
    const char* rule;
    std::string text;
    std::size_t limit;
    std::string expected;
};

// Shown by its rule: the test names CTest lists stay the same from one build to the next.
void PrintTo(const ShortenCase& c, std::ostream* out) {
    *out << c.rule;
}

class ShortenCellTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenCellTest, ShortensToTheLimit) {
    const ShortenCase& c = GetParam();
    const std::string cell = shorten_cell(c.text, c.limit);
    EXPECT_EQ(cell, c.expected) << c.rule;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ShortenCellTest,
    ::testing::Values(
        // Collapsing: every white-space run becomes one space, ends trimmed; fitting text stays whole.
        ShortenCase{"empty", "", 10, ""}, ShortenCase{"only_space", " \t\n ", 10, ""},
        ShortenCase{"runs_collapse", "tab\tand\nnewline\r\nhere   x", 30, "tab and newline here x"},
        ShortenCase{"unicode_spaces", "a\u00a0\u00a0b\u3000c\u2028d", 10, "a b c d"},
        ShortenCase{"separators_and_next_line", "\x1c\x1dx\u0085y\u205f", 10, "x y"},
        ShortenCase{"zero_width_space_is_no_space", "a\u200bb c", 4, "a..."},
        ShortenCase{"date_fits", "2024-05-06", 10, "2024-05-06"},
        ShortenCase{"exactly_the_limit", "USD 12345.67", 12, "USD 12345.67"},
        ShortenCase{"fits_after_collapsing", "  a    b  ", 3, "a b"},
        ShortenCase{"hours_fit", "9999.99", 7, "9999.99"},
        // Whole words are kept while room for the placeholder remains.
        ShortenCase{"last_whole_word", "Acme Corporation International Limited", 28, "Acme Corporation..."},
        ShortenCase{"notes_of_55", "one two three four five six seven eight nine ten eleven", 48,
                    "one two three four five six seven eight nine..."},
        ShortenCase{"amount_too_wide", "USD 123456.78", 12, "USD..."},
        ShortenCase{"placeholder_needs_room", "hello world again", 11, "hello..."},
        ShortenCase{"no_word_leaves_room", "hello world", 5, "he..."},
        ShortenCase{"non_ascii_counts_characters", "Gr\u00fc\u00dfe-Stra\u00dfe ist lang", 14,
                    "Gr\u00fc\u00dfe-..."},
        // A first word that leaves no room for the placeholder keeps as much of its start as does.
        ShortenCase{"long_word", "antidisestablishmentarianism", 10, "antidis..."},
        ShortenCase{"word_of_29", "Abcdefghijklmnopqrstuvwxyzabc", 28, "Abcdefghijklmnopqrstuvwxy..."},
        ShortenCase{"reference_of_20", "LIT2024000123456789X", 17, "LIT20240001234..."},
        ShortenCase{"word_fits_but_not_with_placeholder", "Abcdefgh and more", 10, "Abcdefg..."},
        ShortenCase{"hours_too_wide", "10000.00", 7, "1000..."},
        ShortenCase{"cjk_without_spaces", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u3067\u3059", 8,
                    "\u65e5\u672c\u8a9e\u306e\u30c6..."},
        ShortenCase{"hyphen_late_in_long_word", "looooooooong-word", 10, "loooooo..."},
        // A hyphen after two letters, before a letter and a letter (or hyphen and letter), ends a piece.
        ShortenCase{"after_two_letters", "well-known fact", 8, "well-..."},
        ShortenCase{"after_two_letters_wider", "well-known fact", 10, "well-..."},
        ShortenCase{"chain_of_hyphens", "state-of-the-art design", 16, "state-of-the-..."},
        ShortenCase{"chain_of_hyphens_narrow", "state-of-the-art design", 12, "state-of-..."},
        ShortenCase{"letter_hyphen_letter_before", "a-b-c-d-e-f-g-h", 8, "a-b-..."},
        ShortenCase{"two_letter_groups", "ab-cd-ef-gh-ij", 9, "ab-cd-..."},
        ShortenCase{"cyrillic_letters",
                    "\u041f\u0440\u0438\u0432\u0435\u0442-\u043c\u0438\u0440 "
                    "\u0432\u0441\u0435\u043c",
                    12, "\u041f\u0440\u0438\u0432\u0435\u0442-..."},
        ShortenCase{"underscore_is_a_letter", "snake_case-name more", 14, "snake_case-..."},
        ShortenCase{"other_numerals_are_letters", "fi-\u00bd\u00bd tail", 6, "fi-..."},
        ShortenCase{"decimal_digits_are_not_letters", "AB-\u0661\u0662 more", 6, "AB-..."},
        ShortenCase{"digits_do_not_break", "12-34 56-78 9", 8, "12-34..."},
        ShortenCase{"one_letter_before_divides_nothing", "e-mail address here", 10, "e-mail..."},
        ShortenCase{"x_ray", "x-ray vision goggles", 12, "x-ray..."},
        // A run of two or more hyphens after word punctuation, before a word character, is its own piece.
        ShortenCase{"dash_run_own_piece", "abc--def ghi", 9, "abc--..."},
        ShortenCase{"dash_run_wider", "abc--def ghi", 10, "abc--..."},
        ShortenCase{"dash_run_after_word", "wait--what is this", 12, "wait--..."},
        ShortenCase{"dash_run_after_quote", "it's--ok now", 9, "it's--..."},
        ShortenCase{"dash_run_after_question_mark", "x?--y z", 6, "x?..."},
        ShortenCase{"dash_run_after_comma", "word,--next thing", 12, "word,--..."},
        ShortenCase{"leading_dash_run", "---- dashes only here", 10, "----..."},
        // A piece longer than the whole limit is cut after its last hyphen that fits, if a non-hyphen
        // comes before that hyphen; otherwise after as many characters as fit.
        ShortenCase{"cut_after_last_fitting_hyphen", "e-mailaddressverylong", 10, "e-..."},
        ShortenCase{"cut_inside_hyphenated_piece", "co-op-er-a-tion", 10, "co-op-..."},
        ShortenCase{"cut_single_letter_piece", "Ab-cd ef", 7, "Ab-..."},
        ShortenCase{"cut_after_space", "ab x-yzabcdefghijkl", 8, "ab x-..."},
        ShortenCase{"only_hyphens_before", "--abcdefghijklmn", 8, "--abc..."}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST(ShortenCellTest, InvalidBytesCountAsOneCharacterEach) {
    EXPECT_EQ(shorten_cell("ab\xff\xfe", 4), "ab\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(shorten_cell("abcd\xff", 4), "a...");
}

// Numbers are never shown cut short: without room for even the first word, the cell is "..." alone,
// and every other case shortens as usual.
TEST(ShortenCellTest, FirstWordDroppedWhenAsked) {
    const struct {
        const char* text;
        std::size_t limit;
        const char* expected;
    } cases[] = {{"10000.00", 7, "..."},
                 {"9999.99", 7, "9999.99"},
                 {"USD 123456.78", 12, "USD..."},
                 {"antidisestablishmentarianism", 10, "..."},
                 {"well-known fact", 8, "well-..."},
                 {"e-mailaddressverylong", 10, "e-..."}};
    for (const auto& c : cases)
        EXPECT_EQ(shorten_cell(c.text, c.limit, FirstWord::drop), c.expected) << c.text;
}

TEST(ShortenCellTest, WhiteSpaceSetIsExactlyTheTwentyNine) {
    int count = 0;
    for (char32_t c = 0; c < 0x110000; ++c)
        count += is_cell_space(c) ? 1 : 0;
    EXPECT_EQ(count, 29);
    EXPECT_FALSE(is_cell_space(0x200B));
    EXPECT_FALSE(is_cell_space(0x180E));
    EXPECT_FALSE(is_cell_space(0xFEFF));
}

}  // namespace
}  // namespace quorvin
