/*
 * Implements the point2D! actions, plus the n-coordinate workers in shared that point3D! calls
 * with n = 3. Both types keep their floats as raw 32-bit words from data1 on and differ only in
 * coordinate count and type tag. Each action entry adapts its own signature to a shared worker
 * with n = 2. The arithmetic and make workers read from stack::arguments and write the result back
 * into that first slot; other workers rewrite the cell they are given or push a float. Pairs are
 * accepted as operands, scales and specs by turning their integers into floats, and init registers
 * the entries, with make serving both make and to.
 */
#include "datatypes/point2d.h"

#include <cmath>
#include <cstdlib>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/datatype.h"
#include "datatypes/float.h"
#include "datatypes/integer.h"
#include "datatypes/pair.h"
#include "datatypes/point3d.h"
#include "datatypes/registry.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/word.h"
#include "runtime/alloc.h"
#include "runtime/dtoa.h"
#include "runtime/fire.h"
#include "runtime/hash.h"
#include "runtime/random.h"
#include "runtime/stack.h"
#include "runtime/words.h"

namespace zuv::point2d {

namespace {

// Any n but 2 gives point3D!.
inline uint8_t type_for(int n) { return n == 2 ? TYPE_point2d : TYPE_point3d; }

// data3 is zeroed first so a point2D! (n = 2, eight bytes copied) ends with an empty third word;
// for n = 3 the copy overwrites it with z.
void put_coords(cell_t* c, const float* v, int n) {
    cell::begin(c);
    c->data3 = 0;
    std::memcpy(&c->data1, v, sizeof(float) * n);
    cell::set_type(c, type_for(n));
}

// Only integer! and float! count as numbers here; number_of reads any cell that is not an integer
// as a float, the path do_math takes for percent! operands.
bool number_q(const cell_t* c) { return type_of(c) == TYPE_integer || type_of(c) == TYPE_float_; }
double number_of(const cell_t* c) {
    return type_of(c) == TYPE_integer ? static_cast<double>(integer::get(c)) : float_::get(c);
}

// Scans "(x, y)" or "(x, y, z)"; false when the text is not such a point.
bool scan_point_text(cell_t* text, float* out, int n) {
    // A negative result from read_ascii fails the scan before any parsing.
    char buf[128];
    if (integer::read_ascii(text, buf, sizeof buf) < 0) return false;
    const char* p = buf;
    while (*p == ' ') p++;
    if (*p++ != '(') return false;
    // Each coordinate must consume at least one character through strtod and be followed, after
    // spaces, by ',' or, for the last, ')'; with n = 2, "(1, 2, 3)" fails after the 2 because ')'
    // is expected there.
    for (int i = 0; i < n; i++) {
        char* end = nullptr;
        double d = std::strtod(p, &end);
        if (end == p) return false;
        out[i] = static_cast<float>(d);
        p = end;
        while (*p == ' ') p++;
        if (*p++ != (i + 1 < n ? ',' : ')')) return false;
    }
    while (*p == ' ') p++;
    // Only spaces may follow the closing parenthesis.
    return *p == '\0';
}

int32_t sign_of(double d) { return d < 0.0 ? -1 : d > 0.0 ? 1 : 0; }

}  // namespace

cell_t* make_in(cell_t* block, float x, float y) {
    return make_at(alloc::alloc_tail_value(block), x, y);
}
cell_t* push(float x, float y) { return make_at(stack::push_slot(), x, y); }

int32_t path_index(const cell_t* word, const cell_t* path) { return pair::path_index(word, path); }

namespace shared {

// The point is always the left operand in stack::arguments. A number applies the same operation to
// every coordinate, so (1.5, 2) * 2 gives (3, 4); a pair or point combines coordinate by
// coordinate. Each step runs in double through float_::do_math_op and is narrowed back to float
// before the result is written over the left operand.
void do_math(int32_t code, int n) {
    cell_t* value1 = stack::arguments;
    cell_t* value2 = value1 + 1;
    float a[3], b[3];
    get_coords(value1, a, n);
    switch (type_of(value2)) {
    case TYPE_integer:
    case TYPE_float_:
    case TYPE_percent: {
        double d = number_of(value2);
        for (int i = 0; i < n; i++) a[i] = static_cast<float>(float_::do_math_op(a[i], d, code));
        put_coords(value1, a, n);
        return;
    }
    // A pair operand is accepted only by point2D!; point3D! raises invalid type.
    case TYPE_pair:
        if (n != 2) integer::fire_invalid_type(value2);
        b[0] = static_cast<float>(pair::get_x(value2));
        b[1] = static_cast<float>(pair::get_y(value2));
        break;
    case TYPE_point2d:
    case TYPE_point3d:
        // The point operand must match the left one's coordinate count, so mixing point2D! and
        // point3D! raises in either order.
        if (type_of(value2) != type_for(n)) integer::fire_invalid_type(value2);
        get_coords(value2, b, n);
        break;
    default: integer::fire_invalid_type(value2);
    }
    for (int i = 0; i < n; i++) a[i] = static_cast<float>(float_::do_math_op(a[i], b[i], code));
    put_coords(value1, a, n);
}

// Returns 0 for a match and nonzero otherwise; for ordering ops, the sign of the deciding
// coordinate's difference.
int32_t compare(const float* a, const float* b, const cell_t* value1, const cell_t* value2, int n,
                int32_t op) {
    switch (op) {
    // SAME compares raw bits and type, so 0.0 and -0.0 differ, while a NaN matches a NaN with
    // identical bits.
    case actions::cmp::SAME:
        return std::memcmp(&value1->data1, &value2->data1, sizeof(float) * n) == 0 &&
                       type_of(value1) == type_of(value2)
                   ? 0
                   : -1;
    // Exact float equality: 0.0 equals -0.0 and a NaN equals nothing.
    case actions::cmp::STRICT_EQUAL:
        for (int i = 0; i < n; i++)
            if (!(a[i] == b[i])) return 1;
        return 0;
    // Loose equality and the find modes accept coordinates that float_::almost_equal32_q treats as
    // equal.
    case actions::cmp::EQUAL:
    case actions::cmp::NOT_EQUAL:
    case actions::cmp::FIND_LIT:
    case actions::cmp::FIND_LIT_NOCASE:
    case actions::cmp::FIND:
        for (int i = 0; i < n; i++)
            if (!float_::almost_equal32_q(a[i], b[i])) return 1;
        return 0;
    // Ordering: the first coordinate before the last that is not almost equal decides; the last
    // one is judged by its exact difference, so (1, 5) against (1, 3) gives 1, and nearly equal
    // last coordinates still order.
    default:
        for (int i = 0; i + 1 < n; i++)
            if (!float_::almost_equal32_q(a[i], b[i]))
                return sign_of(static_cast<double>(a[i]) - b[i]);
        return sign_of(static_cast<double>(a[n - 1]) - b[n - 1]);
    }
}

// With seed, the hash covers all 12 bytes from data1 to data3 (a point2D! includes its zeroed
// third word), and the value becomes unset. Otherwise each nonzero coordinate is replaced by
// float_::random_scaled of itself, and zero coordinates stay 0.
cell_t* random(cell_t* value, bool seed, bool secure, int n) {
    if (seed) {
        random::srand(static_cast<int32_t>(hash::murmur3(&value->data1, 12)));
        value->header = TYPE_unset;
        return value;
    }
    float c[3];
    get_coords(value, c, n);
    for (int i = 0; i < n; i++)
        if (c[i] != 0.0f) c[i] = static_cast<float>(float_::random_scaled(c[i], secure));
    put_coords(value, c, n);
    return value;
}

// limit drops by every character written: one per parenthesis, two per separator, plus each
// number's length. It may end negative; the return is what remains after the closing parenthesis.
int32_t form(const cell_t* value, cell_t* buffer, int32_t limit, int n, bool mold) {
    float c[3];
    get_coords(value, c, n);
    string::append_char(buffer, '(');
    limit--;
    for (int i = 0; i < n; i++) {
        if (i > 0) {
            string::append_bytes(buffer, ", ", 2);
            limit -= 2;
        }
        // Seven digits do not hold every float32 (16777216 formed as
        // 1.677722e7, which reads back as 16777220), and tiny values snap to 0.
        if (mold) {
            dtoa::text_t t = dtoa::format(c[i], 0, false, true);
            string::append_bytes(buffer, t.chars, t.length);
            limit -= t.length;
        } else {
            float_::text_t t = float_::form_float(c[i], float_::form_kind::COORDINATE);
            string::append_bytes(buffer, t.text, t.length);
            limit -= t.length;
        }
    }
    string::append_char(buffer, ')');
    return limit - 1;
}

// scales holds one scale cell per coordinate (nullptr for none). Each coordinate is boxed into a
// temporary float! cell, rounded there by float_::round, read back through number_of so either an
// integer or a float left in f is taken, and narrowed to float.
cell_t* round(cell_t* value, cell_t* const* scales, int n, round_options_t how) {
    float c[3];
    get_coords(value, c, n);
    for (int i = 0; i < n; i++) {
        cell_t f{TYPE_float_, 0, 0, 0};
        cell::put_float(&f, c[i]);
        float_::round(&f, scales[i],
                      {.even = how.even,
                       .down = how.down,
                       .half_down = how.half_down,
                       .floor = how.floor,
                       .ceiling = how.ceiling,
                       .half_ceiling = how.half_ceiling});
        c[i] = static_cast<float>(number_of(&f));
    }
    put_coords(value, c, n);
    return value;
}

// A word index is resolved to 1..n by a path_index that itself raises invalid-path for words other
// than x, y (and z for point3D!); an integer outside 1..n raises out-of-range. The coordinate is
// pushed as a float!.
cell_t* pick(cell_t* value, int32_t index, cell_t* index_cell, int n) {
    if (type_of(index_cell) == TYPE_word)
        index = n == 2 ? path_index(index_cell, value) : point3d::path_index(index_cell, value);
    if (index < 1 || index > n) fire(err::out_of_range, index_cell);
    float c[3];
    get_coords(value, c, n);
    return float_::push(c[index - 1]);
}

// A null value makes this a get, which pushes the coordinate as a float!. Otherwise it is a set:
// value must be an integer or float, only that coordinate changes, and value is returned. An
// element that is neither integer nor word keeps index 0 and raises invalid-path.
cell_t* eval_path(cell_t* parent, cell_t* element, cell_t* value, cell_t* path, int n) {
    int32_t index = 0;
    if (type_of(element) == TYPE_integer) index = integer::get(element);
    else if (type_of(element) == TYPE_word)
        index = n == 2 ? path_index(element, path) : point3d::path_index(element, path);
    if (index < 1 || index > n) fire(err::invalid_path, path, element);
    float c[3];
    get_coords(parent, c, n);
    if (!value) return float_::push(c[index - 1]);
    if (!number_q(value)) integer::fire_invalid_type(value);
    c[index - 1] = static_cast<float>(number_of(value));
    // Writing just this one word leaves the type tag and the other coordinates as they are.
    std::memcpy(&parent->data1 + (index - 1), &c[index - 1], sizeof(float));
    return value;
}

// The result overwrites stack::arguments. A block or paren needs at least n numbers, and extra
// items are ignored. A single number fills every coordinate. A pair, or a point2D! made into
// point3D!, leaves z at 0; point3D! into point2D! raises.
cell_t* make(cell_t* spec, int32_t type, int n) {
    float c[3] = {0, 0, 0};
    switch (type_of(spec)) {
    case TYPE_block:
    case TYPE_paren: {
        cell_t b = *spec;
        if (block::rs_length_q(&b) < n) fire(err::malconstruct, spec);
        cell_t* h = block::rs_head(&b);
        for (int i = 0; i < n; i++) {
            if (!number_q(h + i)) fire(err::malconstruct, spec);
            c[i] = static_cast<float>(number_of(h + i));
        }
        break;
    }
    case TYPE_string: {
        cell_t text = *spec;
        if (!scan_point_text(&text, c, n)) integer::fire_bad_to_arg(type, spec);
        break;
    }
    case TYPE_integer:
    case TYPE_float_:
        for (int i = 0; i < n; i++) c[i] = static_cast<float>(number_of(spec));
        break;
    case TYPE_pair:
        c[0] = static_cast<float>(pair::get_x(spec));
        c[1] = static_cast<float>(pair::get_y(spec));
        break;
    case TYPE_point2d:
    case TYPE_point3d:
        if (type_of(spec) == TYPE_point3d && n == 2) integer::fire_bad_to_arg(type, spec);
        get_coords(spec, c, type_of(spec) == TYPE_point2d ? 2 : 3);
        break;
    default: integer::fire_bad_to_arg(type, spec);
    }
    put_coords(stack::arguments, c, n);
    return stack::arguments;
}

}  // namespace shared

void do_math(int32_t code) { shared::do_math(code, 2); }

void add() { do_math(math_op::ADD); }
void subtract() { do_math(math_op::SUBTRACT); }
void multiply() { do_math(math_op::MULTIPLY); }
void divide() { do_math(math_op::DIVIDE); }
void remainder() { do_math(math_op::REMAINDER); }

// The absolute value of each coordinate is written over the argument in place.
void absolute() {
    cell_t* v = stack::arguments;
    make_at(v, std::fabs(get_x(v)), std::fabs(get_y(v)));
}

// Subtracting from 0.0f, rather than negating, keeps a zero coordinate at +0.0 instead of -0.0.
cell_t* negate(cell_t* value) { return make_at(value, 0.0f - get_x(value), 0.0f - get_y(value)); }

// A pair or point scale gives x and y their own scales (a point3D! scale lends only its x and y).
// Any other scale, or none, serves both coordinates, and money! raises. Rounding (1.26, 3.7) with
// scale (0.1, 1) uses 0.1 for x and 1 for y.
cell_t* round(cell_t* value, cell_t* scale, round_options_t how) {
    if (scale && type_of(scale) == TYPE_money) integer::fire_not_related(TYPE_money);
    cell_t s[2] = {};
    cell_t* scales[2] = {scale, scale};
    if (scale && (type_of(scale) == TYPE_pair || type_of(scale) == TYPE_point2d ||
                  type_of(scale) == TYPE_point3d)) {
        double sx = type_of(scale) == TYPE_pair ? pair::get_x(scale) : get_x(scale);
        double sy = type_of(scale) == TYPE_pair ? pair::get_y(scale) : get_y(scale);
        float_::make_at(&s[0], sx);
        float_::make_at(&s[1], sy);
        scales[0] = &s[0];
        scales[1] = &s[1];
    }
    return shared::round(value, scales, 2, how);
}

// proto is unused; only spec and the target type shape the result.
cell_t* make(cell_t*, cell_t* spec, int32_t type) { return shared::make(spec, type, 2); }

cell_t* random(cell_t* value, bool seed, bool secure, bool) {
    return shared::random(value, seed, secure, 2);
}

int32_t form(cell_t* value, cell_t* buffer, bool, int32_t limit) {
    return shared::form(value, buffer, limit, 2);
}

int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    return shared::form(value, buffer, how.limit, 2, true);
}

