// The error-stream console keeps everything written to it, growing as it
// must; QXprintf writes one formatted text to the debug console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/err_stream_console.h"
#include "value/console.h"
#include "recording_console.h"

namespace {

TEST(ErrStreamConsole, StartsEmptyWithRoomFor102400Bytes)
{
    TErrStreamConsole console;
    EXPECT_TRUE(console.Create(nullptr, false));
    EXPECT_EQ(console.m_capacity, 102400);
    EXPECT_EQ(console.Length(), 0);
    EXPECT_STREQ(console.Text(), "");
    console.Output("%s line %d\n", "first", 1);
    console.Output("%s", "");
    console.Output("second\n");
    EXPECT_STREQ(console.Text(), "first line 1\nsecond\n");
}

TEST(ErrStreamConsole, GrowsByTheNewTextPlus1024AndKeepsEverything)
{
    TErrStreamConsole console;
    const std::string chunk(1000, 'c');
    std::string expected;
    // 102 chunks fit; the 103rd would leave less than 2 bytes to spare.
    for (int i = 0; i < 102; ++i) {
        console.Output("%s", chunk.c_str());
        expected += chunk;
    }
    EXPECT_EQ(console.m_capacity, 102400);
    console.Output("%s", chunk.c_str());
    expected += chunk;
    EXPECT_EQ(console.m_capacity, 102400 + 1000 + 1024);
    // The next growth waits until the text nearly fills the new capacity.
    console.Output("%s", chunk.c_str());
    expected += chunk;
    EXPECT_EQ(console.m_capacity, 102400 + 1000 + 1024);
    console.Output("%s", chunk.c_str());
    expected += chunk;
    EXPECT_EQ(console.m_capacity, 102400 + 2 * (1000 + 1024));
    EXPECT_EQ(console.Length(), 105000);
    EXPECT_EQ(std::string(console.Text()), expected);
}

TEST(ErrStreamConsole, OneLongTextIsKeptWhole)
{
    TErrStreamConsole console;
    const std::string longText(150000, 'x');
    console.Output("[%s]", longText.c_str());
    EXPECT_EQ(console.Length(), 150002);
    EXPECT_EQ(std::string(console.Text()), "[" + longText + "]");
    EXPECT_EQ(console.m_capacity, 102400 + 150002 + 1024);
}

// Records the debug console's texts.
class DebugText : public test_support::RecordingConsole {
    test_support::ConsoleRoute m_route{dbg_csol, *this};
};

TEST(ErrStreamConsole, QXprintfWritesToTheDebugConsoleCutAt1023)
{
    DebugText debug;
    QXprintf("frame %d of %s\n", 7, "run");
    // A text holding a percent sign is passed on as text.
    QXprintf("%s", "100%d");
    const std::string longText(3000, 'y');
    QXprintf("%s", longText.c_str());
    EXPECT_EQ(debug.lines, (std::vector<std::string>{"frame 7 of run\n", "100%d", longText.substr(0, 1023)}));
}

}  // namespace
