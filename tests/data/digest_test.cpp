// MD5, SHA-1, HMAC-SHA1 and base64 against the published vectors (RFC 1321,
// FIPS 180 / RFC 3174, RFC 2202, RFC 4648), the incremental entry points
// and the caller-buffer base64 codec at their edges, and the eight digest
// built-ins called by name through the function table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/digest.h"
#include "ds_test_fixture.h"
#include "shell/builtins_service.h"

namespace {

// One message checked against both digests. A null pointer in either digest column means that
// check is skipped for the row, so a row must keep at least one of the two to test anything.
struct Vector {
    std::string input;
    const char* md5;
    const char* sha1;  // null where the suites give no SHA-1 value
};

// This must stay above kVectors, which copies it while it is being built. Namespace-scope strings
// in one source file are constructed in the order they are defined, so below the table it would be
// copied before it existed.
const std::string kDigits80 = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", nullptr},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", nullptr},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f", nullptr},
    {kDigits80, "57edf4a22be3c955ac49da2e2107b67a", nullptr},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", nullptr,
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

TEST(Digest, PublishedVectors)
{
    for (const Vector& v : kVectors) {
        // The trace shows at most 20 characters, so a failure on the million-letter row does not
        // flood the output. The empty row is fine too, because substr(0, 20) of an empty string is
        // empty.
        SCOPED_TRACE(v.input.substr(0, 20));
        // The null test has to come first, since comparing a std::string with a null char pointer
        // is undefined.
        if (v.md5 != nullptr) EXPECT_EQ(MD5Text(v.input.data(), v.input.size()), v.md5);
        if (v.sha1 != nullptr) EXPECT_EQ(SHA1Text(v.input.data(), v.input.size()), v.sha1);
    }
    // RFC 3174's fourth test: eight digits repeated 80 times.
    std::string repeated;
    // 80 times 8 characters is 640 bytes, exactly ten 64-byte blocks, so the padding and the
    // length fill a further block of their own.
    for (int i = 0; i < 80; ++i) repeated += "01234567";
    EXPECT_EQ(SHA1Text(repeated.data(), repeated.size()), "dea356a2cddd90c7a7ecedc5ebb563934f460452");
}

// The same million bytes go through both contexts in pieces on either side of the 64-byte block
// size. That covers a block gathered from many calls (1), one left a byte short (63), an exact fit
// (64), a spill into the next block (65) and many blocks in one call (4096).
TEST(Digest, IncrementalEntryPointsMatchInPiecesOfAnySize)
{
    const std::string million(1000000, 'a');
    for (unsigned piece : {1u, 63u, 64u, 65u, 4096u}) {
        SCOPED_TRACE(piece);
        MD5_CTX md5;
        MD5Init(&md5);
        SHA1Context sha;
        SHA1Reset(&sha);
        for (size_t at = 0; at < million.size(); at += piece) {
            // The last piece is shortened to what is left. With pieces of 63, 15873 of them cover
            // 999999 bytes and the final call gets 1 byte; with 64 the text divides evenly.
            const unsigned n = static_cast<unsigned>(std::min<size_t>(piece, million.size() - at));
            const auto* p = reinterpret_cast<const unsigned char*>(million.data() + at);
            MD5Update(&md5, p, n);
            SHA1Input(&sha, p, n);
        }
        MD5Final(&md5);
        // The raw bytes of the digest that the million-letter row of kVectors gives as text, so
        // the two entry styles are held to one value.
        const unsigned char md5Expected[16] = {0x77, 0x07, 0xd6, 0xae, 0x4e, 0x02, 0x7c, 0x70,
                                               0xee, 0xa2, 0xa9, 0x35, 0xc2, 0x29, 0x6f, 0x21};
        EXPECT_EQ(std::memcmp(md5.digest, md5Expected, 16), 0);
        // This is an ASSERT because the hash words are the finished digest only after SHA1Result
        // has returned 1.
        ASSERT_EQ(SHA1Result(&sha), 1);
        // The context keeps the digest as five 32-bit words, not bytes, so they are compared as
        // numbers and the machine's byte order does not matter.
        const uint32_t shaExpected[5] = {0x34aa973c, 0xd4c4daa4, 0xf61eeb2b, 0xdbad2731, 0x6534016f};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(sha.hash[i], shaExpected[i]);
        // The length is counted in bits: 1000000 bytes times 8 is 8000000, which fits in the low
        // word.
        EXPECT_EQ(sha.lengthLow, 8000000u);
    }
}

