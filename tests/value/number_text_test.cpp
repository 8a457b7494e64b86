// Tests of g_dfmt. The tables come from
// tests/value/gen/gen_number_text.py, which takes the digits from Python
// (Gay's dtoa: repr for the shortest digits, '%.*e' for ndig digits) and
// applies the layout rule on its own.
#include "value/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Format(double v, int ndig = 0, size_t size = 256)
{
    std::vector<char> buffer(size + 1, '\x7F');
    char* end = g_dfmt(buffer.data(), &v, ndig, size);
    if (end == nullptr) return "<null>";
    EXPECT_EQ(*end, '\0');
    EXPECT_LT(static_cast<size_t>(end - buffer.data()), size);
    EXPECT_EQ(buffer[size], '\x7F') << "wrote past the buffer";
    const std::string text(buffer.data(), end);
    EXPECT_EQ(text.size(), std::strlen(buffer.data()));
    return text;
}

double FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

std::string Hex(uint64_t bits)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(bits));
    return text;
}

std::ifstream Open(const char* name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name);
    EXPECT_TRUE(in.is_open()) << "cannot open " << name;
    return in;
}

TEST(NumberTextTable, ShortestDigitsMatchReference)
{
    std::ifstream in = Open("number_text.txt");
    std::string line;
    int count = 0, failures = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string hex, expected;
        fields >> hex >> expected;
        const uint64_t bits = std::stoull(hex, nullptr, 16);
        const std::string got = Format(FromBits(bits));
        if (got != expected && ++failures <= 20) {
            ADD_FAILURE() << hex << ": expected " << expected << ", got " << got;
        }
        ++count;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GE(count, 10000);
}

TEST(NumberTextTable, SignificantDigitsMatchReference)
{
    std::ifstream in = Open("number_text_ndig.txt");
    std::string line;
    int count = 0, failures = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string hex, expected;
        int ndig = 0;
        fields >> hex >> ndig >> expected;
        const uint64_t bits = std::stoull(hex, nullptr, 16);
        const std::string got = Format(FromBits(bits), ndig);
        if (got != expected && ++failures <= 20) {
            ADD_FAILURE() << hex << " ndig " << ndig << ": expected " << expected << ", got " << got;
        }
        ++count;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GE(count, 1000);
}

struct Example {
    double value;
    const char* text;
};

class NumberTextExamples : public ::testing::TestWithParam<Example> {};

TEST_P(NumberTextExamples, WritesText)
{
    EXPECT_EQ(Format(GetParam().value), GetParam().text) << Hex(std::bit_cast<uint64_t>(GetParam().value));
}

// Worked examples and the layout boundaries.
INSTANTIATE_TEST_SUITE_P(NumberTextSection, NumberTextExamples, ::testing::Values(
    Example{0.5, "0.5"},
    Example{1.5, "1.5"},
    Example{100.0, "100"},
    Example{123.456, "123.456"},
    Example{0.000001, "0.000001"},        // e = -5: fraction form
    Example{0.0000001, "1e-7"},           // e = -6: exponential form
    Example{1.5e-7, "1.5e-7"},
    Example{0.0000015, "0.0000015"},
    Example{1e20, "100000000000000000000"},  // k = 1, e = 21: fixed
    Example{1e21, "1e+21"},                  // e = 22 > k + 20
    Example{1.5e21, "1500000000000000000000"},  // k = 2, e = 22: fixed
    Example{1.5e22, "1.5e+22"},
    Example{1e300, "1e+300"},
    Example{1.23e22, "12300000000000000000000"},  // k = 3, e = 23
    Example{1.23e23, "1.23e+23"},
    Example{0.1, "0.1"},
    Example{1.0 / 3.0, "0.3333333333333333"},
    Example{-2.5, "-2.5"},
    Example{-0.0, "-0"},
    Example{0.0, "0"},
    Example{1.0, "1"},
    Example{-1.0, "-1"},
    Example{12.0, "12"},
    Example{1234.5678, "1234.5678"},
    Example{0.30000000000000004, "0.30000000000000004"},
    Example{5e-324, "5e-324"},
    Example{2.2250738585072014e-308, "2.2250738585072014e-308"},
    Example{1.7976931348623157e308, "1.7976931348623157e+308"},
    Example{-1e-7, "-1e-7"},
    Example{9007199254740993.0, "9007199254740992"},
    Example{std::numeric_limits<double>::infinity(), "Infinity"},
    Example{-std::numeric_limits<double>::infinity(), "-Infinity"},
    Example{std::numeric_limits<double>::quiet_NaN(), "NaN"},
    Example{-std::numeric_limits<double>::quiet_NaN(), "NaN"},
    Example{std::numeric_limits<double>::signaling_NaN(), "NaN"}));

