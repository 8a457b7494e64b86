// Device-bound map texts: a map saved on this machine loads back; a text
// from another machine, or altered in its tag or in its payload, is refused
// with a line; the layout is an 80-digit tag and base64 of the JSON text
// with its zero byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/buffer_table.h"
#include "data/digest.h"
#include "data/ds_map.h"
#include "data/ds_secure.h"
#include "ds_test_fixture.h"
#include "platform/os.h"

namespace {

using ds_test::TextOf;

class DsSecure : public ds_test::DsFixture {
protected:
    void TearDown() override
    {
        platform::SetDeviceIdentifier("");
        DsFixture::TearDown();
    }

    // A map {"name": "hero", "gold": 120} saved as a device-bound text.
    std::string SavedMap()
    {
        const double id = Number("ds_map_create");
        Call("ds_map_add", {id, "name", "hero"});
        Call("ds_map_add", {id, "gold", 120.0});
        return SecureMapText(static_cast<int>(id));
    }
    int Load(const std::string& text) { return SecureMapFromText(text.data(), text.size()); }
    std::string Value(int map, const char* key) { return Text("ds_map_find_value", {QXRValue(map), QXRValue(key)}); }
};

TEST_F(DsSecure, ThisMachineReadsItsOwnTextBack)
{
    const std::string text = SavedMap();
    ASSERT_GT(text.size(), kSecureTagLength);
    for (size_t i = 0; i < kSecureTagLength; ++i) EXPECT_NE(std::string("0123456789abcdef").find(text[i]), std::string::npos);
    // The payload is base64 of the JSON text and its zero byte.
    std::vector<uint8_t> json;
    ASSERT_TRUE(Base64Decode(text.c_str() + kSecureTagLength, &json));
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json.back(), 0);
    EXPECT_EQ(json.front(), '{');

    const int id = Load(text);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Value(id, "name"), "hero");
    EXPECT_EQ(Number("ds_map_find_value", {QXRValue(id), QXRValue("gold")}), 120);
    // The tag is the same on every save of the same map.
    EXPECT_EQ(SecureMapText(0).substr(0, kSecureTagLength), text.substr(0, kSecureTagLength));
}

TEST_F(DsSecure, AMissingMapSavesAnEmptyOne)
{
    const std::string text = SecureMapText(57);
    std::vector<uint8_t> json;
    Base64Decode(text.c_str() + kSecureTagLength, &json);
    EXPECT_EQ(std::string(json.begin(), json.end()), std::string("{ }", 4));
    const int id = Load(text);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(DsMaps().Get(id)->Empty());
}

TEST_F(DsSecure, AnotherMachineOrAnAlteredTextIsRefused)
{
    const std::string text = SavedMap();
    std::string otherTag = text, otherPayload = text, shortText = text.substr(0, 60);
    otherTag[5] = otherTag[5] == 'a' ? 'b' : 'a';
    // One payload character changed: still base64, still JSON, but not
    // the text that was saved.
    const size_t at = kSecureTagLength + 4;
    otherPayload[at] = otherPayload[at] == 'A' ? 'B' : 'A';
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"tag", otherTag},
        {"payload", otherPayload},
        {"short", shortText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRecords();
        EXPECT_EQ(Load(c.text), -1);
        EXPECT_EQ(ReleaseLines().size(), 1u);
    }

    platform::SetDeviceIdentifier("0123456789abcdef0123456789abcdef");
    ClearRecords();
    EXPECT_EQ(Load(text), -1);
    ASSERT_EQ(ReleaseLines().size(), 1u);
    EXPECT_NE(ReleaseLines()[0].find("another device"), std::string::npos);
    // That machine reads its own texts.
    const int id = Load(SecureMapText(0));
    ASSERT_GE(id, 0);
    EXPECT_EQ(Value(id, "name"), "hero");
}

// The buffer forms: the text is written at the buffer's cursor and read
// from the cursor on; the unused tail of a larger block does not disturb the
// load, and another machine's buffer is refused like its file.
TEST_F(DsSecure, BuffersCarryTheTextAndAreCheckedLikeFiles)
{
    InitBufferFunctions();
    const std::string text = SavedMap();
    const double buffer = Number("buffer_create", {1024.0, 1.0, 1.0});
    ASSERT_GE(buffer, 0);
    const double written = Number("ds_map_secure_save_buffer", {0.0, buffer});
    EXPECT_GE(written, 0);
    EXPECT_EQ(Number("buffer_tell", {buffer}), static_cast<double>(text.size()));

    Call("buffer_seek", {buffer, 0.0, 0.0});
    const double id = Number("ds_map_secure_load_buffer", {buffer});
    ASSERT_GE(id, 0);
    EXPECT_EQ(Value(static_cast<int>(id), "name"), "hero");

    platform::SetDeviceIdentifier("0123456789abcdef0123456789abcdef");
    ClearRecords();
    Call("buffer_seek", {buffer, 0.0, 0.0});
    EXPECT_EQ(Number("ds_map_secure_load_buffer", {buffer}), -1);
    EXPECT_EQ(ReleaseLines().size(), 1u);
    FreeAllIBuffers();
}

}  // namespace