TEST(Digest, Sha1ResultTwiceKeepsTheDigestAndLaterInputCorrupts)
{
    SHA1Context sha;
    SHA1Reset(&sha);
    SHA1Input(&sha, reinterpret_cast<const unsigned char*>("abc"), 3);
    ASSERT_EQ(SHA1Result(&sha), 1);
    const uint32_t first = sha.hash[0];
    EXPECT_EQ(first, 0xa9993e36u);
    // A second call must not pad and hash again. It reports success and leaves the words as they
    // were.
    EXPECT_EQ(SHA1Result(&sha), 1);
    EXPECT_EQ(sha.hash[0], first);
    SHA1Input(&sha, reinterpret_cast<const unsigned char*>(""), 0);  // nothing: a zero length
    EXPECT_EQ(sha.corrupted, 0);
    // One real byte after the digest is finished marks the context corrupted, and from then on
    // SHA1Result returns 0. The zero-length call above does not count as input.
    SHA1Input(&sha, reinterpret_cast<const unsigned char*>("d"), 1);
    EXPECT_EQ(sha.corrupted, 1);
    EXPECT_EQ(SHA1Result(&sha), 0);
}

// The two cases differ in kind of key as well as data: 20 raw bytes of 0x0b, then the four letters
// "Jefe". Both keys are shorter than SHA-1's 64-byte block.
TEST(Digest, HmacSha1Rfc2202)
{
    const std::vector<uint8_t> key1(20, 0x0b);
    uint8_t mac[20];
    HmacSHA1(key1.data(), key1.size(), "Hi There", 8, mac);
    std::string hex;
    // Two hex digits and the terminator. The zero padding in "%02x" matters: the first result
    // contains the byte 0x05, which would otherwise print as "5" and shift the rest of the text.
    char pair[3];
    for (uint8_t b : mac) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    EXPECT_EQ(hex, "b617318655057264e28bc0b6fb378c8ef146be00");
    const char* data = "what do ya want for nothing?";
    HmacSHA1("Jefe", 4, data, std::strlen(data), mac);
    // The loop below appends, so the first result has to be cleared out.
    hex.clear();
    for (uint8_t b : mac) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    EXPECT_EQ(hex, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

// Each pair goes through three routes: the string encoder, the vector decoder and the encoder that
// writes into a caller's buffer. The inputs of 0 to 6 letters cover every remainder modulo 3, and
// so no padding, one "=" and two.
TEST(Base64, Rfc4648VectorsBothWays)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(Base64Encode(plain, std::strlen(plain)), encoded);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Base64Decode(encoded, &bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), plain);
        // The longest encoded case is 8 characters plus a terminator, so 16 is enough.
        // EXPECT_STREQ relies on base64_encode writing that terminator.
        char out[16];
        base64_encode(plain, static_cast<unsigned>(std::strlen(plain)), out);
        EXPECT_STREQ(out, encoded);
    }
    // Every byte value survives a round trip.
    std::vector<uint8_t> all(256);
    // 256 bytes are 85 groups of three and one byte over, so this run also covers zero bytes and a
    // padded tail.
    for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    std::vector<uint8_t> back;
    ASSERT_TRUE(Base64Decode(Base64Encode(all.data(), all.size()).c_str(), &back));
    EXPECT_EQ(back, all);
    // Null text is a failure, unlike the empty text above, which decodes successfully to no bytes.
    EXPECT_FALSE(Base64Decode(nullptr, &back));
}