cell_t* eval_path(cell_t* parent, cell_t* element, cell_t* value, cell_t* path, cell_t*, cell_t*,
                  int32_t, bool, bool, bool, bool) {
    return shared::eval_path(parent, element, value, path, 2);
}

cell_t* pick(cell_t* value, int32_t index, cell_t* index_cell) {
    return shared::pick(value, index, index_cell, 2);
}

// The swapped copy is stored in the first argument slot, which is returned, so (1, 2) becomes (2,
// 1).
cell_t* reverse(cell_t* value, cell_t*, cell_t*) {
    cell_t r = *value;
    make_at(&r, get_y(value), get_x(value));
    *stack::arguments = r;
    return stack::arguments;
}

// A pair operand is turned into point2D! in a local copy, leaving value2 untouched; any type other
// than pair or point2D! returns -2 without comparing.
int32_t compare(cell_t* value1, cell_t* value2, int32_t op) {
    cell_t other = *value2;
    if (type_of(&other) == TYPE_pair) pair::to_point2d(&other);
    else if (type_of(&other) != TYPE_point2d) return -2;
    float a[2], b[2];
    shared::get_coords(value1, a, 2);
    shared::get_coords(&other, b, 2);
    return shared::compare(a, b, value1, &other, 2, op);
}

// make is registered for both make and to, and compare also serves as the quiet compare.
void init() {
    datatype::record_t r(TYPE_point2d, 0, "point2D!");
    r.own<ACT_make>(make);
    r.own<ACT_random>(random);
    r.own<ACT_to>(make);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_eval_path>(eval_path);
    r.own<ACT_compare>(compare);
    r.quiet_compare = compare;
    r.own<ACT_absolute>(absolute);
    r.own<ACT_add>(add);
    r.own<ACT_divide>(divide);
    r.own<ACT_multiply>(multiply);
    r.own<ACT_negate>(negate);
    r.own<ACT_remainder>(remainder);
    r.own<ACT_round>(round);
    r.own<ACT_subtract>(subtract);
    r.own<ACT_pick>(pick);
    r.own<ACT_reverse>(reverse);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::point2d
