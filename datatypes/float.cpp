/*
 * Implements the float! datatype's actions for cells holding a double, a row of the action matrix
 * that percent! and time! also use. Arithmetic actions read both operands from stack::arguments
 * through do_math. do_math passes pair, point, tuple, money and vector second operands on to those
 * types' workers; otherwise it computes with do_math_op and writes the result and its chosen type
 * into the first argument cell. make and to go through convert, which reads numbers, text, binary
 * bytes or a two-value block. Text output goes through form_float, shaped by the module-wide
 * pretty flag, and compare is tolerant for ops 0 and 1 and exact otherwise, handing money operands
 * to money's compare with the test mirrored.
 */
#include "datatypes/float.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <limits>

#include "datatypes/action_types.h"
#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/datatype.h"
#include "datatypes/integer.h"
#include "datatypes/money.h"
#include "datatypes/registry.h"
#include "datatypes/string.h"
#include "datatypes/vector.h"
#include "datatypes/word.h"
#include "runtime/alloc.h"
#include "runtime/dtoa.h"
#include "runtime/fire.h"
#include "runtime/random.h"
#include "runtime/stack.h"

namespace zuv::float_ {

bool pretty = true;
bool full = false;

namespace {

// The gap between 1.0 and the next double. almost_equal_q uses it as an absolute tolerance, and
// form_float, when pretty is set, forms any smaller magnitude as zero.
constexpr double EPSILON = 2.220446049250313e-16;

// memcpy reads the representation without breaking the aliasing rules that a pointer cast would.
inline uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

inline uint32_t bits_of(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// A datatype! cell naming type, built on the C++ stack for use as an error argument.
cell_t datatype_cell(int32_t type) {
    cell_t c;
    datatype::make_at(&c, type);
    return c;
}

// A word! cell for the symbol of the current call frame, or symbol 0 when there is no frame, used
// to name the action in error reports.
cell_t called_word() {
    cell_t w;
    call_frame_t* f = stack::get_call();
    word::make_raw(&w, TYPE_word, 0, f ? static_cast<int32_t>(frame::symbol_of(f)) : 0, -1);
    return w;
}

// The double a numeric operand stands for: integer! and char! their value,
// the float row its double.
inline double number_of(const cell_t* c) {
    // integer! reads data2 as a signed 32-bit value, so a data2 of 0xFFFFFFFF gives -1.0; char!
    // takes data2 without that cast.
    switch (type_of(c)) {
    case TYPE_integer: return static_cast<double>(static_cast<int32_t>(c->data2));
    case TYPE_char_: return static_cast<double>(c->data2);
    default: return cell::get_float(c);
    }
}

// Copies the terminator too, so the text must fit text_t's 48 bytes; callers pass only short
// literals.
inline void put_text(text_t& t, const char* s) {
    size_t n = std::strlen(s);
    std::memcpy(t.text, s, n + 1);
    t.length = static_cast<int32_t>(n);
}

}  // namespace

// --- module operations ------------------------------------------------------

cell_t* make_in(cell_t* block, double d) {
    // The header is written whole after put_float, so the new cell carries TYPE_float_ and no
    // other header bits.
    cell_t* c = alloc::alloc_tail_value(block);
    cell::begin(c);
    cell::put_float(c, d);
    c->header = TYPE_float_;
    return c;
}

cell_t* push(double d) {
    cell_t* c = stack::push_slot();
    cell::put_float(c, d);
    c->header = TYPE_float_;
    return c;
}

// Overwrites the first argument slot, where the action's result is read; the argument that was
// there is lost.
cell_t* box(double d) {
    cell_t* c = stack::arguments;
    cell::put_float(c, d);
    c->header = TYPE_float_;
    return c;
}

bool almost_equal_q(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return false;
    if (a == b) return true;
    // The absolute test comes first, for values near zero, where the step distance below is huge:
    // 1e-300 and -1e-300 lie far apart as ordered integers, yet they pass here. Likewise 0.1 + 0.2
    // differs from 0.3 by about 5.6e-17 and passes.
    if (std::fabs(a - b) < EPSILON) return true;
    // Ordered integers: adjacent doubles differ by one, across zero too.
    auto ordered = [](double d) {
        uint64_t u = bits_of(d);
        return (u >> 63) ? 0 - u : u | (uint64_t{1} << 63);
    };
    // The lambda maps a negative double to the two's-complement negation of its bits and sets the
    // top bit of a positive one. Integer order then follows numeric order, and +0.0 and -0.0 both
    // map to 2^63.
    uint64_t ma = ordered(a), mb = ordered(b);
    // Values within 10 steps count as equal. 1.0 against 1.0 plus ten steps (about 2.2e-15, above
    // EPSILON) passes, while eleven steps fails.
    return (ma > mb ? ma - mb : mb - ma) <= 10;
}

bool almost_equal32_q(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return false;
    if (a == b) return true;
    uint32_t ua = bits_of(a), ub = bits_of(b);
    uint32_t ma = ua & 0x7FFFFFFF, mb = ub & 0x7FFFFFFF;
    // Magnitudes below 0x7F7FFFFF compare by signed step distance, within 10 as in almost_equal_q,
    // with no absolute tolerance. Other pairs need the same sign and a magnitude difference under
    // 0x100000 steps.
    if (ma < 0x7F7FFFFF && mb < 0x7F7FFFFF) {
        int64_t ia = (ua >> 31) ? -static_cast<int64_t>(ma) : ma;
        int64_t ib = (ub >> 31) ? -static_cast<int64_t>(mb) : mb;
        if (ma == 0 && mb == 0) return true;
        int64_t diff = ia > ib ? ia - ib : ib - ia;
        return diff <= 10;
    }
    return (ua >> 31) == (ub >> 31) && (ma > mb ? ma - mb : mb - ma) < 0x100000;
}

text_t form_float(double d, int32_t kind) {
    text_t t;
    if (std::isnan(d)) {
        put_text(t, "1.#NaN");
        return t;
    }
    if (std::isinf(d)) {
        put_text(t, d > 0 ? "1.#INF" : "-1.#INF");
        return t;
    }
    bool percent = kind == form_kind::SINGLE_PERCENT || kind == form_kind::PERCENT;
    // Zero snap: with pretty set, 1e-20 forms as 0.0, or as 0 for a coordinate and 0% for either
    // percent kind.
    if (pretty && std::fabs(d) < EPSILON) {
        put_text(t, percent ? "0%" : kind == form_kind::COORDINATE ? "0" : "0.0");
        return t;
    }

    // Room for the text plus the ".0" or "%" added below.
    char* s = t.text;
    // Three bytes are kept back: the terminator plus the two characters of an appended .0. A
    // percent sign needs only one.
    const int room = static_cast<int>(sizeof t.text) - 3;
    // to_chars's general form with a precision writes what printf's "%.*g"
    // writes, digit for digit, without printf's multi-precision arithmetic
    // and locale lookups (most of a float's form cost).
    auto print = [&](int precision) {
        char* end = std::to_chars(s, s + room, d, std::chars_format::general, precision).ptr;
        *end = '\0';
        return static_cast<int>(end - s);
    };
    int n;
    // Significant digits by kind are 7 for single, single percent and coordinate, 13 for percent,
    // and 16 for float and any other kind. Seconds go through dtoa::format instead.
    switch (kind) {
    case form_kind::SINGLE:
    case form_kind::SINGLE_PERCENT:
    case form_kind::COORDINATE: n = print(7); break;
    case form_kind::PERCENT: n = print(13); break;
    case form_kind::SECONDS: {
        dtoa::text_t f = dtoa::format(d, 6, false);
        std::memcpy(s, f.chars, static_cast<size_t>(f.length) + 1);
        n = f.length;
        break;
    }
    default: n = print(16); break;
    }

    // A long text that ends in ...01 or ...99 is a binary fraction showing
    // through: print it once more with fewer digits.
    char* e = nullptr;
    // The loop runs at most twice: attempt 0 may print again, and attempt 1 only locates the
    // exponent in the new text. length counts the mantissa with its sign and point, and needed
    // allows one more for a leading 0 when there is no exponent. For example, 123456789.0123401 is
    // 17 characters, over 16, and ends in 01, so it is printed again with 14 digits as
    // 123456789.01234. Single, seconds and coordinate kinds retry with 5 digits.
    for (int attempt = 0;; attempt++) {
        e = static_cast<char*>(std::memchr(s, 'e', static_cast<size_t>(n)));
        int length = e ? static_cast<int>(e - s) : n;
        if (!pretty || attempt > 0) break;
        const char* first = s[0] == '-' ? s + 1 : s;
        int needed = (!e && *first == '0') ? 17 : 16;
        if (length <= needed) break;
        const char* last2 = s + length - 2;
        if (!((last2[0] == '0' && last2[1] == '1') || (last2[0] == '9' && last2[1] == '9'))) break;
        bool short_kind = kind == form_kind::SINGLE || kind == form_kind::SECONDS ||
                          kind == form_kind::COORDINATE;
        n = print(short_kind ? 5 : 14);
    }

    // "1e+020" -> "1e20", "1e-005" -> "1e-5".
    if (e) {
        // Drops a plus sign, keeps a minus, and skips leading zeros of the exponent while keeping
        // its last digit, so an all-zero exponent still shows one 0.
        char* p = e + 1;
        char* q = p;
        if (*q == '+') q++;
        else if (*q == '-') *p++ = *q++;
        while (*q == '0' && q[1] != '\0') q++;
        std::memmove(p, q, std::strlen(q) + 1);
        n = static_cast<int>(std::strlen(s));
    }

    if (percent) {
        s[n++] = '%';
        s[n] = '\0';
    } else if ((kind == form_kind::SINGLE || kind == form_kind::FLOAT) &&
               !std::memchr(s, '.', static_cast<size_t>(n))) {
        // A float or single text with no point gets .0 before any exponent: 3 becomes 3.0 and 1e20
        // becomes 1.0e20. The memmove shifts the exponent part and the terminator two bytes right.
        char* at = static_cast<char*>(std::memchr(s, 'e', static_cast<size_t>(n)));
        if (!at) at = s + n;
        std::memmove(at + 2, at, static_cast<size_t>(s + n - at) + 1);
        at[0] = '.';
        at[1] = '0';
        n += 2;
    }
    t.length = n;
    return t;
}

// Returns the IEEE result of one operation, so division by zero gives an infinity or NaN rather
// than raising.
double do_math_op(double left, double right, int32_t code) {
    switch (code) {
    case math_op::ADD: return left + right;
    case math_op::SUBTRACT: return left - right;
    case math_op::MULTIPLY: return left * right;
    case math_op::DIVIDE: return left / right;
    case math_op::REMAINDER:
        // right * 0.0 is 0.0 only for a finite right, since infinity or NaN times zero is NaN, so
        // fmod handles only finite divisors. A NaN divisor is returned itself. An infinite divisor
        // leaves a finite left as it is (5 rem infinity is 5) and gives NaN for an infinite left.
        if (right * 0.0 == 0.0) return std::fmod(left, right);
        if (std::isnan(right)) return right;
        return std::isfinite(left) ? left : std::numeric_limits<double>::quiet_NaN();
    default: {
        cell_t w = called_word();
        cell_t t = datatype_cell(TYPE_float_);
        fire(err::cannot_use, &w, &t);
    }
    }
}

// value1 is also the result: the computed double and its type are written back into it.
void do_math(int32_t code) {
    cell_t* value1 = stack::arguments;
    cell_t* value2 = value1 + 1;
    uint8_t t1 = type_of(value1);
    uint8_t t2 = type_of(value2);
    // Dispatches on the second operand. Plain numbers fall through to the double arithmetic at the
    // end, composite, money and vector operands go to their own types' workers, and anything else
    // raises invalid type.
    switch (t2) {
    case TYPE_integer:
    case TYPE_float_:
    case TYPE_percent:
    case TYPE_time: break;
    case TYPE_char_:
        if (t1 == TYPE_time || t1 == TYPE_percent) integer::fire_invalid_type(value2);
        break;
    case TYPE_pair:
    case TYPE_point2d:
    case TYPE_point3d:
    case TYPE_tuple:
        if (t1 == TYPE_time) integer::fire_invalid_type(value2);
        // The swap below computes value2 op value1: right only for the
        // operations that commute.
        if (code != math_op::ADD && code != math_op::MULTIPLY) integer::fire_not_related(t2);
        {
            cell_t v1 = *value1;
            *value1 = *value2;
            *value2 = v1;
            // An integer first operand, now in value2, becomes a float! so the other type's worker
            // meets a double: 2 * 3x4 reaches that worker as 3x4 * 2.0.
            if (t1 == TYPE_integer) {
                value2->header = TYPE_float_;
                cell::put_float(value2, static_cast<double>(static_cast<int32_t>(v1.data2)));
            }
        }
        integer::run_type_math(t2, code, value1);
        return;
    case TYPE_money:
        // Money accepts only math_op codes up to REMAINDER, and no time! first operand.
        if (t1 == TYPE_time || code > math_op::REMAINDER) integer::fire_invalid_type(value2);
        money::do_math(code);
        return;
    case TYPE_vector:
        if (t1 == TYPE_time) integer::fire_invalid_type(value2);
        vector::do_math(code);
        return;
    default: integer::fire_invalid_type(value2);
    }

    double left = number_of(value1);
    double right = number_of(value2);
    double result = do_math_op(left, right, code);
    // An integer! first operand gives float!, exactly one time! operand gives time!, a percent!
    // first operand keeps percent!, and otherwise the first operand's type stays. So 3 + 0.5 gives
    // float! 3.5, and 10% * 2 stays percent!.
    uint8_t type = t1 == TYPE_integer ? static_cast<uint8_t>(TYPE_float_) : t1;
    if ((t1 == TYPE_time) != (t2 == TYPE_time)) type = TYPE_time;
    else if (t1 == TYPE_percent) type = TYPE_percent;
    cell::put_float(value1, result);
    cell::set_type(value1, type);
}

// Scales a 31-bit draw, where 0 gives 0 and 2147483647 gives exactly max. The secure path joins
// two draws, the second as whole steps and the first as a fraction of one, then divides by
// 2^31/max. Its results are finer grained, and two maximal draws give exactly max.
double random_scaled(double max, bool secure) {
    if (!secure) {
        // Draws are 0..2^31-1; reading one as signed would give results of
        // the other sign half the time.
        int32_t r = random::rand() & 0x7FFFFFFF;
        return r / 2147483647.0 * max;
    }
    int32_t r1 = random::rand_secure() & 0x7FFFFFFF;
    int32_t r2 = random::rand_secure() & 0x7FFFFFFF;
    return (r2 + r1 / 2147483647.0) / (2147483648.0 / max);
}

// --- actions ------------------------------------------------------------------

namespace {

// make and to float!/percent!; returning: its caller is the to action's
// entry, and a value that converts to no number is raised with
// integer::pend_bad_to_arg (nullptr then).
template <bool returning> cell_t* convert(cell_t* proto, cell_t* spec, int32_t type) {
    // In the returning form the error is left pending and the caller sees nullptr; otherwise it is
    // raised at once.
    auto bad_arg = [](int32_t t, const cell_t* v) {
        if constexpr (returning) integer::pend_bad_to_arg(t, v);
        else integer::fire_bad_to_arg(t, v);
    };
    double d = 0.0;
    // Any spec type not handled below is a bad argument for the target type.
    switch (type_of(spec)) {
    case TYPE_char_:
    case TYPE_integer: d = number_of(spec); break;
    case TYPE_time:
    case TYPE_float_:
    case TYPE_percent: d = cell::get_float(spec); break;
    case TYPE_string:
    case TYPE_file:
    case TYPE_url:
    case TYPE_tag:
    case TYPE_email:
    case TYPE_ref: {
        char text[400];
        // The text is checked by hand before dtoa::strtod reads it, so any stray or trailing
        // character makes the whole spec a bad argument.
        int32_t n = integer::read_ascii(spec, text, sizeof text);
        // A number: sign, digits with an optional point, an optional
        // exponent; a percent! target also takes a trailing "%".
        int32_t extra = 0;
        // For a percent! target the trailing % is removed before checking, and extra then carries
        // -2 into dtoa::strtod.
        if (n > 0 && type == TYPE_percent && text[n - 1] == '%') {
            n--;
            extra = -2;
        }
        int32_t i = 0, digits = 0;
        if (n > 0 && (text[0] == '+' || text[0] == '-')) i++;
        // Apostrophes are accepted only after a first digit and add no digit: 1'000 passes, while
        // '1 stops at once and fails.
        while (i < n &&
               (std::isdigit(static_cast<unsigned char>(text[i])) || (digits && text[i] == '\''))) {
            digits += text[i] != '\'';
            i++;
        }
        // A comma decimal point is rewritten as a point, so 1,5 reads as 1.5. Fraction digits
        // count too, so .5 passes.
        if (i < n && (text[i] == '.' || text[i] == ',')) {
            text[i++] = '.';
            while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) digits++, i++;
        }
        // An exponent is taken only when at least one digit follows the e and its sign. Otherwise
        // i stays at the e and the check below fails, as for 1e or 1e+.
        if (digits && i + 1 < n && (text[i] == 'e' || text[i] == 'E')) {
            int32_t j = i + 1;
            if (text[j] == '+' || text[j] == '-') j++;
            int32_t exp_digits = 0;
            while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) exp_digits++, j++;
            if (exp_digits) i = j;
        }
        // Rejects empty text, text with no digit (a lone sign or point), and text with anything
        // left unread.
        if (n <= 0 || digits == 0 || i != n) {
            bad_arg(type, spec);
            return nullptr;
        }
        // Apostrophes group digits; the reader takes digits only.
        char clean[400];
        int32_t k = 0;
        for (int32_t j = 0; j < n; j++)
            if (text[j] != '\'') clean[k++] = text[j];
        // clean holds at most n characters, so it fits in the same 400 bytes as text.
        d = dtoa::strtod(clean, clean + k, extra);
        break;
    }
    case TYPE_binary: {
        series_buffer_t* s = string::buffer_of(spec);
        int32_t available = s->used() - static_cast<int32_t>(spec->data1);
        const uint8_t* p = s->head_ptr() + spec->data1;
        uint64_t u = 0;
        // Up to eight bytes from the series position become the double's bits, the first byte most
        // significant. Fewer bytes fill only the low end, so bytes 01 02 give the bit pattern
        // 0x0102, a subnormal.
        for (int32_t i = 0; i < available && i < 8; i++) u = u << 8 | p[i];
        std::memcpy(&d, &u, 8);
        break;
    }
    case TYPE_block:
    case TYPE_paren:
    case TYPE_hash: {
        // A block, paren or hash of exactly two numbers is read as a mantissa and a power of ten,
        // with the exponent truncated: [15 -1] gives 1.5 and [2 3.7] gives 2000.0.
        if (block::rs_length_q(spec) != 2) {
            bad_arg(type, spec);
            return nullptr;
        }
        cell_t* items = block::rs_head(spec);
        for (int i = 0; i < 2; i++) {
            uint8_t t = type_of(items + i);
            if (t != TYPE_integer && t != TYPE_float_) {
                // Item errors name float!, whatever the target type.
                bad_arg(TYPE_float_, items + i);
                return nullptr;
            }
        }
        d = number_of(items) * std::pow(10.0, std::trunc(number_of(items + 1)));
        break;
    }
    case TYPE_money: d = money::to_float(spec); break;
    default: bad_arg(type, spec); return nullptr;
    }
    // The header is assigned whole, clearing any flags proto carried.
    proto->header = static_cast<uint32_t>(type);
    cell::put_float(proto, d);
    return proto;
}

}  // namespace