// Stopping early is not an error: the decoder still returns true and hands back the whole bytes it
// has so far. In the last row the space leaves "Zm", 12 bits, which hold one full byte, "f".
TEST(Base64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"Zm9v\nYmFy", "foo"},  // a line break ends the input
        {"Zg=Zm9v", "f"},       // two characters and one "=": one byte
        {"Zm9vY", "foo"},       // a single leftover character gives nothing
        {"Zm9vYmE", "fooba"},   // three leftover characters give two bytes
        {"Zm 9v", std::string("f", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Base64Decode(c.text, &bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
    }
}

TEST(Base64, CallerBufferDecodeWritesAtMostSizeMinusOneBytes)
{
    // "Zm9v" is three bytes; the last byte of the buffer is never data.
    const struct {
        // Size 5 leaves room after the three data bytes, so a terminator lands at index 3 and
        // index 4 stays untouched. Size 4 fits the data but writes no terminator, size 3 cuts the
        // data to "fo", and size 1 writes nothing.
        unsigned long size;
        const char* expected;  // the buffer afterwards, '#' = untouched
        size_t length;
    } cases[] = {
        {5, "foo\0#", 5},
        {4, "foo#", 4},
        {3, "fo#", 3},
        {1, "#", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        char out[8];
        std::memset(out, '#', sizeof out);
        base64_decode("Zm9v", c.size, out, true);
        // Both strings are built with an explicit length because the first expected text has a
        // zero byte inside, where a plain C string would end.
        EXPECT_EQ(std::string(out, c.length), std::string(c.expected, c.length));
    }
    char out[8];
    std::memset(out, '#', sizeof out);
    // With the last argument false no terminator is written even though there is room, so index 3
    // keeps its '#'.
    base64_decode("Zm9v", 8, out, false);
    EXPECT_EQ(std::string(out, 4), "foo#");
}

// The digest built-ins through the function table.
class DigestBuiltins : public ds_test::DsFixture {
protected:
    // InitQuixFunctions comes last, after the fixture's own setup and after
    // FINALIZE_Code_Function, because the tests look the built-ins up by name in the table it
    // fills.
    void SetUp() override
    {
        DsFixture::SetUp();
        FINALIZE_Code_Function();
        InitQuixFunctions();
    }
};

// Every built-in here takes one argument and answers with a string. That holds for a missing file
// too, which gives an empty string, not an undefined value. The utf8 and unicode digests of ""
// agree because neither hashes a terminator.
TEST_F(DigestBuiltins, EveryNameResolvesAndAnswersText)
{
    const struct {
        const char* name;
        const char* arg;
        const char* expected;
    } cases[] = {
        {"base64_encode", "", ""},
        {"base64_encode", "a", "YQ=="},
        {"base64_encode", "foobar", "Zm9vYmFy"},
        {"base64_decode", "Zm9vYmFy", "foobar"},
        {"base64_decode", "YQ==YWJj", "a"},      // ends at the first padding character
        {"base64_decode", "YWIAY2Q=", "ab"},     // a decoded zero byte ends the text
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_unicode", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},  // 61 00 62 00 63 00
        {"md5_string_unicode", "\xc3\xa9\xc3\xa8\xc3\xa0", "98c67f633b8ddbe7d338601ec2c5c6f0"},  // six bytes
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        {"sha1_string_unicode", "\xc3\xa9\xc3\xa8\xc3\xa0", "b27f086a06efec3c7f62def87db00c787b356044"},
        {"md5_file", "no such file.txt", ""},
        {"sha1_file", "no such file.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "(" + c.arg + ")");
        QXRValue result = Call(c.name, {QXRValue(c.arg)});
        // The kind is asserted before the text is read, so a result that is not a string stops the
        // test here.
        ASSERT_EQ(KIND_RValue(&result), VALUE_STRING);
        EXPECT_EQ(ds_test::TextOf(result), c.expected);
    }
    // A number argument is read as its text.
    EXPECT_EQ(Text("base64_encode", {QXRValue(5.0)}), "NQ==");
}

}  // namespace
