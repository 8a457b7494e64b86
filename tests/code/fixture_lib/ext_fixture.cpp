// A small native library for the extension and native-call tests: functions
// of every callable signature (0 to 4 real or string arguments with a real
// or string result, 5 to 16 real arguments), an initialisation and a
// finalisation function that leave a trace in a log, and a callback
// registration entry that keeps the engine functions it is given.
// Built as a loadable module; it links nothing of the engine.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Answers native calls with values that show which arguments arrived, in what order and as which
// type. The fx_r_ and fx_s_ exports build a local trace and number by passing their arguments,
// left to right, through the Put overload that fits each declared type, then return the number or
// the trace. The fx_real exports weigh each argument by its position instead. What outlives a call
// sits in unlocked globals: the log of initialisation and finalisation calls, the last string
// result, and the engine pointers that fx_RegisterCallbacksHere must store before fx_report can
// post an event.
std::string g_log;
// One buffer serves each result made by StringResult, so a returned pointer holds its text only
// until the next such call. A caller that needs two results at once must copy the first before
// asking for the second.
std::string g_text;  // the text a string result points at; the library owns it

// Each argument leaves "r<number>" or "s<text>" in the trace, and adds to a
// number: a real its value, a string 100 times its length (a null text -1).
void Put(std::string& trace, double& number, double a)
{
    // Ample for the longest %g output: "r-1.23457e+308," is 15 characters and a NUL.
    char buffer[64];
    // %g drops trailing zeros and keeps six significant digits: 2.5 gives "r2.5,", 1000 gives
    // "r1000,", but 1234567 gives "r1.23457e+06,". The expected traces in ext_fixture_traces.h are
    // spelled to match, so a change of format here must be made there too.
    std::snprintf(buffer, sizeof(buffer), "r%g,", a);
    trace += buffer;
    // The sum keeps the full double, which the trace may round. In turn the sum hides the order: 2
    // then 3 and 3 then 2 both make 5, and only the trace tells them apart.
    number += a;
}

// Chosen by overload when the export declares a text parameter, so the types in each export's
// parameter list decide how an argument is recorded, not the letters in its name. The two must be
// kept in step by hand.
void Put(std::string& trace, double& number, const char* a)
{
    // The letter and the closing comma are written even for an empty text, which therefore leaves
    // "s," and still holds its place among the arguments.
    trace += 's';
    trace += a != nullptr ? a : "(null)";
    trace += ',';
    // strlen counts bytes, not characters: "uvw" adds 300, and a two-byte UTF-8 letter adds 200.
    // An empty text adds 0, so the -1 keeps null distinct from empty in the number as well.
    number += a != nullptr ? 100.0 * static_cast<double>(std::strlen(a)) : -1.0;
}

// Takes the same pair as StringResult and ignores the trace, so an fx_r_ export and its fx_s_ twin
// differ only in return type and last call.
double RealResult(const std::string&, double number) { return number; }
const char* StringResult(const std::string& trace, double)
{
    // The trace is a local of the calling export and dies when that export returns. The copy into
    // the global keeps the returned pointer valid after that.
    g_text = trace;
    return g_text.c_str();
}

}  // namespace

// extern "C" keeps the names unmangled, so a look-up of "fx_r_rr" by text finds the function. It
// also rules out overloading, which is why each signature needs a name of its own. The visibility
// attribute keeps the symbols exported even when the module is built with hidden visibility by
// default.
#define FX_EXPORT extern "C" __attribute__((visibility("default")))

// With no arguments nothing is added, so the answer is 0.
FX_EXPORT double fx_r_(void)
{
    std::string t;
    double n = 0;
    (void)n;
    return RealResult(t, n);
}

