// The error-stream console keeps everything written to it, growing as it
// must; QXprintf writes one formatted text to the debug console.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "code/err_stream_console.h"
#include "value/console.h"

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

class DebugText : public tagIConsole {
public:
    DebugText() : m_saved(dbg_csol) { dbg_csol = this; }
    ~DebugText() override { dbg_csol = m_saved; }
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        va_list measure;
        va_copy(measure, args);
        std::string text(static_cast<size_t>(std::vsnprintf(nullptr, 0, format, measure)), '\0');
        va_end(measure);
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        va_end(args);
        texts.push_back(text);
    }
    std::vector<std::string> texts;

private:
    tagIConsole* m_saved;
};

TEST(ErrStreamConsole, QXprintfWritesToTheDebugConsoleCutAt1023)
{
    DebugText debug;
    QXprintf("frame %d of %s\n", 7, "run");
    // A text holding a percent sign is passed on as text.
    QXprintf("%s", "100%d");
    const std::string longText(3000, 'y');
    QXprintf("%s", longText.c_str());
    EXPECT_EQ(debug.texts, (std::vector<std::string>{"frame 7 of run\n", "100%d", longText.substr(0, 1023)}));
}

}  // namespace
