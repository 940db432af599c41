/*
 * Holds the pair! datatype: two 32-bit integer coordinates, x in data2 and y in data3, as the path
 * writes show. The arithmetic actions take their operands from stack::arguments and write the
 * result there. do_math keeps integer results and hands the work to point2d when a coordinate
 * leaves the integer range, a quotient is inexact, a float scales the pair, or the other operand
 * is a point. math_quiet, set_part_quiet and path_value are non-raising forms of the same work: on
 * any case they do not cover, they return false so the caller can take the full action. init
 * registers every action, with make serving as to too.
 */
#include "datatypes/pair.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "datatypes/block.h"
#include "datatypes/datatype.h"
#include "datatypes/float.h"
#include "datatypes/integer.h"
#include "datatypes/point2d.h"
#include "datatypes/registry.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/word.h"
#include "runtime/alloc.h"
#include "runtime/decimal_digits.h"
#include "runtime/fire.h"
#include "runtime/random.h"
#include "runtime/stack.h"
#include "runtime/words.h"

namespace zuv::pair {

namespace {

bool number_q(const cell_t* c) { return type_of(c) == TYPE_integer || type_of(c) == TYPE_float_; }

// Scans "<int>x<int>" (either letter case, optional signs); false when the
// text is not a pair.
bool scan_pair_text(cell_t* text, int32_t* x, int32_t* y) {
    char buf[64];
    // The digits are read into a 64-byte buffer; text that does not fit there fails the scan.
    if (integer::read_ascii(text, buf, sizeof buf) < 0) return false;
    char* end = nullptr;
    long a = std::strtol(buf, &end, 10);
    if (end == buf || (*end != 'x' && *end != 'X')) return false;
    char* second = end + 1;
    // strtol would skip leading blanks and accept a '+', so these are refused right after the x.
    // "10x-5" gives 10 and -5, while "10x+5" and "10x 5" are not pairs.
    if (*second == ' ' || *second == '+' || *second == '\0') return false;
    long b = std::strtol(second, &end, 10);
    if (end == second || *end != '\0') return false;
    // A long wider than 32 bits can hold a value no coordinate can, such as 3000000000x1.
    if (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX) return false;
    *x = static_cast<int32_t>(a);
    *y = static_cast<int32_t>(b);
    return true;
}

int32_t coordinate_of(const cell_t* c) {
    // An integer is taken as it is; a float goes through the range check and is truncated.
    return type_of(c) == TYPE_integer ? integer::get(c) : coordinate_from_float(float_::get(c), c);
}

// Writes into stack::arguments, the slot an action's result is read from.
cell_t* result_pair(int32_t x, int32_t y) { return make_at(stack::arguments, x, y); }

}  // namespace

cell_t* make_in(cell_t* block, int32_t x, int32_t y) {
    return make_at(alloc::alloc_tail_value(block), x, y);
}

cell_t* push(int32_t x, int32_t y) { return make_at(stack::push_slot(), x, y); }

void to_point2d(cell_t* cell) {
    // The integers become floats in the same cell, so a caller that still needs the pair must
    // convert a copy.
    float x = static_cast<float>(get_x(cell)), y = static_cast<float>(get_y(cell));
    point2d::make_at(cell, x, y);
}

int32_t coordinate_from_float(double d, const cell_t* value) {
    // A double outside the range converts with undefined behaviour: refuse it.
    if (!std::isfinite(d) || d >= 2147483648.0 || d <= -2147483649.0) fire(err::invalid_arg, value);
    // Conversion truncates toward zero: 2147483647.9 gives 2147483647 and -2.7 gives -2. The
    // bounds let through every double whose truncation fits in 32 bits.
    return static_cast<int32_t>(d);
}

int32_t word_axis(const cell_t* word) {
    // The x and y words are matched after symbol::resolve on both sides. Any other word gives 0,
    // which callers treat as a bad index.
    int32_t sym = symbol::resolve(word::symbol_of(word));
    if (sym == symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::x)))) return 1;
    if (sym == symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::y)))) return 2;
    return 0;
}

int32_t path_index(const cell_t* word, const cell_t* path) {
    int32_t index = word_axis(word);
    // In a path, a word other than x or y raises invalid-path.
    if (index == 0) fire(err::invalid_path, path, word);
    return index;
}

// --- arithmetic --------------------------------------------------------------------

namespace {

// Redoes the operation in floats: the pair (and a pair operand) become points.
void promote(int32_t code) {
    // An integer second operand stays as it is, for point2d::do_math to take.
    cell_t* value2 = stack::arguments + 1;
    to_point2d(stack::arguments);
    if (type_of(value2) == TYPE_pair) to_point2d(value2);
    point2d::do_math(code);
}

}  // namespace