cell_t* make(cell_t* proto, cell_t* spec, int32_t type) {
    return convert<false>(proto, spec, type);
}
cell_t* to_from_entry(cell_t* proto, cell_t* spec, int32_t type) {
    return convert<true>(proto, spec, type);
}

// With seed, the double's two words are combined into the seed and the value becomes unset.
// Otherwise the value is replaced by a draw between 0 and itself, keeping its type.
cell_t* random(cell_t* value, bool seed, bool secure, bool) {
    if (seed) {
        random::srand(static_cast<int32_t>(value->data2 ^ value->data3));
        value->header = TYPE_unset;
        return value;
    }
    cell::put_float(value, random_scaled(cell::get_float(value), secure));
    return value;
}

// Returns limit less the text's length, which is negative when the text ran over.
int32_t form(cell_t* value, cell_t* buffer, bool, int32_t limit) {
    text_t t = form_float(cell::get_float(value), form_kind::FLOAT);
    string::concatenate_literal(buffer, t.text);
    return limit - t.length;
}

int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    dtoa::text_t t = dtoa::format(cell::get_float(value), 0, true);
    string::concatenate_literal(buffer, t.chars);
    return how.limit - t.length;
}

namespace {

// An ordering test with its operands swapped: the money's compare answers
// for a float on the left, and its answer negated holds for the orders it
// gives, and, with the test mirrored, for NaN too, which fails every one.
int32_t mirrored(int32_t op) {
    switch (op) {
    case actions::cmp::LESSER: return actions::cmp::GREATER;
    case actions::cmp::LESSER_EQUAL: return actions::cmp::GREATER_EQUAL;
    case actions::cmp::GREATER: return actions::cmp::LESSER;
    case actions::cmp::GREATER_EQUAL: return actions::cmp::LESSER_EQUAL;
    default: return op;
    }
}

// A float against money, by the money's compare (quiet: its quiet compare,
// which asks for the call where reading the float as an amount raises).
// Out of line: the compares of numbers pay nothing for it.
[[gnu::noinline]] int32_t against_money(cell_t* value1, cell_t* value2, int32_t op, bool quiet) {
    // Returns -2 (not comparable) when value1 is not a float!. Other answers are negated because
    // money compared itself with the float on the right; -2 and ASK_CALL pass unchanged. For
    // example, $2 against 1.5 answers 1, so the float is reported as -1, the lesser.
    if (type_of(value1) != TYPE_float_) return -2;
    int32_t r = quiet ? money::compare_quiet(value2, value1, mirrored(op))
                      : money::compare(value2, value1, mirrored(op));
    return r == -2 || r == actions::cmp::ASK_CALL ? r : -r;
}

template <bool quiet> int32_t compare_with(cell_t* value1, cell_t* value2, int32_t op) {
    uint8_t t2 = type_of(value2);
    // Ops 2, 9 and 12 require the same datatype: a float! against an integer! or percent! answers
    // 1 (unequal) before any number is read.
    if ((op == 2 || op == 9 || op == 12) && type_of(value1) != t2) return 1;
    double a = cell::get_float(value1);
    double b;
    switch (t2) {
    case TYPE_integer:
    case TYPE_float_:
    case TYPE_percent:
    case TYPE_time: b = number_of(value2); break;
    case TYPE_money: return against_money(value1, value2, op, quiet);
    default: return -2;
    }
    // Ops 0 and 1 use the tolerant test, op 2 uses exact ==, and op 9 compares bits. So 0.0 and
    // -0.0 are equal under op 2 but not under op 9, and a NaN matches a NaN of identical bits only
    // under op 9.
    switch (op) {
    case 0:
    case 1: return almost_equal_q(a, b) ? 0 : 1;
    case 2: return a == b ? 0 : 1;
    case 9: return bits_of(a) == bits_of(b) ? 0 : 1;
    case 3:
    case 4:
    case 5:
    case 6:
        // Every ordering test with NaN is false.
        if (std::isnan(a) || std::isnan(b)) return op <= 4 ? 1 : -1;
        return (a > b) - (a < b);
    default:
        // Sorting and searching: NaN equals only NaN and sorts last, so
        // it cannot match every number.
        return order(a, b);
    }
}

// The quiet compare: money reads the float as an amount, which raises for
// more places than an amount keeps; there the call decides.
int32_t compare_quiet(cell_t* value1, cell_t* value2, int32_t op) {
    return compare_with<true>(value1, value2, op);
}

}  // namespace