FX_EXPORT double fx_r_r(double a0)
{
    std::string t;
    double n = 0;
    Put(t, n, a0);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_s(const char* a0)
{
    std::string t;
    double n = 0;
    Put(t, n, a0);
    return RealResult(t, n);
}

// The extension tests bind this as ext_sum: 2 and 3 give 5, 1.5 and 2 give 3.5.
FX_EXPORT double fx_r_rr(double a0, double a1)
{
    std::string t;
    double n = 0;
    // Separate statements fix the order of the trace. As operands of one call the two could be
    // evaluated in either order.
    Put(t, n, a0); Put(t, n, a1);
    return RealResult(t, n);
}

// With the shared test arguments 2.5 and "yz" the number is 2.5 + 200 = 202.5.
FX_EXPORT double fx_r_rs(double a0, const char* a1)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1);
    return RealResult(t, n);
}

// Under the x86-64 System V convention a real and a pointer travel in different kinds of register,
// so this and fx_r_rs find their arguments in the same places. Elsewhere the order can matter, so
// both are exported.
FX_EXPORT double fx_r_sr(const char* a0, double a1)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_ss(const char* a0, const char* a1)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1);
    return RealResult(t, n);
}

// The shared arguments 2.5, -3 and 0.25 sum to -0.25; each is exact in binary, so the result can
// be compared for equality.
FX_EXPORT double fx_r_rrr(double a0, double a1, double a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_rrs(double a0, double a1, const char* a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_rsr(double a0, const char* a1, double a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_rss(double a0, const char* a1, const char* a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return RealResult(t, n);
}

// "x", -3 and 0.25 give 100 - 3 + 0.25 = 97.25.
FX_EXPORT double fx_r_srr(const char* a0, double a1, double a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_srs(const char* a0, double a1, const char* a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_ssr(const char* a0, const char* a1, double a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return RealResult(t, n);
}

// "x", "yz" and "" give 300, the same as fx_r_ss without the third text. A lost empty argument
// shows only in the trace of fx_s_sss.
FX_EXPORT double fx_r_sss(const char* a0, const char* a1, const char* a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_rrrr(double a0, double a1, double a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_rrrs(double a0, double a1, double a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_rrsr(double a0, double a1, const char* a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_rrss(double a0, double a1, const char* a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_rsrr(double a0, const char* a1, double a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_rsrs(double a0, const char* a1, double a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

// 2.5, "yz", "" and 1000 give 2.5 + 200 + 0 + 1000 = 1202.5.
FX_EXPORT double fx_r_rssr(double a0, const char* a1, const char* a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_rsss(double a0, const char* a1, const char* a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_srrr(const char* a0, double a1, double a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_srrs(const char* a0, double a1, double a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_srsr(const char* a0, double a1, const char* a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_srss(const char* a0, double a1, const char* a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_ssrr(const char* a0, const char* a1, double a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_ssrs(const char* a0, const char* a1, double a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

FX_EXPORT double fx_r_sssr(const char* a0, const char* a1, const char* a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

// "x", "yz", "" and "uvw" give 100 + 200 + 0 + 300 = 600.
FX_EXPORT double fx_r_ssss(const char* a0, const char* a1, const char* a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return RealResult(t, n);
}

// The result is a pointer to an empty text, not a null pointer; fx_null_text covers the null case.
FX_EXPORT const char* fx_s_(void)
{
    std::string t;
    double n = 0;
    (void)n;
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_r(double a0)
{
    std::string t;
    double n = 0;
    Put(t, n, a0);
    return StringResult(t, n);
}

// Bound as ext_echo in the extension tests: "hi" comes back as "shi,". The argument may even be an
// earlier result of this library, since the new trace is complete before the shared buffer is
// overwritten.
FX_EXPORT const char* fx_s_s(const char* a0)
{
    std::string t;
    double n = 0;
    Put(t, n, a0);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rr(double a0, double a1)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1);
    return StringResult(t, n);
}

// 2.5 and "yz" come back as "r2.5,syz,".
FX_EXPORT const char* fx_s_rs(double a0, const char* a1)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_sr(const char* a0, double a1)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_ss(const char* a0, const char* a1)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rrr(double a0, double a1, double a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rrs(double a0, double a1, const char* a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rsr(double a0, const char* a1, double a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rss(double a0, const char* a1, const char* a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return StringResult(t, n);
}

// "x", -3 and 0.25 come back as "sx,r-3,r0.25,".
FX_EXPORT const char* fx_s_srr(const char* a0, double a1, double a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_srs(const char* a0, double a1, const char* a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_ssr(const char* a0, const char* a1, double a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_sss(const char* a0, const char* a1, const char* a2)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rrrr(double a0, double a1, double a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rrrs(double a0, double a1, double a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rrsr(double a0, double a1, const char* a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rrss(double a0, double a1, const char* a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rsrr(double a0, const char* a1, double a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

// 2.5, "yz", 0.25 and "uvw" come back as "r2.5,syz,r0.25,suvw,".
FX_EXPORT const char* fx_s_rsrs(double a0, const char* a1, double a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rssr(double a0, const char* a1, const char* a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_rsss(double a0, const char* a1, const char* a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_srrr(const char* a0, double a1, double a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_srrs(const char* a0, double a1, double a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_srsr(const char* a0, double a1, const char* a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_srss(const char* a0, double a1, const char* a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_ssrr(const char* a0, const char* a1, double a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_ssrs(const char* a0, const char* a1, double a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

FX_EXPORT const char* fx_s_sssr(const char* a0, const char* a1, const char* a2, double a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

// The shared texts come back as "sx,syz,s,suvw,", where the bare "s," is the empty third one.
FX_EXPORT const char* fx_s_ssss(const char* a0, const char* a1, const char* a2, const char* a3)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3);
    return StringResult(t, n);
}

// Five to sixteen reals: the weighted sum, 1 x a0 + 2 x a1 + ...; the
// runner passes 16 doubles whatever the count, so these also show that the
// unused ones do not disturb the defined ones.
FX_EXPORT double fx_real5(double a0, double a1, double a2, double a3, double a4) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4; }
// The arguments 1 to 6 give 1 + 4 + 9 + 16 + 25 + 36 = 91, as SumOfSquares(6) does. The weights
// expose a swap that a plain sum would hide: exchanging the first two gives 90.
FX_EXPORT double fx_real6(double a0, double a1, double a2, double a3, double a4, double a5) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5; }
FX_EXPORT double fx_real7(double a0, double a1, double a2, double a3, double a4, double a5, double a6) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6; }
// Eight doubles are as many as x86-64 System V passes in registers. The arguments 1 to 8 give 204.
FX_EXPORT double fx_real8(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7; }
// The ninth double is the first to go on the stack under that convention, so this count tests a
// different path from fx_real8. The arguments 1 to 9 give 285.
FX_EXPORT double fx_real9(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8; }
FX_EXPORT double fx_real10(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9; }
FX_EXPORT double fx_real11(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10; }
FX_EXPORT double fx_real12(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 + 12 * a11; }
FX_EXPORT double fx_real13(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 + 12 * a11 + 13 * a12; }
FX_EXPORT double fx_real14(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 + 12 * a11 + 13 * a12 + 14 * a13; }
FX_EXPORT double fx_real15(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13, double a14) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 + 12 * a11 + 13 * a12 + 14 * a13 + 15 * a14; }
// The arguments 1 to 16 give 16 * 17 * 33 / 6 = 1496.
FX_EXPORT double fx_real16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13, double a14, double a15) { return 1 * a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 + 12 * a11 + 13 * a12 + 14 * a13 + 15 * a14 + 16 * a15; }
// The string twin of fx_real16, but with the trace in place of weights: 1 to 16 come back as
// "r1,r2," and so on up to "r16,".
FX_EXPORT const char* fx_text16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9, double a10, double a11, double a12, double a13, double a14, double a15)
{
    std::string t;
    double n = 0;
    Put(t, n, a0); Put(t, n, a1); Put(t, n, a2); Put(t, n, a3); Put(t, n, a4); Put(t, n, a5); Put(t, n, a6); Put(t, n, a7); Put(t, n, a8); Put(t, n, a9); Put(t, n, a10); Put(t, n, a11); Put(t, n, a12); Put(t, n, a13); Put(t, n, a14); Put(t, n, a15);
    return StringResult(t, n);
}

// Initialisation and finalisation leave their names in the log.
FX_EXPORT double fx_init() { g_log += "init;"; return 1; }
// Entries pile up in call order until fx_clear_log empties the log, so text from earlier starts
// may precede the current one. A check of the log's end holds either way.
FX_EXPORT double fx_final() { g_log += "final;"; return 1; }
FX_EXPORT double fx_init_other() { g_log += "init_other;"; return 1; }
// The separate names let the log show file order: a package with both pairs of functions leaves
// "init;init_other;" at its start and "final;final_other;" at its end.
FX_EXPORT double fx_final_other() { g_log += "final_other;"; return 1; }
// Takes an argument, so the runner does not call it at game start.
FX_EXPORT double fx_init_with_argument(double) { g_log += "init_with_argument;"; return 1; }
// Points straight into the log, so a later entry or a clear can change the text or make the
// pointer invalid. It leaves the shared result buffer alone and adds no entry itself.
FX_EXPORT const char* fx_log() { return g_log.c_str(); }
// Empties only the log; the registered pointers and their count stay.
FX_EXPORT double fx_clear_log() { g_log.clear(); return 0; }
// A string result of null reaches game code as the empty string.
FX_EXPORT const char* fx_null_text() { return nullptr; }

// The engine functions handed over by the callback registration.
using AsyncWithMap = void (*)(int map, int eventType);
using MakeMap = int (*)(int count, ...);
using MapAddReal = bool (*)(int map, char* key, double value);
using MapAddText = bool (*)(int map, char* key, char* value);
// Null until registration, which fx_report uses to tell whether it can run.
AsyncWithMap g_asyncWithMap = nullptr;
// Variadic, so the compiler does not convert the entries after the count: each must be passed with
// exactly the type the engine reads.
MakeMap g_makeMap = nullptr;
MapAddReal g_mapAddReal = nullptr;
MapAddText g_mapAddText = nullptr;
// Counts calls, not distinct sets of pointers, so a test can tell a single registration from a
// repeated one.
int g_registrations = 0;

// The four arrive as untyped pointers, so their order is the whole contract: post event, make map,
// add real, add text. The compiler cannot notice a swap, which would call an engine function with
// the wrong signature. A second call replaces the first set.
FX_EXPORT void fx_RegisterCallbacksHere(void* a, void* b, void* c, void* d)
{
    // Turning an object pointer into a function pointer is only conditionally supported in C++,
    // but POSIX systems rely on it for dlsym.
    g_asyncWithMap = reinterpret_cast<AsyncWithMap>(a);
    g_makeMap = reinterpret_cast<MakeMap>(b);
    g_mapAddReal = reinterpret_cast<MapAddReal>(c);
    g_mapAddText = reinterpret_cast<MapAddText>(d);
    ++g_registrations;
}
FX_EXPORT double fx_registrations() { return g_registrations; }
// Reports back through the registered functions: a map made with one entry,
// two more added, posted as an asynchronous event of type eventType.
FX_EXPORT double fx_report(double eventType)
{
    // Returns -1 when nothing has been registered. The two add functions are called below without
    // a test, so a registration has to supply all four.
    if (g_makeMap == nullptr || g_asyncWithMap == nullptr) return -1;
    // One entry is a key, a real and a text. The real must be written 0.0: a plain 0 would travel
    // as an int where a double is read.
    const int map = g_makeMap(1, "kind", 0.0, "fixture");
    // Local arrays, because the add functions take char* and a string literal does not convert to
    // that in C++. They last only until this function returns.
    char value[] = "value";
    char note[] = "note";
    char text[] = "from the fixture";
    g_mapAddReal(map, value, 7.5);
    g_mapAddText(map, note, text);
    // Posted last, once the map holds its three entries. The cast drops any fraction of the event
    // type, so 70.9 becomes 70.
    g_asyncWithMap(map, static_cast<int>(eventType));
    // The map is not released here; its id goes back so the caller can match it with the event.
    return map;
}