void do_math(int32_t code) {
    cell_t* value1 = stack::arguments;
    cell_t* value2 = value1 + 1;
    int32_t x2, y2;
    switch (type_of(value2)) {
    case TYPE_integer: x2 = y2 = integer::get(value2); break;
    case TYPE_float_:
    case TYPE_percent: {
        double f = float_::get(value2);
        // Scaling by a float is done in doubles and always yields a point. Multiplying by infinity
        // and any NaN are refused, while dividing by infinity still runs.
        if (code == math_op::MULTIPLY || code == math_op::DIVIDE) {
            if (std::isnan(f) || (code == math_op::MULTIPLY && std::isinf(f)))
                fire(err::invalid_arg, value2);
            double x = get_x(value1), y = get_y(value1);
            double rx = code == math_op::MULTIPLY ? x * f : x / f;
            double ry = code == math_op::MULTIPLY ? y * f : y / f;
            point2d::make_at(value1, static_cast<float>(rx), static_cast<float>(ry));
            return;
        }
        // For other operations the float is truncated to one integer used on both axes, so 3x4 +
        // 1.9 gives 4x5.
        x2 = y2 = coordinate_from_float(f, value2);
        break;
    }
    case TYPE_pair:
        x2 = get_x(value2);
        y2 = get_y(value2);
        break;
    case TYPE_point2d:
        to_point2d(value1);
        point2d::do_math(code);
        return;
    default: integer::fire_invalid_type(value2);
    }
    cell_t rx{TYPE_integer, 0, 0, 0}, ry{TYPE_integer, 0, 0, 0};
    // Each axis is computed as an integer operation in its own cell. A result that does not stay
    // integer! (an overflow, or 7 / 2 on the x of 7x4 / 2) makes promote redo the whole operation
    // in points, starting from the untouched operands.
    integer::do_math_op(get_x(value1), x2, code, &rx);
    integer::do_math_op(get_y(value1), y2, code, &ry);
    if (type_of(&rx) != TYPE_integer || type_of(&ry) != TYPE_integer) {
        promote(code);
        return;
    }
    result_pair(integer::get(&rx), integer::get(&ry));
}

bool math_quiet(int32_t code, cell_t* left, const cell_t* right) {
    const cell_t* p = left;
    const cell_t* other = right;
    // An integer on the left is accepted only for add and multiply, whose results do not depend on
    // operand order. For those, the operands are swapped so that p is always the pair: 2 * 3x4 is
    // computed as 3x4 * 2 and gives 6x8.
    if (type_of(left) != TYPE_pair) {
        // The integer's action takes a sum or product with the pair on the
        // left, and negates or refuses for the rest.
        if (type_of(left) != TYPE_integer || (code != math_op::ADD && code != math_op::MULTIPLY))
            return false;
        p = right;
        other = left;
    }
    // Codes numbered after REMAINDER are left to the full action.
    if (code > math_op::REMAINDER) return false;
    int32_t x1 = get_x(p), y1 = get_y(p), x2, y2;
    switch (type_of(other)) {
    case TYPE_integer: x2 = y2 = integer::get(other); break;
    case TYPE_pair:
        x2 = get_x(other);
        y2 = get_y(other);
        break;
    default: return false;
    }
    // Where a coordinate's quotient raises.
    if ((code == math_op::DIVIDE || code == math_op::REMAINDER) &&
        (x2 == 0 || y2 == 0 || (x1 == INT32_MIN && x2 == -1) || (y1 == INT32_MIN && y2 == -1)))
        return false;
    cell_t rx{TYPE_integer, 0, 0, 0}, ry{TYPE_integer, 0, 0, 0};
    integer::do_math_op(x1, x2, code, &rx);
    integer::do_math_op(y1, y2, code, &ry);
    // A coordinate past 32 bits or an inexact quotient makes a point.
    if (type_of(&rx) != TYPE_integer || type_of(&ry) != TYPE_integer) return false;
    // The result overwrites left, whichever operand was the pair.
    make_at(left, integer::get(&rx), integer::get(&ry));
    return true;
}

void add() { do_math(math_op::ADD); }
void subtract() { do_math(math_op::SUBTRACT); }
void multiply() { do_math(math_op::MULTIPLY); }
void divide() { do_math(math_op::DIVIDE); }
void remainder() { do_math(math_op::REMAINDER); }
void and_t() { do_math(math_op::AND); }
void or_t() { do_math(math_op::OR); }
void xor_t() { do_math(math_op::XOR); }