int32_t compare(cell_t* value1, cell_t* value2, int32_t op) {
    return compare_with<false>(value1, value2, op);
}

// Works in place on the first argument and keeps its type, so a percent! or time! stays one.
void absolute() {
    cell_t* v = stack::arguments;
    cell::put_float(v, std::fabs(cell::get_float(v)));
}

void add() { do_math(math_op::ADD); }
void subtract() { do_math(math_op::SUBTRACT); }
void multiply() { do_math(math_op::MULTIPLY); }
void divide() { do_math(math_op::DIVIDE); }
void remainder() { do_math(math_op::REMAINDER); }

cell_t* negate(cell_t* value) {
    // 0.0 - x turns a zero of either sign into +0.0, where unary minus would flip the sign bit;
    // other values just change sign.
    cell::put_float(value, 0.0 - cell::get_float(value));
    return value;
}

// The exponent must be integer! or float!, or expect-arg names its type. The base keeps its own
// type, so a percent! base stays percent!.
void power() {
    cell_t* base = stack::arguments;
    cell_t* exponent = base + 1;
    uint8_t te = type_of(exponent);
    if (te != TYPE_integer && te != TYPE_float_) {
        cell_t w = called_word();
        cell_t t = datatype_cell(te);
        fire(err::expect_arg, &w, &t);
    }
    cell::put_float(base, std::pow(cell::get_float(base), number_of(exponent)));
}

