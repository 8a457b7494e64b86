#pragma once
// What the tests' native library (tests/code/fixture_lib) answers: its file
// name beside the test executables, every signature of up to four real or
// text arguments it exports, and the value each gives for the arguments
// below. A real argument adds its value to the number and "r<value>," to
// the trace; a text adds 100 times its length and "s<text>,".
#include <string>
#include <vector>

#include "platform/files.h"
#include "value/make_value.h"
#include "real_value.h"

namespace ext_fixture {

inline std::string LibraryName() { return platform::FileNameOf(EXT_FIXTURE_PATH); }

// Argument i of a call: one of these, by the kind of its parameter.
constexpr double kReals[4] = {2.5, -3, 0.25, 1000};
inline const char* const kTexts[4] = {"x", "yz", "", "uvw"};
inline const char* const kRealTrace[4] = {"r2.5,", "r-3,", "r0.25,", "r1000,"};
inline const char* const kTextTrace[4] = {"sx,", "syz,", "s,", "suvw,"};
constexpr double kTextNumber[4] = {100, 200, 0, 300};

struct Signature {
    bool textResult;
    std::vector<bool> textArgs;

    // fx_<r|s>_<one letter an argument>, as the library exports it.
    std::string Symbol() const
    {
        std::string s = textResult ? "fx_s_" : "fx_r_";
        for (bool t : textArgs) s += t ? 's' : 'r';
        return s;
    }
    // The arguments above, as values (the caller releases them).
    std::vector<RValue> Arguments() const
    {
        std::vector<RValue> args;
        for (size_t i = 0; i < textArgs.size(); ++i)
            args.push_back(textArgs[i] ? MakeStringValue(kTexts[i]) : Real(kReals[i]));
        return args;
    }
    std::string Trace() const
    {
        std::string trace;
        for (size_t i = 0; i < textArgs.size(); ++i) trace += textArgs[i] ? kTextTrace[i] : kRealTrace[i];
        return trace;
    }
    double Number() const
    {
        double n = 0;
        for (size_t i = 0; i < textArgs.size(); ++i) n += textArgs[i] ? kTextNumber[i] : kReals[i];
        return n;
    }
};

// The 62 signatures: 0 to 4 arguments, each real or text, either result.
inline std::vector<Signature> MixedSignatures()
{
    std::vector<Signature> all;
    for (bool textResult : {false, true})
        for (int count = 0; count <= 4; ++count)
            for (int mask = 0; mask < (1 << count); ++mask) {
                Signature s{textResult, {}};
                for (int i = 0; i < count; ++i) s.textArgs.push_back(((mask >> i) & 1) != 0);
                all.push_back(s);
            }
    return all;
}

// fx_real<n>(1, 2, ... n) = 1*1 + 2*2 + ... + n*n.
inline double SumOfSquares(int n) { return n * (n + 1) * (2 * n + 1) / 6.0; }

}  // namespace ext_fixture
