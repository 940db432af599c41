/*
 * Implements integer!, a 32-bit signed value kept in data2, and registers its action entries in
 * init. Every arithmetic action goes through do_math, which chooses a path by the second operand's
 * type. Integer and char operands go to the do_math_op kernel. Float-like operands go to float
 * arithmetic. Pair, point, tuple and date operands are swapped and run through their own type's
 * action row. Money and vector have their own workers. Conversion to integer! is a single template
 * shared by to, make and to_from_entry. Operands sit in the first two argument slots, and the
 * result overwrites the first.
 */
#include "datatypes/integer.h"

#include <climits>
#include <cmath>

#include "datatypes/action_types.h"
#include "datatypes/datatype.h"
#include "datatypes/date.h"
#include "datatypes/float.h"
#include "datatypes/money.h"
#include "datatypes/registry.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/vector.h"
#include "datatypes/word.h"
#include "runtime/alloc.h"
#include "runtime/fire.h"
#include "runtime/lowrt.h"
#include "runtime/random.h"
#include "runtime/stack.h"

namespace zuv::integer {

namespace {

// Exit code handed to lowrt::quit when do_math_op receives a code outside math_op.
constexpr int RUNTIME_ERROR_BAD_OPERATION = 101;

// The frame action that carries each operation code.
constexpr uint8_t code_action[] = {ACT_add,       ACT_subtract, ACT_multiply, ACT_divide,
                                   ACT_remainder, ACT_or_t,     ACT_and_t,    ACT_xor_t};

// Wraps a type number in a datatype! cell, the form in which the error helpers below pass types to
// fire.
cell_t datatype_cell(int32_t type) {
    cell_t c;
    datatype::make_at(&c, type);
    return c;
}

// The word the current call was made through; an unbound word of symbol 0
// outside any call.
cell_t called_word() {
    cell_t w;
    call_frame_t* f = stack::get_call();
    // With no active call frame, get_call yields null and symbol 0 is used instead of the frame's
    // symbol.
    word::make_raw(&w, TYPE_word, 0, f ? static_cast<int32_t>(frame::symbol_of(f)) : 0, -1);
    return w;
}

// Swaps two whole cells; do_math uses it to put a pair, point, tuple or date operand first so that
// type's own action can run.
inline void swap_cells(cell_t* a, cell_t* b) {
    cell_t t = *a;
    *a = *b;
    *b = t;
}

}  // namespace

// --- shared helpers ---------------------------------------------------------

void fire_not_related(int32_t type) {
    cell_t w = called_word();
    cell_t t = datatype_cell(type);
    fire(err::not_related, &w, &t);
}

void fire_invalid_type(const cell_t* value) {
    cell_t t = datatype_cell(type_of(value));
    fire(err::invalid_type, &t);
}

void fire_bad_to_arg(int32_t type, const cell_t* spec) {
    cell_t t = datatype_cell(type);
    fire(err::bad_to_arg, &t, spec);
}
void pend_bad_to_arg(int32_t type, const cell_t* spec) {
    cell_t t = datatype_cell(type);
    fire_or_pend(err::bad_to_arg, &t, spec);
}

void run_type_math(int32_t type, int32_t code, const cell_t* value2) {
    // Each type owns a row of 256 action slots, and action numbers start at 1, hence (type << 8) +
    // action - 1. code_action turns the math_op code into the action number; for example, ADD on
    // type T reads slot T * 256 + ACT_add - 1.
    action_entry_t entry = type_action_table[(type << 8) + code_action[code] - 1];
    if (entry == nullptr) fire_invalid_type(value2);
    // The entry is called as a frame action with no arguments; it reads its operands from the
    // argument slots.
    reinterpret_cast<action_fn::frame_t>(entry)();
}

int32_t read_ascii(cell_t* text, char* out, int32_t room) {
    int32_t n = string::rs_length_q(text);
    // n >= room rejects a text that leaves no byte for the terminating NUL; with room 64, at most
    // 63 characters fit.
    if (n >= room) return -1;
    const uint8_t* p = string::rs_head(text);
    // unit is the byte width of one character in this buffer, and character i is read at offset i
    // * unit from the head.
    uint32_t unit = string::buffer_of(text)->unit();
    for (int32_t i = 0; i < n; i++) {
        uint32_t c = string::get_char(p + static_cast<size_t>(i) * unit, unit);
        // A single code point above 127 fails the whole read, so callers get -1 rather than a
        // partial text.
        if (c > 127) return -1;
        out[i] = static_cast<char>(c);
    }
    out[n] = '\0';
    return n;
}

// --- module operations --------------------------------------------------------

cell_t* make_in(cell_t* block, int32_t value) {
    // Writes the header whole, which clears any flags; the header's make_at keeps the flags
    // instead.
    cell_t* c = alloc::alloc_tail_value(block);
    c->header = TYPE_integer;
    c->data2 = static_cast<uint32_t>(value);
    return c;
}

cell_t* push(int32_t value) {
    cell_t* c = stack::push_slot();
    c->header = TYPE_integer;
    c->data2 = static_cast<uint32_t>(value);
    return c;
}

cell_t* box(int32_t value) {
    cell_t* c = stack::arguments;
    c->header = TYPE_integer;
    c->data2 = static_cast<uint32_t>(value);
    return c;
}

int32_t abs(int32_t value) {
    // -2147483648 has no positive counterpart in 32 bits, so it raises overflow instead of
    // negating back to itself.
    if (value == INT32_MIN) fire(err::overflow);
    return value < 0 ? -value : value;
}

bool float_out_of_range_q(const cell_t* value) {
    double d = cell::get_float(value);
    // Both bounds are inclusive, so 2147483647.5 counts as out of range here even though
    // truncating it would land inside; from_float's bounds are wider.
    return !(d <= 2147483647.0 && d >= -2147483648.0);  // NaN fails both
}

int32_t from_float(double d) {
    // Truncation keeps (-2147483649, 2147483648) inside the range.
    if (!(d < 2147483648.0 && d > -2147483649.0)) {
        cell_t t = datatype_cell(TYPE_integer);
        fire(err::type_limit, &t);
    }
    // The cast truncates toward zero, so -2147483648.9 gives -2147483648 and 2147483647.9 gives
    // 2147483647.
    return static_cast<int32_t>(d);
}

number_text form_signed(int32_t value) {
    number_text r;
    // Ten digits cover any 32-bit magnitude; text needs room for the sign, ten digits and the NUL,
    // which is 12 bytes.
    char digits[12];
    int n = 0;
    // The magnitude is taken in unsigned arithmetic, so -2147483648 becomes 2147483648 without any
    // signed overflow.
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // A do-while loop makes zero yield the single digit '0'. Digits are produced least significant
    // first and copied back reversed; for example, -305 collects 5, 0, 3 and gives "-305" with
    // length 4.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int k = 0;
    if (value < 0) r.text[k++] = '-';
    while (n) r.text[k++] = digits[--n];
    r.text[k] = '\0';
    r.length = k;
    return r;
}

// With a result cell, an overflow or an inexact division rewrites the cell as float!, while an
// exact integer result changes only data2. Without a result cell, an overflow returns 0 and
// division truncates.
int32_t do_math_op(int32_t left, int32_t right, int32_t code, cell_t* result) {
    int32_t v = 0;
    bool overflow = false;
    // wide holds the same operation done in doubles and becomes the float! value when the 32-bit
    // result overflows. Sums and differences of int32 values are exact in a double; products may
    // round.
    double wide = 0.0;
    switch (code) {
    case math_op::ADD:
        // The builtin stores the wrapped sum in v and returns true on overflow; the wrapped value
        // is then discarded.
        overflow = __builtin_add_overflow(left, right, &v);
        wide = static_cast<double>(left) + static_cast<double>(right);
        break;
    case math_op::SUBTRACT:
        overflow = __builtin_sub_overflow(left, right, &v);
        wide = static_cast<double>(left) - static_cast<double>(right);
        break;
    case math_op::MULTIPLY:
        overflow = __builtin_mul_overflow(left, right, &v);
        wide = static_cast<double>(left) * static_cast<double>(right);
        break;
    case math_op::DIVIDE:
    case math_op::REMAINDER:
        // A zero divisor raises zero-divide for both divide and remainder.
        if (right == 0) fire(err::zero_divide);
        // -2147483648 divided by -1 has no int32 quotient, so this pair raises overflow before
        // either operator runs, for remainder as well.
        if (left == INT32_MIN && right == -1) fire(err::overflow);
        if (code == math_op::REMAINDER) {
            // % truncates toward zero, so the sign follows left: -7 % 2 is -1.
            v = left % right;
        } else if (result && left % right != 0) {
            // An inexact quotient with a result cell becomes a float!; for example, 7 / 2 writes
            // 3.5, and the return value is 0.
            result->header = TYPE_float_;
            cell::put_float(result, static_cast<double>(left) / static_cast<double>(right));
            return 0;
        } else {
            // Reached for an exact division such as 6 / 3 = 2, or when there is no result cell, in
            // which case 7 / 2 truncates to 3.
            v = left / right;
        }
        break;
    case math_op::OR: v = left | right; break;
    case math_op::AND: v = left & right; break;
    case math_op::XOR: v = left ^ right; break;
    default: lowrt::quit(RUNTIME_ERROR_BAD_OPERATION);
    }
    // For example, 2147483647 + 1 overflows, so the result cell becomes float! 2147483648.0; the
    // return value is 0 with or without a result cell.
    if (overflow) {
        if (result) {
            result->header = TYPE_float_;
            cell::put_float(result, wide);
        }
        return 0;
    }
    // Only data2 is written and the header stays as it was, so a char! first operand remains
    // char!.
    if (result) result->data2 = static_cast<uint32_t>(v);
    return v;
}

void do_math(int32_t code) {
    cell_t* value1 = stack::arguments;
    cell_t* value2 = value1 + 1;
    uint8_t t2 = type_of(value2);
    switch (t2) {
    case TYPE_integer:
    // get reads data2 as int32 for both integer! and char!, which share one layout; the kernel
    // writes its result into value1.
    case TYPE_char_: do_math_op(get(value1), get(value2), code, value1); return;
    case TYPE_float_:
    case TYPE_percent:
    // float_::do_math takes over with the operands still in their argument slots.
    case TYPE_time: float_::do_math(code); return;
    case TYPE_pair:
    case TYPE_point2d:
    case TYPE_point3d:
    case TYPE_tuple:
        // Only add, multiply (and subtract as adding the negation) commute
        // with the swap below; the rest would compute value2 op value1.
        if (code == math_op::DIVIDE || code >= math_op::REMAINDER ||
            (t2 == TYPE_tuple && code == math_op::SUBTRACT))
            fire_not_related(TYPE_integer);
        // After the swap the other type's value comes first, so its own action runs with this
        // integer as the second operand.
        swap_cells(value1, value2);
        // Subtraction becomes addition of the negated operand: 5 - 1x2 runs as -1x-2 + 5 through
        // the pair's negate and add entries, giving 4x3.
        if (code == math_op::SUBTRACT) {
            action_entry_t negate = type_action_table[(t2 << 8) + ACT_negate - 1];
            if (negate == nullptr) fire_invalid_type(value1);
            reinterpret_cast<action_fn::unary_t>(negate)(value1);
            code = math_op::ADD;
        }
        run_type_math(t2, code, value1);
        return;
    case TYPE_date:
        // Only integer + date is accepted; it runs the date's own add with the date first.
        if (code != math_op::ADD) fire_not_related(TYPE_integer);
        swap_cells(value1, value2);
        run_type_math(TYPE_date, code, value1);
        return;
    case TYPE_money:
        // Money accepts codes up to REMAINDER; OR, AND and XOR raise invalid-type naming the money
        // operand.
        if (code > math_op::REMAINDER) fire_invalid_type(value2);
        money::do_math(code);
        return;
    case TYPE_vector: vector::do_math(code); return;
    default: fire_invalid_type(value2);
    }
}

// Binary exponentiation: r takes a factor of base whenever the low exponent bit is set, and base
// is squared at each step. For 3 ** 5 (binary 101): r = 3 and base = 9, then base = 81, then r =
// 243. Callers pass an exponent of 0 or more, and the first overflowing product returns false with
// *result untouched.
bool int_power(int32_t base, int32_t exponent, int32_t* result) {
    int32_t r = 1;
    while (exponent != 0) {
        if (exponent & 1)
            if (__builtin_mul_overflow(r, base, &r)) return false;
        exponent >>= 1;
        // A squaring that no later step uses may overflow harmlessly:
        // (-2) ** 31 is exactly -2147483648.
        if (exponent != 0 && __builtin_mul_overflow(base, base, &base)) return false;
    }
    *result = r;
    return true;
}

// --- actions ------------------------------------------------------------------

namespace {

// to integer!; returning: its caller is the to action's entry, and a value
// that converts to no integer is raised with fire_or_pend (nullptr then).
template <bool returning> cell_t* convert(cell_t* proto, cell_t* spec) {
    // bad_arg chooses at compile time between raising at once and fire_or_pend. Only the pending
    // form can return, which is why each call of bad_arg is followed by returning nullptr.
    auto bad_arg = [spec] {
        if constexpr (returning) {
            pend_bad_to_arg(TYPE_integer, spec);
        } else {
            fire_bad_to_arg(TYPE_integer, spec);
        }
    };
    int32_t v = 0;
    switch (type_of(spec)) {
    case TYPE_integer:
    case TYPE_char_: v = get(spec); break;
    case TYPE_float_:
    case TYPE_percent:
        // Float and percent values are range-checked and then truncated toward zero: 3.9 gives 3,
        // -3.9 gives -3, and an out-of-range value or NaN raises type-limit.
        if (float_out_of_range_q(spec)) {
            cell_t t = datatype_cell(TYPE_integer);
            fire(err::type_limit, &t);
        }
        v = static_cast<int32_t>(cell::get_float(spec));
        break;
    // Time adds 0.5 before truncating through from_float, so 1.6 gives 2 and 1.4 gives 1.
    case TYPE_time: v = from_float(cell::get_float(spec) + 0.5); break;
    case TYPE_binary: {
        series_buffer_t* s = string::buffer_of(spec);
        // available counts the bytes from the binary's index to its tail. At most the first four
        // are read, big-endian: #{0102} gives 258, #{FFFFFFFF} gives -1, and an empty binary gives
        // 0.
        int32_t available = s->used() - static_cast<int32_t>(spec->data1);
        const uint8_t* p = s->head_ptr() + spec->data1;
        uint32_t u = 0;
        for (int32_t i = 0; i < available && i < 4; i++) u = u << 8 | p[i];
        v = static_cast<int32_t>(u);
        break;
    }
    case TYPE_issue: {
        // Every byte of the name is a digit: a NUL ends no issue made from a
        // text, and a byte of a character above 127 is none.
        int32_t symbol = word::symbol_of(spec);
        const char* name = symbol::get_utf8(symbol);
        int32_t length = symbol::utf8_length(symbol);
        uint32_t u = 0;
        int n = 0;
        for (const char* p = name; p < name + length; p++, n++) {
            char c = *p;
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : -1;
            // Up to eight hex digits of either case are read; a ninth character or a non-hex one
            // raises invalid-data. #FF gives 255 and #FFFFFFFF gives -1.
            if (n >= 8 || digit < 0) fire(err::invalid_data, spec);
            u = u << 4 | static_cast<uint32_t>(digit);
        }
        v = static_cast<int32_t>(u);
        break;
    }
    case TYPE_string:
    case TYPE_file:
    case TYPE_url:
    case TYPE_tag:
    case TYPE_email:
    case TYPE_ref: {
        // Optional sign, digits, apostrophes between digits.
        char text[64];
        // n is -1 for non-ASCII text or text of 64 or more characters. Because ok starts as n > i,
        // such text, like empty text, is rejected.
        int32_t n = read_ascii(spec, text, sizeof text);
        int32_t i = 0;
        bool negative = false;
        // A leading sign is consumed, so "+" or "-" on its own leaves no digits and fails.
        if (n > 0 && (text[0] == '+' || text[0] == '-')) negative = text[i++] == '-';
        int64_t magnitude = 0;
        bool digits = false, ok = n > i;
        for (; ok && i < n; i++) {
            char c = text[i];
            if (c >= '0' && c <= '9') {
                magnitude = magnitude * 10 + (c - '0');
                digits = true;
                // The cap at 2147483648 keeps the int64 from growing on long digit runs. It leaves
                // exactly one value above INT32_MAX, which only a minus sign makes acceptable.
                if (magnitude > 2147483648LL) ok = false;
            } else if (c != '\'' || !digits) {
                ok = false;
            }
        }
        // -2147483648 passes with a magnitude of 2147483648, while an unsigned 2147483648 fails
        // here.
        if (!ok || !digits || (!negative && magnitude > INT32_MAX)) {
            bad_arg();
            return nullptr;
        }
        v = static_cast<int32_t>(negative ? -magnitude : magnitude);
        break;
    }
    case TYPE_date: v = date::to_epoch(spec); break;
    case TYPE_money: v = money::to_integer(spec); break;
    default: bad_arg(); return nullptr;
    }
    // The header is written whole, replacing whatever proto held.
    proto->header = TYPE_integer;
    proto->data2 = static_cast<uint32_t>(v);
    return proto;
}

}  // namespace

// convert<false> reports failure through fire_bad_to_arg, which is declared noreturn, so this path
// never yields nullptr.
cell_t* to(cell_t* proto, cell_t* spec, int32_t) { return convert<false>(proto, spec); }

cell_t* to_from_entry(cell_t* proto, cell_t* spec) { return convert<true>(proto, spec); }

cell_t* make(cell_t* proto, cell_t* spec, int32_t type) {
    if (type_of(spec) == TYPE_logic) {
        // logic! keeps its value in data1: 1 gives integer 1 and anything else gives 0; every
        // other spec goes through to.
        int32_t v = spec->data1 == 1 ? 1 : 0;
        proto->header = TYPE_integer;
        proto->data2 = static_cast<uint32_t>(v);
        return proto;
    }
    return to(proto, spec, type);
}

cell_t* random(cell_t* value, bool seed, bool secure, bool) {
    if (seed) {
        // Seeding uses the integer as the seed and turns the slot into unset!.
        random::srand(get(value));
        value->header = TYPE_unset;
        return value;
    }
    int32_t n = get(value);
    // A nonzero n is replaced by random::int_uniform(secure, n); 0 is returned unchanged.
    if (n != 0) value->data2 = static_cast<uint32_t>(random::int_uniform(secure, n));
    return value;
}

int32_t form(cell_t* value, cell_t* buffer, bool, int32_t limit) {
    number_text t = form_signed(get(value));
    string::concatenate_literal(buffer, t.text);
    // The remaining budget is the limit less the characters written; -42 costs 3.
    return limit - t.length;
}

int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    // Molded integer text is the same as formed text.
    return form(value, buffer, how.part, how.limit);
}