void absolute() {
    cell_t* v = stack::arguments;
    result_pair(integer::abs(get_x(v)), integer::abs(get_y(v)));
}

cell_t* negate(cell_t* value) {
    int32_t x = get_x(value), y = get_y(value);
    // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow.
    if (x == INT32_MIN || y == INT32_MIN) fire(err::overflow);
    return make_at(value, -x, -y);
}

cell_t* round(cell_t* value, cell_t* scale, round_options_t how) {
    // A money! scale raises not-related before any work is done.
    if (scale && type_of(scale) == TYPE_money) integer::fire_not_related(TYPE_money);
    cell_t sx{}, sy{};
    cell_t* px = scale;
    cell_t* py = scale;
    // A pair scale rounds each axis by its own coordinate: 7x12 with 5x10 rounds 7 against 5 and
    // 12 against 10. An integer or float scale is used for both axes.
    if (scale && type_of(scale) == TYPE_pair) {
        integer::make_at(&sx, get_x(scale));
        integer::make_at(&sy, get_y(scale));
        px = &sx;
        py = &sy;
    }
    int32_t coords[2] = {get_x(value), get_y(value)};
    cell_t* scales[2] = {px, py};
    for (int i = 0; i < 2; i++) {
        cell_t c{TYPE_integer, 0, static_cast<uint32_t>(coords[i]), 0};
        integer::round(&c, scales[i], how);
        // A rounding that yields a float, for instance with a float scale, is truncated back to a
        // coordinate and raises when it leaves the 32-bit range.
        coords[i] = type_of(&c) == TYPE_integer ? integer::get(&c)
                                                : coordinate_from_float(float_::get(&c), &c);
    }
    return make_at(value, coords[0], coords[1]);
}

// --- make, random, text --------------------------------------------------------------

cell_t* make(cell_t*, cell_t* spec, int32_t type) {
    int32_t x = 0, y = 0;
    switch (type_of(spec)) {
    case TYPE_block:
    case TYPE_paren: {
        cell_t b = *spec;
        // A block or paren needs at least two cells from its head, and both must be numbers; any
        // cells after those two are ignored.
        if (block::rs_length_q(&b) < 2) fire(err::malconstruct, spec);
        cell_t* h = block::rs_head(&b);
        if (!number_q(h) || !number_q(h + 1)) fire(err::malconstruct, spec);
        cell_t a = h[0], c = h[1];
        x = coordinate_of(&a);
        y = coordinate_of(&c);
        break;
    }
    case TYPE_string: {
        cell_t text = *spec;
        if (!scan_pair_text(&text, &x, &y)) integer::fire_bad_to_arg(type, spec);
        break;
    }
    case TYPE_pair: x = get_x(spec), y = get_y(spec); break;
    case TYPE_integer: x = y = integer::get(spec); break;
    // A single number sets both coordinates, so 5 gives 5x5 and 2.9 gives 2x2.
    case TYPE_float_: x = y = coordinate_from_float(float_::get(spec), spec); break;
    case TYPE_point2d:
        x = coordinate_from_float(point2d::get_x(spec), spec);
        y = coordinate_from_float(point2d::get_y(spec), spec);
        break;
    // The type argument is passed to the error, since to uses this function too.
    default: integer::fire_bad_to_arg(type, spec);
    }
    return result_pair(x, y);
}

cell_t* random(cell_t* value, bool seed, bool secure, bool) {
    if (seed) {
        // /seed seeds the generator with x xor y and returns unset.
        random::srand(get_x(value) ^ get_y(value));
        value->header = TYPE_unset;
        return value;
    }
    int32_t x = get_x(value), y = get_y(value);
    // A zero coordinate stays zero and is never passed to int_uniform; each other coordinate is
    // drawn on its own.
    if (x != 0) x = random::int_uniform(secure, x);
    if (y != 0) y = random::int_uniform(secure, y);
    return make_at(value, x, y);
}

int32_t form(cell_t* value, cell_t* buffer, bool, int32_t limit) {
    // 32 bytes are enough for the longest text, -2147483648x-2147483648, which is 23 bytes.
    char text[32];
    int32_t n = decimal_digits::write_signed(text, get_x(value));
    text[n++] = 'x';
    n += decimal_digits::write_signed(text + n, get_y(value));
    string::append_bytes(buffer, text, n);
    return limit - n;
}

// A pair molds the same way it forms.
int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    return form(value, buffer, how.part, how.limit);
}

// --- access ----------------------------------------------------------------------------

