#include "value/number_text.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// Appends to a buffer of fixed size; remembers when something did not fit.
class BoundedWriter {
public:
    BoundedWriter(char* buffer, size_t size) : m_pos(buffer), m_end(buffer + size) {}

    void Put(char c)
    {
        if (m_pos < m_end) *m_pos++ = c;
        else m_overflow = true;
    }
    void Put(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i) Put(text[i]);
    }
    void Repeat(char c, int count)
    {
        for (int i = 0; i < count; ++i) Put(c);
    }
    // Writes the terminating zero and returns its position, or null when
    // any of the text (or the zero) did not fit.
    char* Finish()
    {
        if (m_overflow || m_pos >= m_end) return nullptr;
        *m_pos = '\0';
        return m_pos;
    }

private:
    char* m_pos;
    char* m_end;
    bool m_overflow = false;
};

// The digits of a finite non-zero |value| as d1...dk (no leading or
// trailing zeros) and e with value = 0.d1...dk x 10^e. ndig <= 0 gives the
// shortest round-trip digits, ndig > 0 that many digits correctly rounded.
// Returns k.
int Digits(double magnitude, int ndig, char* digits, int* e)
{
    // Scientific form "d[.ddd]e(+|-)xx": at most 1 + 1 + 767 + 5 characters
    // for 767 digits of precision; shortest needs far less.
    char text[800];
    std::to_chars_result r;
    if (ndig <= 0) {
        r = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    } else {
        const int precision = ndig - 1 > 766 ? 766 : ndig - 1;
        r = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                          precision);
    }
    const char* end = r.ptr;
    const char* p = text;
    int k = 0;
    while (p < end && *p != 'e') {
        if (*p != '.') digits[k++] = *p;
        ++p;
    }
    int exponent = 0;
    if (p < end) {
        ++p;  // 'e'
        std::from_chars(*p == '+' ? p + 1 : p, end, exponent);
    }
    // One digit before the point in scientific form, so 0.d1... has e + 1.
    *e = exponent + 1;
    while (k > 1 && digits[k - 1] == '0') --k;
    digits[k] = '\0';
    return k;
}

}  // namespace

char* g_dfmt(char* buffer, double* value, int ndig, size_t size)
{
    if (ndig < 0) ndig = 0;
    if (size < static_cast<size_t>(ndig) + 10) return nullptr;

    const double v = *value;
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const bool negative = (bits >> 63) != 0;
    BoundedWriter out(buffer, size);

    if (((bits >> 52) & 0x7FF) == 0x7FF) {
        if (size <= 9) return nullptr;
        if ((bits & 0x000FFFFFFFFFFFFFull) != 0) {
            out.Put("NaN", 3);
        } else {
            if (negative) out.Put('-');
            out.Put("Infinity", 8);
        }
        return out.Finish();
    }

    if ((bits & 0x7FFFFFFFFFFFFFFFull) == 0) {
        if (negative) out.Put('-');
        out.Put('0');
        return out.Finish();
    }

    char digits[800];
    int e = 0;
    const int k = Digits(negative ? -v : v, ndig, digits, &e);

    if (size < static_cast<size_t>(k) + 6) return nullptr;
    if (negative) out.Put('-');

    if (e < -5 || e > k + 20) {
        // Exponential form.
        out.Put(digits[0]);
        if (k > 1) {
            out.Put('.');
            out.Put(digits + 1, static_cast<size_t>(k - 1));
        }
        out.Put('e');
        int shown;
        if (e <= 0) {
            out.Put('-');
            shown = 1 - e;
        } else {
            out.Put('+');
            shown = e - 1;
        }
        char exponent[16];
        const auto r = std::to_chars(exponent, exponent + sizeof exponent, shown);
        out.Put(exponent, static_cast<size_t>(r.ptr - exponent));
    } else if (e <= 0) {
        // Fraction form.
        out.Put('0');
        out.Put('.');
        out.Repeat('0', -e);
        out.Put(digits, static_cast<size_t>(k));
    } else {
        // Fixed form.
        if (e < k) {
            out.Put(digits, static_cast<size_t>(e));
            out.Put('.');
            out.Put(digits + e, static_cast<size_t>(k - e));
        } else {
            out.Put(digits, static_cast<size_t>(k));
            out.Repeat('0', e - k);
        }
    }
    return out.Finish();
}