int32_t compare(cell_t* value1, cell_t* value2, int32_t op) {
    uint8_t t2 = type_of(value2);
    // For op 2 or 12, any second operand other than integer! answers 1 at once, before the char!,
    // float or money cases are reached.
    if ((op == 2 || op == 12) && t2 != TYPE_integer) return 1;
    switch (t2) {
    case TYPE_integer:
    case TYPE_char_: {
        int32_t a = get(value1), b = get(value2);
        // (a > b) - (a < b) gives -1, 0 or 1 without the overflow that a - b would risk, for
        // example -2147483648 against 1.
        return (a > b) - (a < b);
    }
    case TYPE_float_:
    case TYPE_percent:
    case TYPE_time: {
        // The float comparison reads value1 as a double; value1 is left as
        // it was.
        cell_t as_float = *value1;
        float_::make_at(&as_float, static_cast<double>(get(value1)));
        return float_::compare(&as_float, value2, op);
    }
    case TYPE_money: {
        // money::compare sees the operands reversed, so its answer is negated to read from
        // value1's side; -2 passes through unchanged.
        int32_t r = money::compare(value2, value1, op);
        return r == -2 ? -2 : -r;
    }
    // -2 for every other second-operand type.
    default: return -2;
    }
}

void absolute() {
    cell_t* v = stack::arguments;
    // Only data2 changes; abs raises overflow for -2147483648.
    v->data2 = static_cast<uint32_t>(abs(get(v)));
}

