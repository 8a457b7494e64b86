// "#" line breaks in texts of games of the older data format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/hash_newlines.h"
#include "value/game_format.h"

namespace {

TEST(HashNewlines, OlderFormatTable)
{
    struct Case {
        std::string text;
        std::string expected;
        // Characters of the converted text, not bytes: the two-byte and three-byte characters
        // around a line break count 3, though they fill 6 bytes.
        int characters;
    };
    // Only the backslash directly before "#" is dropped, and it keeps that "#": two backslashes
    // and "#" leave one backslash and "#".
    const Case cases[] = {
        {"Line1#Line2", "Line1\nLine2", 11},
        {"a\\#b", "a#b", 3},
        {"\\##", "#\n", 2},
        {"\\\\#", "\\#", 2},
        {"##", "\n\n", 2},
        {"", "", 0},
        {"\xC3\xA9#\xE2\x82\xAC", "\xC3\xA9\n\xE2\x82\xAC", 3},
        // A truncated character at the very end never grows the text.
        {"a\xDF", "a", 1},
    };
    g_isOrvex = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is rewritten in place, so each case needs a writable, null-terminated copy.
        std::vector<char> text(c.text.begin(), c.text.end());
        text.push_back('\0');
        EXPECT_EQ(String_Replace_Hash(text.data()), c.characters);
        EXPECT_EQ(std::string(text.data()), c.expected);
    }
    EXPECT_EQ(String_Replace_Hash(nullptr), 0);
}

TEST(HashNewlines, NewerFormatKeepsTheText)
{
    g_isOrvex = true;
    char text[] = "Line1#Line2 a\\#b \xC3\xA9";
    // 19 bytes but 18 characters, as the last one takes two bytes.
    EXPECT_EQ(String_Replace_Hash(text), 18);
    EXPECT_STREQ(text, "Line1#Line2 a\\#b \xC3\xA9");
    // The flag is global and would otherwise carry over into later tests.
    g_isOrvex = false;
}

}  // namespace