TEST(NumberText, ReturnsPositionOfTerminator)
{
    char buffer[256];
    double v = 123.456;
    char* end = g_dfmt(buffer, &v, 0, sizeof buffer);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end, buffer + 7);
    EXPECT_STREQ(buffer, "123.456");
}

TEST(NumberText, SmallBuffersGiveNull)
{
    // A buffer of 5 bytes for ndig 0 returns null (size < ndig + 10).
    EXPECT_EQ(Format(1.0, 0, 5), "<null>");
    EXPECT_EQ(Format(1.0, 0, 9), "<null>");
    EXPECT_EQ(Format(0.0, 0, 9), "<null>");
    EXPECT_EQ(Format(1.0, 0, 10), "1");
    EXPECT_EQ(Format(-0.0, 0, 10), "-0");
    // ndig counts: 5 digits need 15 bytes.
    EXPECT_EQ(Format(1.0, 5, 14), "<null>");
    EXPECT_EQ(Format(1.0, 5, 15), "1");
    // A negative ndig counts as 0.
    EXPECT_EQ(Format(1.0, -3, 9), "<null>");
    EXPECT_EQ(Format(0.25, -3, 10), "0.25");
    // The infinities just fit in 10 bytes.
    EXPECT_EQ(Format(-std::numeric_limits<double>::infinity(), 0, 10), "-Infinity");
    EXPECT_EQ(Format(std::numeric_limits<double>::quiet_NaN(), 0, 10), "NaN");
}

TEST(NumberText, DigitCountAgainstBufferSize)
{
    // k = 16 digits: size must be at least k + 6 = 22, even though the text
    // itself would fit in less.
    EXPECT_EQ(Format(1.0 / 3.0, 0, 21), "<null>");
    EXPECT_EQ(Format(1.0 / 3.0, 0, 22), "0.3333333333333333");
    // k = 17.
    EXPECT_EQ(Format(0.30000000000000004, 0, 22), "<null>");
    EXPECT_EQ(Format(0.30000000000000004, 0, 23), "0.30000000000000004");
}

TEST(NumberText, LayoutsThatDoNotFitGiveNull)
{
    // Fraction form: "0.000001" needs 9 bytes with its zero, but the minimum
    // size is 10; "-0.0000012345" needs 14 bytes (k = 5, k + 6 = 11).
    EXPECT_EQ(Format(-0.0000012345, 0, 13), "<null>");
    EXPECT_EQ(Format(-0.0000012345, 0, 14), "-0.0000012345");
    // Fixed form with trailing zeros: 1e20 needs 22 bytes.
    EXPECT_EQ(Format(1e20, 0, 21), "<null>");
    EXPECT_EQ(Format(1e20, 0, 22), "100000000000000000000");
    EXPECT_EQ(Format(-1e20, 0, 22), "<null>");
    EXPECT_EQ(Format(-1e20, 0, 23), "-100000000000000000000");
    // Exponential form: "-1.5e-300" needs 10 bytes.
    EXPECT_EQ(Format(-1.5e-300, 0, 10), "-1.5e-300");
}

TEST(NumberText, SignificantDigits)
{
    EXPECT_EQ(Format(1.0 / 3.0, 3), "0.333");
    EXPECT_EQ(Format(2.0 / 3.0, 3), "0.667");
    EXPECT_EQ(Format(123456.0, 2), "120000");
    EXPECT_EQ(Format(0.1, 17), "0.10000000000000001");
    EXPECT_EQ(Format(0.1, 20), "0.10000000000000000555");
    EXPECT_EQ(Format(1.0, 10), "1");             // trailing zeros dropped
    EXPECT_EQ(Format(2.5, 1), "2");              // exact tie: round half even
    EXPECT_EQ(Format(3.5, 1), "4");
    EXPECT_EQ(Format(0.125, 2), "0.12");
    EXPECT_EQ(Format(9.5, 1), "10");             // rounds up to 0.1 x 10^2
    EXPECT_EQ(Format(-1e21, 5), "-1e+21");
    EXPECT_EQ(Format(1.5e-7, 1), "1e-7");           // the double is 1.4999999999999999e-7
    EXPECT_EQ(Format(2.5e-7, 1), "2e-7");
    EXPECT_EQ(Format(5e-324, 30), "4.94065645841246544176568792868e-324");
    EXPECT_EQ(Format(std::numeric_limits<double>::infinity(), 3), "Infinity");
    EXPECT_EQ(Format(-0.0, 3), "-0");
}

}  // namespace