// Each arithmetic action passes its math_op code to do_math, which reads both operands from the
// argument slots.
void add() { do_math(math_op::ADD); }
void divide() { do_math(math_op::DIVIDE); }
void multiply() { do_math(math_op::MULTIPLY); }
void remainder() { do_math(math_op::REMAINDER); }
void subtract() { do_math(math_op::SUBTRACT); }
void and_t() { do_math(math_op::AND); }
void or_t() { do_math(math_op::OR); }
void xor_t() { do_math(math_op::XOR); }

cell_t* negate(cell_t* value) {
    int32_t v = get(value);
    // Negating -2147483648 does not fit in 32 bits, so it raises overflow rather than giving back
    // the same value.
    if (v == INT32_MIN) fire(err::overflow);
    value->data2 = static_cast<uint32_t>(-v);
    return value;
}

void power() {
    cell_t* base = stack::arguments;
    cell_t* exponent = base + 1;
    uint8_t te = type_of(exponent);
    // Only integer! and float! exponents are accepted; any other raises expect-arg with the called
    // word and the exponent's datatype.
    if (te != TYPE_integer && te != TYPE_float_) {
        // The argument's name (`exponent`) joins the message once it is a
        // predefined word.
        cell_t w = called_word();
        cell_t t = datatype_cell(te);
        fire(err::expect_arg, &w, &t);
    }
    // A non-negative integer exponent is tried exactly first, so 2 ** 10 stays integer 1024.
    if (te == TYPE_integer && get(exponent) >= 0) {
        int32_t r;
        if (int_power(get(base), get(exponent), &r)) {
            base->data2 = static_cast<uint32_t>(r);
            return;
        }
    }
    // Negative or float exponents, and overflows such as 2 ** 31, fall through to floats. The base
    // is rewritten as float! of its own unchanged data2, and float_::power finishes with the
    // exponent still in the second slot.
    base->header = TYPE_float_;
    cell::put_float(base, static_cast<double>(static_cast<int32_t>(base->data2)));
    float_::power();
}