cell_t* round(cell_t* value, cell_t* scale, round_options_t how) {
    // Without a scale, a percent! rounds to steps of 0.01 and anything else to whole units.
    bool percent = type_of(value) == TYPE_percent;
    double s = percent ? 0.01 : 1.0;
    if (scale) {
        switch (type_of(scale)) {
        case TYPE_money: integer::fire_not_related(TYPE_money);
        case TYPE_integer:
        case TYPE_float_:
        case TYPE_percent:
        case TYPE_time: break;
        default: integer::fire_invalid_type(scale);
        }
        // The scale's sign is dropped. For a percent! value the scale is also divided by 100, so a
        // scale of 5 means steps of 0.05.
        s = std::fabs(number_of(scale));
        if (percent) s /= 100.0;
    }
    double v = cell::get_float(value);
    // A value with no fractional digits at this scale, or a scale of
    // nothing, leaves the value as it is.
    if (s < std::ldexp(std::fabs(v), -53) || s == 0.0) return value;

    double d, f = 1.0;
    int e = 0;
    // Scales of 1 or more divide. Smaller scales multiply by f = 1/s: s = 0.01 gives f = 100 and
    // turns 1.2345 into 123.45.
    if (s >= 1.0) {
        d = v / s;
    } else {
        double m = std::frexp(s, &e);
        // For scales in the subnormal range 1/s would overflow. So s is replaced by its mantissa
        // in [0.5, 1) and v is shifted by 2^-e, which the final ldexp undoes. e is 0 otherwise, so
        // that ldexp changes nothing.
        if (e <= -1022) {
            s = m;
            v = std::ldexp(v, -e);
        } else {
            e = 0;
        }
        f = 1.0 / s;
        d = v * f;
    }

    // toward is d truncated toward zero, and away is the next whole number away from zero.
    double a = std::fabs(d);
    double fl = std::floor(a);
    double half = fl + 0.5;
    double toward = d < 0 ? 0.0 - fl : fl;
    double away = d < 0 ? 0.0 - std::ceil(a) : std::ceil(a);
    double n;
    // Directed modes are checked first. Otherwise a magnitude off the half goes to the nearer
    // neighbour, and an exact half is settled by the mode. For 2.5, even gives 2, half_down 2,
    // half_ceiling 3 and the default 3; for -2.5 they give -2, -2, -2 and -3.
    if (how.down) n = toward;
    else if (how.floor) n = std::floor(d);
    else if (how.ceiling) n = std::ceil(d);
    else if (a > half) n = away;
    else if (a < half) n = toward;
    else if (how.even) n = std::fmod(fl, 2.0) >= 1.0 ? away : toward;
    else if (how.half_down) n = toward;
    else if (how.half_ceiling) n = std::ceil(d);
    else n = away;

    double result;
    if (s >= 1.0) {
        result = n * s;
        if (std::fabs(result) == DBL_MAX) fire(err::overflow);
    } else {
        // Dividing n by f and shifting back by e returns to the value's units: n = 123 with f =
        // 100 gives 1.23.
        result = std::ldexp(n / f, e);
    }

    // An integer! scale makes an integer! result, so 2.5 with a scale of 1 gives integer! 3. A NaN
    // result fails both bounds tests and also raises overflow.
    if (scale && type_of(scale) == TYPE_integer) {
        // The result must fit an integer! rather than wrap.
        if (!(result < 2147483648.0 && result > -2147483649.0)) fire(err::overflow);
        value->header = (value->header & ~HEADER_TYPE_MASK) | TYPE_integer;
        value->data2 = static_cast<uint32_t>(static_cast<int32_t>(result));
        return value;
    }
    cell::put_float(value, result);
    // Other scales give the scale's type. For 1.26 at scale 0.1, f = 10 and d = 12.6, which rounds
    // to 13 and comes back as float! 1.3.
    if (scale) cell::set_type(value, type_of(scale));
    return value;
}

namespace {

// Parity of the whole part; huge values are all even, and values with no
// whole part to speak of (infinities, NaN) raise overflow.
bool odd_whole(double d) {
    // -3.7 truncates to -3, whose fmod by 2 is -1; the != test counts that negative remainder as
    // odd.
    if (!std::isfinite(d)) fire(err::overflow);
    return std::fmod(std::trunc(d), 2.0) != 0.0;
}

}  // namespace

bool even_q(cell_t* value) { return !odd_whole(cell::get_float(value)); }
bool odd_q(cell_t* value) { return odd_whole(cell::get_float(value)); }

// ACT_to gets make, the raising form of convert. quiet_compare is set directly on the record,
// beside the compare action.
void init() {
    datatype::record_t r(TYPE_float_, 0, "float!");
    r.own<ACT_make>(make);
    r.own<ACT_random>(random);
    r.own<ACT_to>(make);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_compare>(compare);
    r.quiet_compare = compare_quiet;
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
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::float_
