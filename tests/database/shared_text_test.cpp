// Shared texts: inline and shared storage, copies that outlive their arena, and std::string-like use.
#include "database/shared_text.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quorvin {
namespace {

// Each length is built both as a plain text and in an arena whose 64-byte blocks are smaller than
// the 100- and 70000-byte texts. Both forms must give back the same bytes, size and emptiness.
TEST(SharedText, HoldsEveryLengthExactly) {
    // Either side of the inline room, empty, embedded NUL bytes and a text longer than an arena block.
    TextArena arena(64);
    for (const std::string& text :
         {std::string(), std::string("a"), std::string(14, 'x'), std::string(15, 'y'), std::string(16, 'z'),
          std::string("nul\0inside the text", 19), std::string(100, 'q'), std::string(70000, 'w')}) {
        SCOPED_TRACE(text.size());
        const SharedText plain(text);
        const SharedText packed = arena.make(text);
        EXPECT_EQ(plain.view(), text);
        EXPECT_EQ(packed.view(), text);
        EXPECT_EQ(plain.size(), text.size());
        EXPECT_EQ(packed.empty(), text.empty());
    }
}

// Texts made in an arena stay readable after the arena's scope ends, and copies stay readable
// after the originals are cleared.
TEST(SharedText, CopiesShareAndOutliveTheArena) {
    std::vector<SharedText> texts;
    {
        TextArena arena(256);
        for (int i = 0; i < 100; ++i)
            texts.push_back(arena.make("a text of more than fifteen bytes, number " + std::to_string(i)));
    }
    std::vector<SharedText> copies = texts;
    texts.clear();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(copies[static_cast<std::size_t>(i)],
                  "a text of more than fifteen bytes, number " + std::to_string(i));

    // Moving empties the source. Copy-assigning, self-assigning and assigning a literal each
    // replace the whole text.
    SharedText moved = std::move(copies[7]);
    EXPECT_EQ(moved, "a text of more than fifteen bytes, number 7");
    EXPECT_TRUE(copies[7].empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
    moved = copies[8];
    const SharedText& alias = moved;
    moved = alias;  // self-assignment keeps the text
    EXPECT_EQ(moved, "a text of more than fifteen bytes, number 8");
    moved = "short";
    EXPECT_EQ(moved, "short");
}

// Covers mixed comparisons in both directions, find, implicit conversion to string and
// string_view, stream output, fmt width formatting, lookup in a map with a transparent comparator,
// and value_or with a literal.
TEST(SharedText, ReadsLikeAStandardString) {
    const SharedText text("Sprint planning, with the team");
    const std::string same = "Sprint planning, with the team";
    EXPECT_TRUE(text == same);
    EXPECT_TRUE(same == text);
    EXPECT_TRUE(text < std::string("T"));
    EXPECT_TRUE(std::string("A") < text);
    // The comma follows the 15 characters of 'Sprint planning', so it sits at index 15.
    EXPECT_EQ(text.find(','), 15u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const std::string converted = text;
    EXPECT_EQ(converted, same);
    const std::string_view view = text;
    EXPECT_EQ(view, same);
    std::ostringstream out;
    out << text;
    EXPECT_EQ(out.str(), same);
    EXPECT_EQ(fmt::format("[{:>6}]", SharedText("ab")), "[    ab]");
    std::map<std::string, int, std::less<>> by_name{{same, 1}};
    EXPECT_EQ(by_name.find(text)->second, 1);
    EXPECT_EQ(std::optional<SharedText>("x").value_or(""), "x");
}

}  // namespace
}  // namespace quorvin
