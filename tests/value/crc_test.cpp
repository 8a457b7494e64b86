// CRC-32 register of texts, against published check values and zlib.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "value/crc.h"

namespace {

// The register has no final inversion: the standard CRC-32 XOR 0xFFFFFFFF.
uint32_t Register(uint32_t standardCrc) { return standardCrc ^ 0xFFFFFFFFu; }

}  // namespace

TEST(CrcString, PublishedCheckValues)
{
    EXPECT_EQ(CalcCRC_string("123456789"), Register(0xCBF43926u));
    EXPECT_EQ(CalcCRC_string("The quick brown fox jumps over the lazy dog"), Register(0x414FA339u));
    EXPECT_EQ(CalcCRC_string("a"), Register(0xE8B7BE43u));
    EXPECT_EQ(CalcCRC_string(""), 0xFFFFFFFFu);
    EXPECT_EQ(CalcCRC_string(nullptr), 0xFFFFFFFFu);
}

TEST(CrcString, AgreesWithZlib)
{
    // zlib is on every build machine but not linked into the tests: load it.
    void* zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    if (zlib == nullptr) GTEST_SKIP() << "libz.so.1 not found";
    using Crc32 = unsigned long (*)(unsigned long, const unsigned char*, unsigned int);
    auto crc32 = reinterpret_cast<Crc32>(dlsym(zlib, "crc32"));
    ASSERT_NE(crc32, nullptr);

    std::string text;
    for (int i = 0; i < 600; ++i) {
        text += static_cast<char>(1 + (i * 37) % 255);  // every byte value but zero
        auto expected = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size())));
        ASSERT_EQ(CalcCRC_string(text.c_str()), Register(expected)) << "length " << text.size();
    }
    dlclose(zlib);
}
