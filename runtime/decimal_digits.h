// Decimal digits of an unsigned number written by hand.
//
// The text forms of money, dates, times, pairs and tuples are made for every
// print, rejoin and form of such a value; snprintf's parse of its format
// string, its stream set-up and its locale checks cost several times the
// digits' own work there. The one rule: out has room for width digits and
// for every digit of v (20 at most).
#pragma once

#include <cstdint>

namespace zuv::decimal_digits {

// The digits of v at out, zeros in front up to width of them; their count.
// No terminating NUL is written.
inline int32_t write(char* out, uint64_t v, int32_t width = 1) {
    char reversed[20];
    int32_t n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    int32_t zeros = width > n ? width - n : 0;
    for (int32_t i = 0; i < zeros; i++) out[i] = '0';
    for (int32_t i = 0; i < n; i++) out[zeros + i] = reversed[n - 1 - i];
    return zeros + n;
}

// A signed value: a minus sign, then its magnitude's digits.
inline int32_t write_signed(char* out, int64_t v, int32_t width = 1) {
    if (v >= 0) return write(out, static_cast<uint64_t>(v), width);
    out[0] = '-';
    return 1 + write(out + 1, 0 - static_cast<uint64_t>(v), width);
}

}  // namespace zuv::decimal_digits
