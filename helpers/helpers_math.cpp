// The short math names: each hands its frame, whose first cells are the
// worker's arguments, to the native its body calls, with /radians on where
// the native takes it; and the steps of mod and modulo on small integers.
#include <cstdint>

#include "datatypes/integer.h"
#include "helpers/helpers.h"
#include "natives/natives.h"
#include "runtime/stack.h"

namespace zuv::helpers {

namespace {

// The refinement positions of a call with /radians (an argument-less
// refinement: any position but -1 says it is used).
constexpr int32_t RADIANS[] = {0};
constexpr int32_t NONE[] = {-1};

}  // namespace

void cos() { natives::cosine(0, RADIANS); }
void sin() { natives::sine(0, RADIANS); }
void tan() { natives::tangent(0, RADIANS); }
void acos() { natives::arccosine(0, RADIANS); }
void asin() { natives::arcsine(0, RADIANS); }
void atan() { natives::arctangent(0, RADIANS); }
void atan2() { natives::arctangent2(0, RADIANS); }
void sqrt() { natives::square_root(0, NONE); }

// a b: the body's steps on two integers small enough that none of its sums,
// nor absolute, can overflow, while the words it calls are the library's;
// any other pair (and a zero divisor) is the body's.
void mod() {
    constexpr int64_t SMALL = int64_t{1} << 29;
    const cell_t* a = stack::arguments;
    const cell_t* b = a + 1;
    if (type_of(a) != TYPE_integer || type_of(b) != TYPE_integer ||
        !body_words_hold(body_words::mod))
        return run_body();
    int64_t x = integer::get(a), y = integer::get(b);
    if (y == 0 || x <= -SMALL || x >= SMALL || y <= -SMALL || y >= SMALL) return run_body();
    int64_t r = x % y;  // the remainder takes the dividend's sign, as % does
    if (r < 0) r += y;
    x = x < 0 ? -x : x;
    if (x + r == x + y && r + r - y > 0) r -= y;
    integer::make_at(stack::arguments, static_cast<int32_t>(r));
    stack::keep();
}

// a b: modulo's body on two small integers is mod's remainder by b's
// magnitude (its zero tests hold only where that remainder is 0 already),
// while the words of both bodies are the library's; the `//` operator is
// this function, so every `i // n` in a loop comes here.
void modulo() {
    constexpr int64_t SMALL = int64_t{1} << 29;
    const cell_t* a = stack::arguments;
    const cell_t* b = a + 1;
    if (type_of(a) != TYPE_integer || type_of(b) != TYPE_integer ||
        !body_words_hold(body_words::modulo) || !body_words_hold(body_words::mod))
        return run_body();
    int64_t x = integer::get(a), y = integer::get(b);
    if (y == 0 || x <= -SMALL || x >= SMALL || y <= -SMALL || y >= SMALL) return run_body();
    y = y < 0 ? -y : y;
    int64_t r = x % y;
    if (r < 0) r += y;
    integer::make_at(stack::arguments, static_cast<int32_t>(r));
    stack::keep();
}

}  // namespace zuv::helpers