cell_t* round(cell_t* value, cell_t* scale, round_options_t how) {
    // A money scale raises not-related naming money!.
    if (scale && type_of(scale) == TYPE_money) fire_not_related(TYPE_money);
    int32_t n = get(value);
    // -2147483648 is returned as it is, before abs or the negations below could overflow on it.
    if (n == INT32_MIN) return value;
    int32_t s = 1;
    if (scale) {
        if (type_of(scale) == TYPE_integer) {
            // The sign of an integer scale is ignored, so -10 rounds like 10; a scale of
            // -2147483648 raises overflow through abs.
            s = abs(get(scale));
        } else {
            // Any other scale type turns the value into float! and lets float_::round finish.
            value->header = TYPE_float_;
            cell::put_float(value, static_cast<double>(n));
            return float_::round(value, scale, how);
        }
    }
    // A zero scale leaves the value unchanged.
    if (s == 0) return value;
    // The work is done on the magnitude v. r is its distance above the multiple nearer zero
    // (toward), and away is the next multiple outward. For n = -17 and s = 5: v = 17, r = 2,
    // toward = 15, away = 20.
    int32_t v = n < 0 ? -n : n;
    int32_t r = v % s;
    if (r == 0) return value;
    int32_t toward = v - r;
    int32_t away;
    // away can pass INT32_MAX, as when 2147483647 is rounded to 10. The overflow is raised by
    // check only on the branches that actually choose away.
    bool away_overflows = __builtin_add_overflow(v, s - r, &away);
    auto check = [&] {
        if (away_overflows) fire(err::overflow);
    };
    // sign puts back n's sign, which the magnitude dropped.
    auto sign = [n](int32_t x) { return n < 0 ? -x : x; };
    int32_t result;
    if (how.down) {
        result = sign(toward);
    } else if (how.floor) {
        check();
        result = n > 0 ? toward : -away;
    } else if (how.ceiling) {
        // Ceiling rounds toward positive infinity: 17 gives 20 and -17 gives -15.
        check();
        result = n >= 0 ? away : -toward;
    } else if (r < s - r) {
        result = sign(toward);
    } else if (r > s - r) {
        check();
        result = sign(away);
    } else if (how.even) {
        if ((v / s) % 2 == 0) {
            result = sign(toward);
        } else {
            check();
            result = sign(away);
        }
    } else if (how.half_down) {
        // half_down resolves the tie toward zero: -15 at scale 10 gives -10.
        result = sign(toward);
    } else if (how.half_ceiling) {
        // half_ceiling resolves the tie upward: 15 gives 20 and -15 gives -10.
        check();
        result = n >= 0 ? away : -toward;
    } else {
        // The default tie goes away from zero: -15 at scale 10 gives -20.
        check();
        result = sign(away);
    }
    value->data2 = static_cast<uint32_t>(result);
    return value;
}