cell_t* eval_path(cell_t* parent, cell_t* element, cell_t* value, cell_t* path, cell_t*, cell_t*,
                  int32_t, bool, bool, bool, bool) {
    int32_t index = 0;
    // A path takes 1 or 2, or the word x or y. Reading pushes the coordinate as an integer;
    // writing accepts only an integer and replaces one coordinate in the pair's own cell.
    if (type_of(element) == TYPE_integer) index = integer::get(element);
    else if (type_of(element) == TYPE_word) index = path_index(element, path);
    if (index != 1 && index != 2) fire(err::invalid_path, path, element);
    if (!value) return integer::push(index == 1 ? get_x(parent) : get_y(parent));
    if (type_of(value) != TYPE_integer) integer::fire_invalid_type(value);
    // The owner of the pair's cell (an object field, an owned block) learns of
    // the change through the path's evaluation, which holds that cell.
    if (index == 1) parent->data2 = value->data2;
    else parent->data3 = value->data2;
    return value;
}

// Does the same write as eval_path but raises nothing: a bad index or a non-integer value returns
// false with the pair unchanged.
bool set_part_quiet(cell_t* pair, const cell_t* element, const cell_t* data) {
    int32_t index = 0;
    if (type_of(element) == TYPE_integer) index = integer::get(element);
    else if (type_of(element) == TYPE_word) index = word_axis(element);
    if ((index != 1 && index != 2) || type_of(data) != TYPE_integer) return false;
    if (index == 1) pair->data2 = data->data2;
    else pair->data3 = data->data2;
    return true;
}

bool path_value(const cell_t* value, const cell_t* element, cell_t* out) {
    int32_t index = 0;
    if (type_of(element) == TYPE_integer) index = integer::get(element);
    else if (type_of(element) == TYPE_word) index = word_axis(element);
    // An element that is neither 1, 2, x nor y returns false and leaves out untouched.
    if (index != 1 && index != 2) return false;
    out->header = TYPE_none;
    integer::make_at(out, index == 1 ? get_x(value) : get_y(value));
    return true;
}

cell_t* pick(cell_t* value, int32_t index, cell_t* index_cell) {
    // A word is checked by path_index, which passes the pair itself as the path in its error; an
    // integer outside 1 and 2 raises out-of-range.
    if (type_of(index_cell) == TYPE_word) index = path_index(index_cell, value);
    if (index != 1 && index != 2) fire(err::out_of_range, index_cell);
    return integer::push(index == 1 ? get_x(value) : get_y(value));
}

cell_t* reverse(cell_t* value, cell_t*, cell_t*) {
    cell_t r = *value;
    // The coordinates are swapped in a local copy and then written to the result slot, so 3x4
    // gives 4x3.
    make_at(&r, get_y(value), get_x(value));
    *stack::arguments = r;
    return stack::arguments;
}

// --- comparison -------------------------------------------------------------------------

int32_t compare(cell_t* value1, cell_t* value2, int32_t op) {
    // Against a point2d!, a point copy of the pair is compared, and value1 itself is left
    // unchanged.
    if (type_of(value2) == TYPE_point2d) {
        cell_t a = *value1;
        to_point2d(&a);
        return point2d::compare(&a, value2, op);
    }
    // Any other type gives -2 and is not compared.
    if (type_of(value2) != TYPE_pair) return -2;
    // The order is by x, then by y, each step giving -1, 0 or 1: 1x9 is less than 2x0, and 2x3 is
    // less than 2x5.
    int32_t d = (get_x(value1) > get_x(value2)) - (get_x(value1) < get_x(value2));
    if (d != 0) return d;
    return (get_y(value1) > get_y(value2)) - (get_y(value1) < get_y(value2));
}

void init() {
    datatype::record_t r(TYPE_pair, 0, "pair!");
    r.own<ACT_make>(make);
    r.own<ACT_random>(random);
    r.own<ACT_to>(make);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_eval_path>(eval_path);
    r.own<ACT_compare>(compare);
    // The same comparison also serves as the record's quiet_compare.
    r.quiet_compare = compare;
    r.own<ACT_absolute>(absolute);
    r.own<ACT_add>(add);
    r.own<ACT_divide>(divide);
    r.own<ACT_multiply>(multiply);
    r.own<ACT_negate>(negate);
    r.own<ACT_remainder>(remainder);
    r.own<ACT_round>(round);
    r.own<ACT_subtract>(subtract);
    r.own<ACT_and_t>(and_t);
    r.own<ACT_or_t>(or_t);
    r.own<ACT_xor_t>(xor_t);
    r.own<ACT_pick>(pick);
    r.own<ACT_reverse>(reverse);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::pair
