#pragma once
// Number-to-text conversion: g_dfmt writes the text of a
// double for the object runtime's number-to-string conversion.
#include <cstddef>

// Writes the text of *value into buffer (size bytes) and returns the
// position of its terminating zero, or null when it does not fit.
// ndig <= 0: the shortest digits that read back as the same double;
// ndig > 0: ndig significant digits, correctly rounded (trailing zeros
// dropped). Layout, with the value 0.d1...dk x 10^e:
//   e < -5 or e > k + 20   exponential: d1[.d2...dk]e(+|-)exp
//   -5 <= e <= 0           fraction:    0.<-e zeros>d1...dk
//   0 < e <= k + 20        fixed:       digits with the point after the
//                                       e-th, or e - k zeros after them
// NaN gives "NaN", the infinities "Infinity"/"-Infinity", zero "0"/"-0".
char* g_dfmt(char* buffer, double* value, int ndig, size_t size);
