// The tag store, the debugger output buffer and their reply forms, and the
// saved games' tags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "net/debug_output.h"
#include "recording_console.h"
#include "config/game_header.h"
#include "runtime/saved_game.h"
#include "value/console.h"
#include "value/game_format.h"

namespace {

// The tag store outlives a single test, so this test empties it first and counts from 0. The limit
// itself is exact: tag 4095 is the last one stored, and reaching 4096 tags prints nothing.
TEST(DebugTags, TheTagAfterTheLimitWarnsOnceAndLongTextsAreCut)
{
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route{rel_csol, console};
    Debug_FreeTags();
    for (int i = 0; i < kMaxDebugTags; ++i) Debug_AddTag(eTagName_Debug, "tag %d", i);
    ASSERT_EQ(Debug_TagCount(), 4096);
    EXPECT_STREQ(Debug_Tag(4095)->text, "tag 4095");
    EXPECT_TRUE(console.lines.empty());

    // Two tags over the limit must leave one line. Comparing the whole vector also fails if the
    // second one warns again.
    Debug_AddTag(eTagName_Debug, "%s", "4097th");
    Debug_AddTag(eTagName_Debug, "%s", "4098th");
    EXPECT_EQ(Debug_TagCount(), 4096);
    EXPECT_EQ(console.lines, std::vector<std::string>{
                                 "Tag name array exceeds max length of 4096 per frame (reduce calls to debug_event)\n"});

    // Emptying arms the warning again and makes room.
    Debug_FreeTags();
    EXPECT_EQ(Debug_TagCount(), 0);
    // Of the 600 characters, 511 are kept. The text is shortened and still stored, unlike the
    // output buffer below, which drops a text that does not fit.
    const std::string longText(600, 'x');
    Debug_AddTag(eTagName_SaveLoad, "%s", longText.c_str());
    EXPECT_EQ(Debug_Tag(0)->kind, eTagName_SaveLoad);
    EXPECT_EQ(std::string(Debug_Tag(0)->text), std::string(511, 'x'));
    Debug_FreeTags();
}

TEST(DebugOutput, TextsThatDoNotFitWholeAreDroppedAndTheReplyEmptiesTheBuffer)
{
    DbgWriter first;
    Debug_WriteOutput(first);  // whatever was collected before: emptied

    // The boundary is probed from both sides. 32767 characters are refused outright and leave the
    // buffer empty, while 32766 fit and, with the terminating zero, make the 32767 bytes the reply
    // announces.
    Debug_BufferOutput(std::string(32767, 'a').c_str());
    EXPECT_STREQ(Debug_OutputText(), "");
    Debug_BufferOutput(std::string(32766, 'b').c_str());
    EXPECT_EQ(std::string(Debug_OutputText()).size(), 32766u);
    Debug_BufferOutput("c");  // full
    EXPECT_EQ(std::string(Debug_OutputText()).size(), 32766u);

    DbgWriter reply;
    Debug_WriteOutput(reply);
    ASSERT_EQ(reply.bytes.size(), 4u + 32767u);
    uint32_t length;
    std::memcpy(&length, reply.bytes.data(), 4);
    EXPECT_EQ(length, 32767u);
    EXPECT_EQ(reply.bytes.back(), 0);

    // Emptied: the next reply is an empty string, the next text fits.
    DbgWriter empty;
    Debug_WriteOutput(empty);
    // An empty string still has its terminator, so the length word is 1, low byte first, followed
    // by the single zero.
    EXPECT_EQ(empty.bytes, (std::vector<uint8_t>{1, 0, 0, 0, 0}));
    Debug_BufferOutput("line\n");
    EXPECT_STREQ(Debug_OutputText(), "line\n");
}

TEST(DebugOutput, StringsAndTheMissingTextInTheDebuggersForm)
{
    DbgWriter reply;
    reply.String("ab");
    reply.String(nullptr);
    // The length counts the terminating zero: "ab" gives 3, and a null pointer is written as the
    // six characters "<null>" with length 7.
    EXPECT_EQ(reply.bytes, (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 0, 7, 0, 0, 0, '<', 'n', 'u', 'l', 'l', '>', 0}));
}

TEST(DebugTags, LayerGamesTagSavesAndQueuedLoads)
{
    // These are globals, so the flag is put back to false at the end for the tests that run after
    // this one.
    g_isOrvex = true;
    g_DebugBuild = 0;
    Debug_FreeTags();
    const int id = CreateBuffer(64, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(Command_LoadGame(id));
    ASSERT_EQ(Debug_TagCount(), 1);
    EXPECT_EQ(Debug_Tag(0)->kind, eTagName_SaveLoad);
    EXPECT_STREQ(Debug_Tag(0)->text, "Load game");
    // A buffer that does not exist queues nothing and tags nothing.
    EXPECT_FALSE(Command_LoadGame(id + 40));
    EXPECT_EQ(Debug_TagCount(), 1);
    Debug_FreeTags();
    g_isOrvex = false;
}

}  // namespace