// Parity reads the low bit of data2, which also holds for negatives in two's complement, so -3 is
// odd.
bool even_q(cell_t* value) { return (value->data2 & 1) == 0; }
bool odd_q(cell_t* value) { return (value->data2 & 1) != 0; }

cell_t* complement(cell_t* value) {
    // Bitwise not of data2 gives -n - 1, so the complement of 5 is -6.
    value->data2 = ~value->data2;
    return value;
}

void init() {
    // Each own<> stores a function in the action slot named by its parameter; compare also serves
    // as quiet_compare before register_type adds the record.
    datatype::record_t r(TYPE_integer, 0, "integer!");
    r.own<ACT_make>(make);
    r.own<ACT_random>(random);
    r.own<ACT_to>(to);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_compare>(compare);
    r.quiet_compare = compare;
    r.own<ACT_absolute>(absolute);
    r.own<ACT_add>(add);
    r.own<ACT_divide>(divide);
    r.own<ACT_multiply>(multiply);
    r.own<ACT_negate>(negate);
    r.own<ACT_power>(power);
    r.own<ACT_remainder>(remainder);
    r.own<ACT_round>(round);
    r.own<ACT_subtract>(subtract);
    r.own<ACT_even_q>(even_q);
    r.own<ACT_odd_q>(odd_q);
    r.own<ACT_and_t>(and_t);
    r.own<ACT_complement>(complement);
    r.own<ACT_or_t>(or_t);
    r.own<ACT_xor_t>(xor_t);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::integer
