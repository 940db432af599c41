// The short math names: each hands its frame, whose first cells are the
// worker's arguments, to the native its body calls, with /radians on where
// the native takes it; and the steps of mod and modulo on small integers.
#include <cstdint>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/float.h"
#include "datatypes/integer.h"
#include "datatypes/none.h"
#include "helpers/helpers.h"
#include "interpreter/plans/plans.h"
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
    const cell_t* a = stack::arguments;
    const cell_t* b = a + 1;
    int32_t r;
    if (type_of(a) != TYPE_integer || type_of(b) != TYPE_integer ||
        !small_modulo(integer::get(a), integer::get(b), &r, false))
        return run_body();
    integer::make_at(stack::arguments, r);
    stack::keep();
}

bool small_modulo(int32_t a, int32_t b, int32_t* r, bool quiet) {
    constexpr int32_t SMALL = int32_t{1} << 29;
    if (b == 0 || a <= -SMALL || a >= SMALL || b <= -SMALL || b >= SMALL ||
        !body_words_hold(body_words::modulo))
        return false;
    b = b < 0 ? -b : b;
    int32_t m = a % b;
    *r = m < 0 ? m + b : m;
    if (quiet) interpreter::plan::count(interpreter::plan::C_QUIET_MODULO);
    return true;
}

namespace {

// The body's sum of values (a block or paren, from its position) to out:
// from the first value's zero, over integers whose sums stay in range, or
// over floats and integers led by a float. False, with out untouched, for
// any other values (and an overflow the body would raise): the body's.
bool sum_into(const cell_t* values, cell_t* out) {
    uint8_t kind = type_of(values);
    if (kind != TYPE_block && kind != TYPE_paren) return false;
    cell_t* series = const_cast<cell_t*>(values);
    int32_t n = block::rs_length_q(series);
    const cell_t* v = n > 0 ? block::rs_head(series) : nullptr;
    if (n > 0 && type_of(v) == TYPE_float_) {
        double total = 0.0;
        for (int32_t i = 0; i < n; i++) {
            if (type_of(v + i) == TYPE_float_) total += float_::get(v + i);
            else if (type_of(v + i) == TYPE_integer) total += integer::get(v + i);
            else return false;
        }
        float_::make_at(out, total);
        return true;
    }
    int64_t total = 0;
    for (int32_t i = 0; i < n; i++) {
        if (type_of(v + i) != TYPE_integer) return false;
        total += integer::get(v + i);
        if (total < INT32_MIN || total > INT32_MAX) return false;
    }
    integer::make_at(out, static_cast<int32_t>(total));
    return true;
}

}  // namespace

void sum() {
    if (!body_words_hold(body_words::sum) || !sum_into(stack::arguments, stack::arguments))
        return run_body();
    stack::keep();
}

// block: none when empty, else the sum's entry's total divided by the count
// with divide's own action (an integer total not a multiple gives a float).
void average() {
    cell_t* block = stack::arguments;
    if (!body_words_hold(body_words::average) ||
        (type_of(block) != TYPE_block && type_of(block) != TYPE_paren))
        return run_body();
    int32_t n = block::rs_length_q(block);
    cell_t total;
    if (n > 0 && !sum_into(block, &total)) return run_body();
    if (n == 0) {
        none::make_at(stack::arguments);
        stack::keep();
        return;
    }
    stack::top_slot = stack::arguments;
    *stack::push_slot() = total;
    integer::make_at(stack::push_slot(), n);
    actions::divide();
    stack::keep();
}

}  // namespace zuv::helpers
