/*
 * Checks the decimal digit writer against snprintf on the same values. Each signed case is
 * zero-padded to a minimum width and compared with snprintf's text. The unsigned writer is tried
 * at its largest value, and with zero padded to twenty digits.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "runtime/decimal_digits.h"

using namespace zuv;

namespace {

// Each case against printf's text of the same number and width: the forms
// that use the writer had those texts before it.
TEST(DecimalDigits, MatchesPrintf) {
    struct case_t {
        int64_t value;
        int32_t width;
    };
    const case_t cases[] = {
        {0, 1},
        {0, 2},
        {0, 5},
        {7, 1},
        {7, 2},
        {7, 4},
        {9, 2},
        {10, 2},
        {99, 2},
        {100, 2},
        {99, 4},
        {100, 4},
        {9999, 4},
        {12345, 4},
        {12345, 5},
        {1, 5},
        {99999, 5},
        {-1, 1},
        {-9, 2},
        {-10, 1},
        {-2147483648LL, 1},
        {2147483647, 1},
        {4294967295LL, 1},
        {99999999999999999LL, 1},
        {INT64_MAX, 1},
        {INT64_MIN, 1},
        {-5, 3},
    };
    for (const case_t& c : cases) {
        char expected[40];
        // printf's width counts the minus sign, while the writer's width counts digits only, so
        // negative values get one more. For example, -5 at width 3 asks for "%04" and gives
        // "-005".
        std::snprintf(expected, sizeof expected, "%0*" PRId64, c.value < 0 ? c.width + 1 : c.width,
                      c.value);
        char out[40];
        // write_signed returns the number of characters it wrote, and that count sets how much of
        // out is compared.
        int32_t n = decimal_digits::write_signed(out, c.value, c.width);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), expected)
            << "value " << c.value << " width " << c.width;
    }
}

TEST(DecimalDigits, UnsignedTop) {
    char out[24];
    int32_t n = decimal_digits::write(out, UINT64_MAX);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "18446744073709551615");
    // Zero with a width of 20 must give twenty zeros, so the padding is not capped by the number
    // of digits in the value.
    n = decimal_digits::write(out, 0, 20);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), std::string(20, '0'));
}

}  // namespace
