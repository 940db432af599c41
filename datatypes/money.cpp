/*
 * Implements the money! datatype: a cell holds a sign flag, a currency index and 22 packed decimal
 * digits that count hundred-thousandths of a unit. get_amount and put_amount turn those digits
 * into one wide integer and back, and every operation works on that integer. Arithmetic and
 * comparison first turn each side into an operand_t (magnitude, sign, currency), compute on
 * magnitudes, and write a fresh money cell or raise. Currency indexes are 1-based positions in
 * system/locale/currencies/list, looked up on every use. Floats are read through their shortest
 * digits, text is split by the lexer, and init registers each action with the datatype registry.
 */
#include "datatypes/money.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/datatype.h"
#include "datatypes/float.h"
#include "datatypes/integer.h"
#include "datatypes/none.h"
#include "datatypes/object.h"
#include "datatypes/registry.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/word.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "runtime/alloc.h"
#include "runtime/decimal_digits.h"
#include "runtime/dtoa.h"
#include "runtime/fire.h"
#include "runtime/random.h"
#include "runtime/stack.h"
#include "runtime/words.h"

namespace zuv::money {

namespace {

// The last four digits of an amount (bytes 9 and 10) are split off with this divisor, so that the
// rest fits in 64 bits.
constexpr uint64_t TEN4 = 10000ULL;
constexpr uint64_t UNIT = 100000ULL;  // hundred-thousandths in one unit

// Powers of ten up to 10^38, the last that fits.
struct power_table {
    // value[n] is 10^n. It is filled at compile time, and pow10 reads it unchecked, so callers
    // must keep n within 0-38.
    amount_t value[39];
    constexpr power_table() : value() {
        value[0] = 1;
        for (int i = 1; i < 39; i++) value[i] = value[i - 1] * 10;
    }
};
constexpr power_table powers;
inline amount_t pow10(int32_t n) { return powers.value[n]; }
// Every stored magnitude stays below this. Sums, products, quotients and roundings are checked
// against it before put_amount, whose leading byte could not take a larger value.
constexpr amount_t LIMIT = powers.value[DIGITS];  // first amount that does not fit

// Divisions by constants stay in 64 bits when the amount does.
inline amount_t divide_small(amount_t v, uint64_t d) {
    // Uses a 64-bit division when the top 64 bits of the amount are zero. Otherwise it divides the
    // full wide value. The quotient is the same either way.
    return (v >> 64) == 0 ? amount_t(static_cast<uint64_t>(v) / d) : v / d;
}

// Each packed byte as its two-digit value.
struct bcd_table {
    // Maps a packed byte to its value. For example, 0x47 (high nibble 4, low nibble 7) maps to 47.
    // Nibbles above 9 give values past 99, which no stored amount holds.
    uint8_t value[256];
    constexpr bcd_table() : value() {
        for (int i = 0; i < 256; i++) value[i] = static_cast<uint8_t>((i >> 4) * 10 + (i & 15));
    }
};
constexpr bcd_table bcd;

// A datatype! cell naming type, used as the argument of the errors below.
cell_t datatype_cell(int32_t type) {
    cell_t c{};
    datatype::make_at(&c, type);
    return c;
}

[[noreturn]] void fire_type_limit() {
    cell_t t = datatype_cell(TYPE_money);
    fire(err::type_limit, &t);
}

[[noreturn]] void fire_bad_make(const cell_t* spec) {
    cell_t t = datatype_cell(TYPE_money);
    fire(err::bad_make_arg, &t, spec);
}

[[noreturn]] void fire_bad_make_float(double d) {
    cell_t f{};
    float_::make_at(&f, d);
    fire_bad_make(&f);
}

// Counts decimal digits by comparing against rising powers: 0 through 9 give 1, 10 gives 2, and
// 10^38 or more gives 39.
int32_t digit_count(amount_t v) {
    int32_t n = 1;
    while (n < 39 && v >= pow10(n)) n++;
    return n;
}

// A field of an object value by predefined word; nullptr when the value is
// no object or has no such field.
const cell_t* field_of(const cell_t* obj, words::id w) {
    if (!obj || type_of(obj) != TYPE_object) return nullptr;
    return _context::get_in(static_cast<int32_t>(words::symbol_of(w)), object::context_of(obj));
}

// system/locale/currencies/list, or nullptr before the system object exists.
const cell_t* currency_list() {
    // A symbol of 0 means the word system was never interned. That happens, like a missing global
    // context, before the system object is built, and no currency can be found then.
    if (_context::global_node == 0 || words::symbol_of(words::id::system) == 0) return nullptr;
    const cell_t* system = _context::get_in(
        static_cast<int32_t>(words::symbol_of(words::id::system)), _context::global_node);
    const cell_t* list = field_of(
        field_of(field_of(system, words::id::locale), words::id::currencies), words::id::list);
    return list && type_of(list) == TYPE_block ? list : nullptr;
}

// system/options/money-digits as places to write: 2 when unset or no
// integer, 5 at most.
int32_t fraction_places(bool all) {
    // all, as used by mold's all option, forces every one of the five stored places.
    if (all) return FRACTION_DIGITS;
    const cell_t* system =
        _context::global_node == 0
            ? nullptr
            : _context::get_in(static_cast<int32_t>(words::symbol_of(words::id::system)),
                               _context::global_node);
    const cell_t* places = field_of(field_of(system, words::id::options), words::id::money_digits);
    if (!places || type_of(places) != TYPE_integer) return 2;
    int32_t n = integer::get(places);
    // A setting above five is capped at five. A negative setting is returned as it is, and
    // write_text then writes no decimal point for it.
    return n > FRACTION_DIGITS ? FRACTION_DIGITS : n;
}

// An operand of the arithmetic: magnitude, sign and currency.
struct operand_t {
    // v is in hundred-thousandths. currency is 0 for none, else a 1-based index into the currency
    // list.
    amount_t v;
    bool negative;
    int32_t currency;
};

operand_t read(const cell_t* c) {
    amount_t v = get_amount(c);
    // A sign flag on a zero amount is dropped, so -$0 and $0 compare and add as the same value.
    return {v, sign_q(c) && v != 0, currency_of(c)};
}

// Any operand type the arithmetic takes, converted; invalid-type otherwise.
operand_t convert(const cell_t* c) {
    cell_t m{};
    switch (type_of(c)) {
    // Integers and floats come in without a currency. A percent goes through the same non-strict
    // float reading as a float, so places past the fifth are cut off.
    case TYPE_money: return read(c);
    case TYPE_integer: from_integer(&m, integer::get(c)); break;
    case TYPE_float_:
    case TYPE_percent: from_float(&m, float_::get(c), false); break;
    default: integer::fire_invalid_type(c);
    }
    return read(&m);
}

// The amounts are compared by sign, then magnitude.
int32_t compare_amounts(const operand_t& a, const operand_t& b) {
    // Signs are compared first, so any negative amount sorts below zero and any positive amount
    // above it. Within the same sign, magnitudes decide, reversed for negatives: -5 against -3
    // gives r = 1, then -1.
    int32_t sa = a.v == 0 ? 0 : a.negative ? -1 : 1;
    int32_t sb = b.v == 0 ? 0 : b.negative ? -1 : 1;
    if (sa != sb) return sa < sb ? -1 : 1;
    if (a.v == b.v) return 0;
    int32_t r = a.v < b.v ? -1 : 1;
    return sa < 0 ? -r : r;
}

// A symbol's name read in place (asking for it NUL-terminated may allocate).
void name_of(int32_t symbol, const uint8_t** text, int32_t* length) {
    // The symbol's name buffer is read directly. The text has no NUL, so length is its byte count.
    series_buffer_t* s = alloc::buffer(symbol::cell_of(symbol)->data3);
    *text = s->head_ptr();
    *length = s->used();
}

bool name_is(int32_t symbol, const char* code) {
    const uint8_t* text;
    int32_t length;
    name_of(symbol, &text, &length);
    // A case-insensitive match of the whole name: a name longer or shorter than code never
    // matches, even when one is a prefix of the other.
    return length == static_cast<int32_t>(std::strlen(code)) &&
           strncasecmp(reinterpret_cast<const char*>(text), code, static_cast<size_t>(length)) == 0;
}

// The code of a currency index into out (at most 3 characters and a NUL);
// false when unknown.
bool currency_text(int32_t index, char out[4]) {
    cell_t w;
    // Index 0 means no currency and has no text, and so does an index past the list or one whose
    // item is not a word.
    if (index == 0 || !currency_word(index, &w)) return false;
    const uint8_t* text;
    int32_t length;
    name_of(word::symbol_of(&w), &text, &length);
    // Longer currency names are cut to three characters so the result fits out with its NUL.
    if (length > 3) length = 3;
    std::memcpy(out, text, static_cast<size_t>(length));
    out[length] = 0;
    return true;
}

}  // namespace

// --- the cell ----------------------------------------------------------------------------

amount_t get_amount(const cell_t* c) {
    // Eight digits at a time in 32 bits, then the 18 leading digits in 64.
    const uint8_t* d = digits_of(c);
    // Reads four packed bytes, starting at byte i, as an eight-digit number below 10^8, which fits
    // in 32 bits.
    auto eight = [d](int32_t i) {
        return ((bcd.value[d[i]] * 100u + bcd.value[d[i + 1]]) * 100u + bcd.value[d[i + 2]]) *
                   100u +
               bcd.value[d[i + 3]];
    };
    // Byte 0 gives the top two digits, then two runs of eight, for 18 digits below 10^18, which
    // fits in 64 bits. Bytes 9-10 give the last four digits.
    uint64_t high = (bcd.value[d[0]] * 100000000ULL + eight(1)) * 100000000ULL + eight(5);
    uint32_t low = bcd.value[d[9]] * 100u + bcd.value[d[10]];
    // The 18 leading digits are shifted up by four decimal places and the low four are added:
    // amount = high x 10^4 + low.
    return static_cast<amount_t>(high) * TEN4 + low;
}

namespace {

// Each value 0-99 as its packed byte.
struct pack_table {
    uint8_t byte[100];
    constexpr pack_table() : byte() {
        // Packs a value 0-99 into a byte with the tens in the high nibble: 47 becomes 0x47, the
        // inverse of bcd.
        for (int i = 0; i < 100; i++) byte[i] = static_cast<uint8_t>((i / 10) << 4 | i % 10);
    }
};
constexpr pack_table pack;

// Eight digits (below 10^8) into four packed bytes.
inline void pack8(uint8_t* d, uint32_t v) {
    // Splits v into two four-digit halves and each half into two-digit pairs. For example,
    // 12345678 gives bytes 0x12 0x34 0x56 0x78.
    uint32_t high = v / 10000, low = v % 10000;
    d[0] = pack.byte[high / 100];
    d[1] = pack.byte[high % 100];
    d[2] = pack.byte[low / 100];
    d[3] = pack.byte[low % 100];
}

}  // namespace

void put_amount(cell_t* c, amount_t amount) {
    // Digits 1-2, 3-10, 11-18 and 19-22, in 64 and 32 bits.
    uint8_t* d = digits_of(c);
    // Precondition: amount < LIMIT. high then holds the leading 18 digits and low the last four.
    uint64_t high = static_cast<uint64_t>(divide_small(amount, TEN4));
    uint32_t low = static_cast<uint32_t>(amount - static_cast<amount_t>(high) * TEN4);
    // top holds digits 1-10. Its quotient by 10^8 is two digits for byte 0, and its remainder
    // fills bytes 1-4. high's remainder by 10^8 fills bytes 5-8.
    uint64_t top = high / 100000000ULL;
    pack8(d + 5, static_cast<uint32_t>(high % 100000000ULL));
    pack8(d + 1, static_cast<uint32_t>(top % 100000000ULL));
    d[0] = pack.byte[top / 100000000ULL];
    d[9] = pack.byte[low / 100];
    d[10] = pack.byte[low % 100];
}

int32_t signum(const cell_t* value) {
    const uint8_t* d = digits_of(value);
    // Any nonzero byte makes the value nonzero, and only then does the sign flag count. An
    // all-zero amount gives 0 whatever its flag says.
    for (int32_t i = 0; i < DIGIT_BYTES; i++)
        if (d[i]) return sign_q(value) ? -1 : 1;
    return 0;
}

int32_t significant_digits(const uint8_t* digits) {
    // Digit n sits in byte (n - 1) / 2, odd n in the high nibble. The first nonzero digit from the
    // top gives the count. A zero amount counts as one digit.
    for (int32_t n = 1; n <= DIGITS; n++) {
        uint8_t b = digits[(n - 1) / 2];
        if ((n & 1 ? b >> 4 : b & 15) != 0) return DIGITS - n + 1;
    }
    return 1;
}

// Returns the 1-based position of the first word in the currency list whose resolved symbol equals
// the given one, so any word type in the list matches. Returns -1 when nothing matches or there is
// no list.
int32_t find_currency(int32_t symbol) {
    const cell_t* list = currency_list();
    if (!list) return -1;
    cell_t l = *list;
    int32_t n = block::rs_length_q(&l);
    cell_t* items = block::rs_head(&l);
    int32_t wanted = symbol::resolve(symbol);
    for (int32_t i = 0; i < n; i++)
        if (word::any_word_q(type_of(items + i)) &&
            symbol::resolve(word::symbol_of(items + i)) == wanted)
            return i + 1;
    return -1;
}

// Like find_currency, but matches by case-insensitive name text, as the lexer gives a currency
// code from source text.
int32_t find_currency_code(const char* code) {
    const cell_t* list = currency_list();
    if (!list) return -1;
    cell_t l = *list;
    int32_t n = block::rs_length_q(&l);
    cell_t* items = block::rs_head(&l);
    for (int32_t i = 0; i < n; i++)
        if (word::any_word_q(type_of(items + i)) && name_is(word::symbol_of(items + i), code))
            return i + 1;
    return -1;
}

bool currency_word(int32_t index, cell_t* out) {
    const cell_t* list = currency_list();
    if (!list || index < 1) return false;
    cell_t l = *list;
    if (index > block::rs_length_q(&l)) return false;
    const cell_t* w = block::rs_head(&l) + index - 1;
    if (!word::any_word_q(type_of(w))) return false;
    *out = *w;
    // A list item of any word type is returned as a plain word without its new-line flag, ready to
    // be pushed or picked.
    cell::set_type(out, TYPE_word);
    cell::clear_new_line(out);
    return true;
}

cell_t* make_at(cell_t* cell, bool negative, int32_t currency, const uint8_t* digits) {
    // The cell reads as unset while its currency and digits are written. Its money header and sign
    // go in last.
    cell->header = TYPE_unset;
    cell->data1 = cell->data2 = cell->data3 = 0;
    set_currency(cell, currency);
    std::memcpy(digits_of(cell), digits, DIGIT_BYTES);
    cell->header = TYPE_money | (negative ? SIGN_FLAG : 0);
    return cell;
}

cell_t* make_amount(cell_t* cell, bool negative, int32_t currency, amount_t amount) {
    // Built in a local cell and then stored whole, so cell gets its header, currency and digits in
    // one assignment.
    cell_t c{TYPE_money | (negative ? SIGN_FLAG : 0), 0, 0, 0};
    set_currency(&c, currency);
    put_amount(&c, amount);
    *cell = c;
    return cell;
}

cell_t* push(bool negative, int32_t currency, amount_t amount) {
    return make_amount(stack::push_slot(), negative, currency, amount);
}

// --- conversions ---------------------------------------------------------------------------

cell_t* from_text(cell_t* cell, bool negative, const char* code, const char* whole,
                  int32_t whole_count, const char* fraction, int32_t fraction_count) {
    int32_t currency = 0;
    if (code) {
        // An unknown currency code makes the text unreadable as money, and the caller gets
        // nullptr.
        currency = find_currency_code(code);
        if (currency < 0) return nullptr;
    }
    amount_t v = 0;
    int32_t digits = 0;
    for (int32_t i = 0; i < whole_count; i++) {
        // Characters other than digits in the whole part are skipped, and so are leading zeros.
        // Only significant digits count against INTEGER_DIGITS, so "000'012" reads as 12.
        if (whole[i] < '0' || whole[i] > '9') continue;
        if (digits == 0 && whole[i] == '0') continue;
        if (++digits > INTEGER_DIGITS) return nullptr;
        v = v * 10 + static_cast<uint32_t>(whole[i] - '0');
    }
    // Exactly five fraction digits are always appended: short fractions are padded with zeros and
    // digits past the fifth are dropped. Whole "1'234" with fraction "5" gives v = 1234 x 10^5 +
    // 50000 = 123450000.
    for (int32_t i = 0; i < FRACTION_DIGITS; i++)
        v = v * 10 + (i < fraction_count ? static_cast<uint32_t>(fraction[i] - '0') : 0);
    return make_amount(cell, negative, currency, v);
}

cell_t* from_integer(cell_t* cell, int32_t value) {
    // The magnitude is taken in 64 bits so that the lowest int32 value negates without overflow.
    uint64_t magnitude = value < 0 ? 0ULL - static_cast<uint64_t>(static_cast<int64_t>(value))
                                   : static_cast<uint64_t>(value);
    return make_amount(cell, value < 0, 0, static_cast<amount_t>(magnitude) * UNIT);
}

int32_t to_integer(const cell_t* value) {
    // The integer part is truncated toward zero. -2.9 money becomes -2.
    amount_t whole = get_amount(value) / UNIT;
    bool negative = signum(value) < 0;
    // The bound is one larger for negatives: 2147483648 whole units still fit as the lowest int32.
    if (whole > (negative ? amount_t(2147483648ULL) : amount_t(2147483647ULL))) {
        cell_t t = datatype_cell(TYPE_integer);
        fire(err::type_limit, &t);
    }
    int64_t n = static_cast<int64_t>(whole);
    return static_cast<int32_t>(negative ? -n : n);
}

namespace {

// The hundred-thousandths of a finite float inside the money range, taken
// from its shortest digits; false where strict refuses more than five places.
bool float_amount(double d, bool strict, amount_t* out) {
    double m = std::fabs(d);
    // Zero's digits carry no exponent to scale by.
    if (m == 0.0) {
        *out = 0;
        return true;
    }
    // A float of five places at most below 1e9 is the one such decimal that
    // reads back as it (floats there lie under 10^-5 apart), hence its
    // shortest digits: the digit generation is most of a comparison of
    // money with a float.
    if (m < 1e9 && !interpreter::general_path_only) {
        // Example: 1.25 gives k = 125000, and 125000 / 1e5 reads back as 1.25, so the amount is
        // 125000. For 0.123456, k / 1e5 reads back as 0.12346, not as m, so the dtoa path below
        // takes over.
        double k = std::nearbyint(m * 1e5);
        if (k / 1e5 == m) {
            *out = static_cast<amount_t>(static_cast<uint64_t>(k));
            return true;
        }
    }
    // The shortest digits that read back as the float: the decimal the
    // float was written as, not its binary expansion.
    dtoa::digits_t t = dtoa::dtoa(m, 0, false);
    amount_t v = 0;
    for (int32_t i = 0; i < t.count; i++) v = v * 10 + static_cast<uint32_t>(t.digits()[i] - '0');
    // value = 0.d1...dn x 10^exponent, so the count of hundred-thousandths
    // is the digits times 10^(exponent - n + 5).
    int32_t shift = t.exponent - t.count + FRACTION_DIGITS;
    if (shift >= 0) {
        v *= pow10(shift);
    } else {
        if (strict) return false;
        // With strict off, digits past the fifth place are truncated: 1234567 / 10 gives 123456,
        // that is 1.23456. A shift of 39 or more leaves no digit.
        v = -shift >= 39 ? 0 : v / pow10(-shift);
    }
    *out = v;
    return true;
}

}  // namespace

cell_t* from_float(cell_t* cell, double d, bool strict) {
    // NaN, infinities and floats outside the money range, past either predicate's limits, all
    // raise bad-make with the float as the argument.
    if (!std::isfinite(d) || float_underflow_q(d) || float_overflow_q(d)) fire_bad_make_float(d);
    // Any zero, including -0.0, becomes an unsigned zero amount with no currency.
    if (d == 0.0) return make_amount(cell, false, 0, 0);
    amount_t v;
    if (!float_amount(d, strict, &v)) fire_bad_make_float(d);
    return make_amount(cell, d < 0, 0, v);
}

double to_float(const cell_t* value) {
    amount_t v = get_amount(value);
    if (v == 0) return 0.0;
    // Below 2^53 the amount and the unit are exact doubles, so one division
    // rounds the quotient once, correctly: the double that reading the digits
    // gives.
    if (v < (amount_t{1} << 53)) {
        // Example: an amount of 150000 gives 150000.0 / 100000.0 = 1.5.
        double d = static_cast<double>(static_cast<uint64_t>(v)) / static_cast<double>(UNIT);
        return signum(value) < 0 ? -d : d;
    }
    // The digits written by hand: snprintf's format parse was most of a
    // quotient of two amounts.
    char text[32];
    uint64_t whole = static_cast<uint64_t>(v / UNIT);
    uint64_t fraction = static_cast<uint64_t>(v % UNIT);
    // Example: an amount of 10^17 + 5 is written as "1000000000000.00005". The fraction is always
    // padded to five digits, so leading zeros after the point are kept.
    int32_t n = decimal_digits::write(text, whole);
    text[n++] = '.';
    n += decimal_digits::write(text + n, fraction, FRACTION_DIGITS);
    int32_t unused = 0;
    double d = dtoa::strtod(text, text + n, 0, &unused);
    if (unused != 0) {
        cell_t t = datatype_cell(TYPE_float_);
        fire(err::bad_to_arg, &t, value);
    }
    return signum(value) < 0 ? -d : d;
}

// --- arithmetic -------------------------------------------------------------------------------

namespace {

// What stops an arithmetic of two converted operands.
enum class fault : uint8_t { none, wrong_denom, type_limit, zero_divide };

// The arithmetic (math_op codes 0-4) of two converted operands, money1 and
// money2 telling which were money, into out (a money cell, or the float of
// a quotient of two amounts); the fault to raise instead, out unchanged.
// The types the code refuses are the caller's to check first.
fault compute(int32_t code, const operand_t& a, const operand_t& b, bool money1, bool money2,
              cell_t* out) {
    // Two different currencies refuse to combine. A currency on only one side carries into the
    // result, and b's wins when both carry the same one.
    if (a.currency && b.currency && a.currency != b.currency) return fault::wrong_denom;
    int32_t currency = b.currency ? b.currency : a.currency;
    amount_t r = 0;
    bool negative = false;
    switch (code) {
    case math_op::ADD:
    case math_op::SUBTRACT: {
        // Subtraction is addition of b with its sign flipped. Equal signs add magnitudes. Unequal
        // signs subtract the smaller from the larger and take the larger's sign: 3 - 5 gives 5 - 3
        // = 2, negative.
        bool b_negative = code == math_op::SUBTRACT ? !b.negative : b.negative;
        if (a.negative == b_negative) {
            r = a.v + b.v;
            negative = a.negative;
            // Only a sum can grow. A difference of two amounts below LIMIT stays below it.
            if (r >= LIMIT) return fault::type_limit;
        } else if (a.v >= b.v) {
            r = a.v - b.v;
            negative = a.negative;
        } else {
            r = b.v - a.v;
            negative = b_negative;
        }
        break;
    }
    case math_op::MULTIPLY:
        if (a.v == 0 || b.v == 0) break;
        negative = a.negative != b.negative;
        // The product of a d1-digit and a d2-digit number has at least d1 + d2 - 1 digits. Beyond
        // this bound, even after dividing by UNIT, the result cannot fit, and the wide product is
        // never formed.
        if (digit_count(a.v) + digit_count(b.v) > DIGITS + FRACTION_DIGITS + 1)
            return fault::type_limit;
        // Both operands are scaled by 10^5, so their product is scaled by 10^10. Dividing by UNIT
        // once brings it back: 2 units x 3 units = 200000 x 300000 / 100000 = 600000.
        r = divide_small(a.v * b.v, UNIT);
        if (r >= LIMIT) return fault::type_limit;
        break;
    default: {
        // A zero divisor raises before any other check, even when the dividend is also zero.
        if (b.v == 0) return fault::zero_divide;
        if (a.v == 0) {
            r = 0;
            negative = a.negative;
            break;
        }
        // a x 10^5 / b has at most da - db + 6 digits. When that exceeds DIGITS the quotient
        // cannot fit, and the dividend is not scaled.
        if (digit_count(a.v) - digit_count(b.v) + 6 > DIGITS) return fault::type_limit;
        if (code == math_op::REMAINDER) {
            // The remainder keeps the dividend's sign and magnitudes: -7 // 2 gives -1.
            r = a.v % b.v;
            negative = a.negative;
            break;
        }
        negative = a.negative != b.negative;
        // The dividend is scaled up first so that the quotient keeps five places: 1 / 3 gives
        // 100000 x 100000 / 300000 = 33333, truncated.
        r = a.v * UNIT / b.v;
        if (r >= LIMIT) return fault::type_limit;
        // Money divided by money drops the currency and returns a float through a five-place
        // amount: $1 / $3 gives 0.33333.
        if (money1 && money2) {
            cell_t q{};
            make_amount(&q, negative, 0, r);
            float_::make_at(out, to_float(&q));
            out->header = TYPE_float_;
            return fault::none;
        }
    }
    }
    // The sign is cleared on a zero result, so a zero result never carries a sign.
    make_amount(out, negative && r != 0, currency, r);
    return fault::none;
}

// A float operand converted as convert converts it, when that raises
// nothing.
bool convert_float_quiet(double d, operand_t* out) {
    if (!std::isfinite(d) || float_underflow_q(d) || float_overflow_q(d)) return false;
    amount_t v;
    // With strict off, float_amount always succeeds, so its result is not checked here.
    float_amount(d, false, &v);
    *out = {v, d < 0 && v != 0, 0};
    return true;
}

// convert for math_quiet: false where convert would raise.
bool convert_quiet(const cell_t* c, operand_t* out) {
    switch (type_of(c)) {
    case TYPE_money: *out = read(c); return true;
    case TYPE_integer: {
        cell_t m{};
        from_integer(&m, integer::get(c));
        *out = read(&m);
        return true;
    }
    // Only money, integers and floats are converted quietly. Any other type, a percent among them,
    // returns false and is left to the caller.
    case TYPE_float_: return convert_float_quiet(cell::get_float(c), out);
    default: return false;
    }
}

}  // namespace

void do_math(int32_t code) {
    cell_t* value1 = stack::arguments;
    cell_t* value2 = value1 + 1;
    bool money1 = type_of(value1) == TYPE_money;
    bool money2 = type_of(value2) == TYPE_money;
    // Money times money, and a division or remainder whose dividend is not money, raise
    // invalid-type on the first argument before any conversion.
    if ((code == math_op::MULTIPLY && money1 && money2) ||
        ((code == math_op::DIVIDE || code == math_op::REMAINDER) && !money1))
        integer::fire_invalid_type(value1);
    // Codes past REMAINDER are refused, and the error names whichever argument is money.
    if (code > math_op::REMAINDER) integer::fire_invalid_type(money1 ? value1 : value2);
    operand_t a = convert(value1);
    operand_t b = convert(value2);
    // The result, or the float of a money-by-money quotient, is written over the first argument's
    // cell. The faults raise and never return here.
    switch (compute(code, a, b, money1, money2, value1)) {
    case fault::none: return;
    case fault::wrong_denom: fire(err::wrong_denom, value1, value2);
    case fault::type_limit: fire_type_limit();
    case fault::zero_divide: fire(err::zero_divide);
    }
}

bool math_quiet(int32_t code, cell_t* left, const cell_t* right) {
    bool money1 = type_of(left) == TYPE_money;
    bool money2 = type_of(right) == TYPE_money;
    if (code > math_op::REMAINDER || (code == math_op::MULTIPLY && money1 && money2) ||
        ((code == math_op::DIVIDE || code == math_op::REMAINDER) && !money1))
        return false;
    operand_t a, b;
    if (!convert_quiet(left, &a) || !convert_quiet(right, &b)) return false;
    // left is written only when compute finds no fault. Every false return leaves both operands as
    // they were.
    return compute(code, a, b, money1, money2, left) == fault::none;
}

void add() { do_math(math_op::ADD); }
void subtract() { do_math(math_op::SUBTRACT); }
void multiply() { do_math(math_op::MULTIPLY); }
void divide() { do_math(math_op::DIVIDE); }
void remainder() { do_math(math_op::REMAINDER); }

void absolute() { set_sign(stack::arguments, false); }

cell_t* negate(cell_t* value) {
    set_sign(value, !sign_q(value));
    return value;
}

cell_t* round(cell_t* value, cell_t* scale, round_options_t how) {
    amount_t v = get_amount(value);
    if (v == 0) return value;
    // With no scale, rounding goes to whole units, 100000 hundred-thousandths. A money scale's
    // sign and currency are ignored: only its magnitude counts.
    amount_t s = UNIT;
    if (scale) {
        cell_t m{};
        switch (type_of(scale)) {
        case TYPE_money: m = *scale; break;
        case TYPE_integer: from_integer(&m, integer::get(scale)); break;
        case TYPE_float_: from_float(&m, float_::get(scale), true); break;
        default: integer::fire_not_related(type_of(scale));
        }
        s = get_amount(&m);
    }
    // A zero scale leaves the value unchanged rather than dividing by zero.
    if (s == 0) return value;
    amount_t r = v % s;
    // A multiple of the scale is its own rounding in every mode.
    if (r == 0) return value;
    // Rounding works on the magnitude, so floor moves a negative value's magnitude up and ceiling
    // a positive one's. Example: 2.5 with scale 1 gives r = 50000, lower 2, upper 3, and tie set.
    bool negative = sign_q(value);
    amount_t lower = v - r;
    amount_t upper = v + (s - r);
    bool tie = 2 * r == s;
    // A remainder of at least half the scale rounds the magnitude up, so ties round away from zero
    // unless a mode below says otherwise.
    bool nearest_up = r >= s - r;
    bool up;
    if (how.down) up = false;
    else if (how.floor) up = negative;
    else if (how.ceiling) up = !negative;
    else if (how.even) up = tie ? (lower / s) % 2 != 0 : nearest_up;
    else if (how.half_down) up = tie ? false : nearest_up;
    else if (how.half_ceiling) up = tie ? !negative : nearest_up;
    else up = nearest_up;
    amount_t result = up ? upper : lower;
    if (result >= LIMIT) fire_type_limit();
    put_amount(value, result);
    return value;
}

// Digit 17, the last integer digit, is the high nibble of byte 8.
bool odd_q(cell_t* value) { return (digits_of(value)[(INTEGER_DIGITS - 1) / 2] >> 4) % 2 != 0; }
bool even_q(cell_t* value) { return !odd_q(value); }

// --- comparison ------------------------------------------------------------------------------

namespace {

// The compare entry; quiet: cmp::ASK_CALL where it would raise.
int32_t compare_with(cell_t* value1, cell_t* value2, int32_t op, bool quiet) {
    uint8_t t2 = type_of(value2);
    // For op 2, 9 and 12, any value2 that is not money gives 1, and for 9 and 12 so does a
    // different currency, before any amounts are compared.
    bool strict = op == 2 || op == 9 || op == 12;
    if (strict && t2 != TYPE_money) return 1;
    operand_t a = read(value1);
    operand_t b{};
    switch (t2) {
    case TYPE_money: {
        b = read(value2);
        bool incompatible = a.currency && b.currency && a.currency != b.currency;
        if (op == 12 || op == 9) {
            if (a.currency != b.currency) return 1;
        } else if (op >= 3 && op <= 6) {
            // For op 3 to 6, two different currencies either hand the comparison back to the
            // caller (quiet) or raise wrong-denom.
            if (incompatible && quiet) return actions::cmp::ASK_CALL;
            if (incompatible) fire(err::wrong_denom, value1, value2);
        } else if (op == 7 || op == 8) {
            if (a.currency != b.currency) {
                // For op 7 and 8, amounts with different currencies are ordered by currency before
                // amount: no currency sorts first, then codes compare case-insensitively, with
                // index order when a code is missing.
                if (!a.currency || !b.currency) return a.currency ? 1 : -1;
                char ca[4], cb[4];
                int c = currency_text(a.currency, ca) && currency_text(b.currency, cb)
                            ? strcasecmp(ca, cb)
                            : a.currency - b.currency;
                if (c != 0) return c < 0 ? -1 : 1;
            }
        } else if (incompatible) {
            return 1;
        }
        break;
    }
    // An integer goes through convert, so it compares as an amount with no currency.
    case TYPE_integer: b = convert(value2); break;
    case TYPE_float_: {
        double d = float_::get(value2);
        if (std::isnan(d)) {
            // As between floats: no ordering test holds, NaN sorts last.
            if (op >= 3 && op <= 6) return op <= 4 ? 1 : -1;
            return op == 7 || op == 8 ? -1 : 1;
        }
        // A float past the money range lies beyond every amount on its
        // side of zero; one below the smallest unit lies between zero
        // and that unit.
        if (float_overflow_q(d)) return d > 0 ? -1 : 1;
        // A nonzero float too small to reach one hundred-thousandth compares as lying just beside
        // zero. A positive amount is above a tiny positive float, and zero or a negative amount is
        // below it.
        if (float_underflow_q(d)) {
            int32_t s = a.v == 0 ? 0 : a.negative ? -1 : 1;
            if (d > 0) return s > 0 ? 1 : -1;
            return s < 0 ? -1 : 1;
        }
        // The float is read as an amount, which raises for more places than
        // an amount keeps.
        amount_t v;
        if (!float_amount(d, true, &v)) {
            if (quiet) return actions::cmp::ASK_CALL;
            fire_bad_make_float(d);
        }
        b = {v, d < 0 && v != 0, 0};
        break;
    }
    // -2 is returned for a value2 of any other type, which this comparison does not order.
    default: return -2;
    }
    return compare_amounts(a, b);
}

}  // namespace

int32_t compare_quiet(cell_t* value1, cell_t* value2, int32_t op) {
    return compare_with(value1, value2, op, true);
}

int32_t compare(cell_t* value1, cell_t* value2, int32_t op) {
    return compare_with(value1, value2, op, false);
}

// --- make and to ------------------------------------------------------------------------------

cell_t* to(cell_t* proto, cell_t* spec, int32_t type) {
    cell_t result{};
    switch (type_of(spec)) {
    // A money spec is kept as it is, currency included. A float must have five places at most, or
    // to raises bad-make.
    case TYPE_money: result = *spec; break;
    case TYPE_integer: from_integer(&result, integer::get(spec)); break;
    case TYPE_float_: from_float(&result, float_::get(spec), true); break;
    case TYPE_string:
    case TYPE_file:
    case TYPE_url:
    case TYPE_tag:
    case TYPE_email:
    case TYPE_ref: {
        cell_t text = *spec;
        lexer::money_text_t parts;
        // The lexer splits the text into sign, currency code, whole digits and fraction digits. A
        // failed split or an unknown code raises bad-to-arg for the requested type.
        if (!lexer::split_money(string::rs_head(&text), string::rs_length_q(&text),
                                static_cast<int32_t>(string::buffer_of(&text)->unit()), &parts) ||
            !from_text(&result, parts.negative, parts.code[0] ? parts.code : nullptr, parts.whole,
                       parts.whole_count, parts.fraction, parts.fraction_count))
            integer::fire_bad_to_arg(type, spec);
        break;
    }
    default: integer::fire_bad_to_arg(type, spec);
    }
    *proto = result;
    return proto;
}

cell_t* make(cell_t* proto, cell_t* spec, int32_t type) {
    uint8_t t = type_of(spec);
    // A bare currency word makes a zero amount in that currency. An unknown word raises bad-make.
    if (t == TYPE_word || t == TYPE_lit_word) {
        int32_t currency = find_currency(word::symbol_of(spec));
        if (currency < 0) fire_bad_make(spec);
        make_amount(proto, false, currency, 0);
        return proto;
    }
    if (t != TYPE_block && t != TYPE_paren) return to(proto, spec, type);
    cell_t b = *spec;
    int32_t n = block::rs_length_q(&b);
    // A block spec holds one to three items: an optional leading currency word, then an integer
    // with an optional second integer, or a single float.
    if (n < 1 || n > 3) fire_bad_make(spec);
    // Copied out: a conversion below may allocate.
    cell_t items[3];
    std::memcpy(items, block::rs_head(&b), sizeof(cell_t) * static_cast<size_t>(n));
    int32_t i = 0;
    int32_t currency = 0;
    if (word::any_word_q(type_of(items))) {
        currency = find_currency(word::symbol_of(items));
        if (currency < 0) fire_bad_make(spec);
        i = 1;
    }
    if (i >= n) fire_bad_make(spec);
    cell_t result{};
    switch (type_of(items + i)) {
    case TYPE_integer: {
        from_integer(&result, integer::get(items + i));
        if (i + 1 < n) {
            if (i + 2 != n || type_of(items + i + 1) != TYPE_integer) fire_bad_make(spec);
            int32_t extra = integer::get(items + i + 1);
            if (extra < 0 || extra > 99999) fire_bad_make(spec);
            // The second integer is added as hundred-thousandths to the magnitude: [3 25] gives
            // 300025, that is 3.00025, and [-3 25] gives -3.00025.
            amount_t v = get_amount(&result) + static_cast<uint32_t>(extra);
            if (v >= LIMIT) fire_type_limit();
            put_amount(&result, v);
        }
        break;
    }
    case TYPE_float_:
        if (i + 1 != n) fire_bad_make(spec);
        from_float(&result, float_::get(items + i), true);
        break;
    default: fire_bad_make(spec);
    }
    // The block's currency, or 0 when there is none, replaces whatever the conversion set.
    set_currency(&result, currency);
    *proto = result;
    return proto;
}

cell_t* random(cell_t* value, bool seed, bool secure, bool) {
    if (seed) {
        // Seeding mixes the cell's three data words and its sign into the seed. The value cell is
        // then left unset.
        random::srand(static_cast<int32_t>(value->data1 ^ value->data2 ^ value->data3 ^
                                           (sign_q(value) ? 1u : 0u)));
        value->header = TYPE_unset;
        return value;
    }
    auto draw = [secure](int32_t n) {
        return static_cast<int32_t>(
            static_cast<uint32_t>(secure ? random::rand_secure() : random::rand()) %
            static_cast<uint32_t>(n));
    };
    uint8_t* d = digits_of(value);
    // Drawing starts at the leading significant digit. Digits above it stay zero, so the result
    // never gains digits.
    int32_t first = DIGITS - significant_digits(d) + 1;
    bool free = false;
    for (int32_t n = first; n <= DIGITS; n++) {
        uint8_t& byte = d[(n - 1) / 2];
        int32_t current = n & 1 ? byte >> 4 : byte & 15;
        int32_t digit;
        if (free) {
            // Once a drawn digit falls below the original one, every later digit is free. The
            // result stays no larger than the original magnitude, and its sign and currency are
            // kept.
            digit = draw(10);
        } else if (current == 0) {
            // Nothing lies below a zero digit: redrawing could only spin.
            digit = 0;
        } else {
            // Drawing the digit itself again keeps the amount's leading
            // digits; mostly it is redrawn, so that lower amounts win.
            do digit = draw(current + 1);
            while (digit == current && draw(1000) != 0);
            free = digit < current;
        }
        // Each drawn digit is written back into its nibble in place, the other nibble of the byte
        // kept.
        byte = static_cast<uint8_t>(n & 1 ? (byte & 0x0F) | digit << 4 : (byte & 0xF0) | digit);
    }
    return value;
}

// --- text ---------------------------------------------------------------------------------------

namespace {

// Writes sign, currency code, "$", the whole units and then the fraction cut (not rounded) to the
// configured places. With groups, $1234567.891 at two places gives "$1'234'567.89". Returns limit
// less the characters written.
int32_t write_text(const cell_t* value, cell_t* buffer, int32_t limit, bool groups, bool all) {
    char text[64];
    int32_t n = 0;
    amount_t v = get_amount(value);
    // A minus sign is written only for a nonzero amount, so a signed zero prints unsigned.
    if (sign_q(value) && v != 0) text[n++] = '-';
    char code[4];
    if (currency_text(currency_of(value), code))
        for (int32_t i = 0; code[i]; i++) text[n++] = code[i];
    text[n++] = '$';
    char whole[24];
    int32_t w = decimal_digits::write(whole, static_cast<uint64_t>(v / UNIT));
    for (int32_t i = 0; i < w; i++) {
        // A quote goes before each digit that starts a group of three counted from the right,
        // never before the first digit.
        if (groups && i > 0 && (w - i) % 3 == 0) text[n++] = '\'';
        text[n++] = whole[i];
    }
    int32_t places = fraction_places(all);
    if (places >= 1) {
        char fraction[8];
        decimal_digits::write(fraction, static_cast<uint64_t>(v % UNIT), FRACTION_DIGITS);
        text[n++] = '.';
        for (int32_t i = 0; i < places; i++) text[n++] = fraction[i];
    }
    string::append_bytes(buffer, text, n);
    return limit - n;
}

}  // namespace

// step is 10^(5 - places). The molded text loses nothing when the amount is a multiple of it: at
// two places, 1.25 (125000) divides by 1000 and 1.255 (125500) does not.
bool mold_keeps_digits_q(const cell_t* value) {
    amount_t step = 1;
    for (int32_t i = std::max(fraction_places(false), 0); i < FRACTION_DIGITS; i++) step *= 10;
    return get_amount(value) % step == 0;
}

// form groups the whole digits and uses the configured places. mold writes no groups, and with all
// it writes all five places.
int32_t form(cell_t* value, cell_t* buffer, bool, int32_t limit) {
    return write_text(value, buffer, limit, true, false);
}

int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    return write_text(value, buffer, how.limit, false, how.all);
}

// --- access
// ----------------------------------------------------------------------------------------

cell_t* pick(cell_t* value, int32_t index, cell_t* index_cell) {
    // Index 1 is the currency word, or none when the value has no currency. Index 2 is the same
    // amount pushed without its currency. Any other index raises out-of-range.
    if (index == 1) {
        cell_t w;
        if (!currency_word(currency_of(value), &w)) return none::push();
        return stack::push(&w);
    }
    if (index == 2) {
        cell_t* r = stack::push(value);
        set_currency(r, 0);
        return r;
    }
    fire(err::out_of_range, index_cell);
}

cell_t* eval_path(cell_t* parent, cell_t* element, cell_t* value, cell_t* path, cell_t*, cell_t*,
                  int32_t, bool, bool, bool, bool) {
    // The path element is either an integer or one of the words code and amount, matched by
    // resolved symbol. Any other element is an invalid path.
    int32_t index = -1;
    if (type_of(element) == TYPE_integer) {
        index = integer::get(element);
    } else if (word::any_word_q(type_of(element))) {
        int32_t s = symbol::resolve(word::symbol_of(element));
        if (s == symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::code))))
            index = 1;
        else if (s == symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::amount))))
            index = 2;
    }
    if (index != 1 && index != 2) fire(err::invalid_path, path, element);
    // Both parts can only be read: a path that sets a value raises bad-path-set.
    if (value) fire(err::bad_path_set, path, element);
    return pick(parent, index, element);
}

void init() {
    datatype::record_t r(TYPE_money, 0, "money!");
    r.own<ACT_make>(make);
    r.own<ACT_random>(random);
    r.own<ACT_to>(to);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_eval_path>(eval_path);
    r.own<ACT_compare>(compare);
    // The quiet comparison is set on the record directly, next to the action table, for callers
    // that must not raise.
    r.quiet_compare = compare_quiet;
    r.own<ACT_absolute>(absolute);
    r.own<ACT_add>(add);
    r.own<ACT_divide>(divide);
    r.own<ACT_multiply>(multiply);
    r.own<ACT_negate>(negate);
    r.own<ACT_remainder>(remainder);
    r.own<ACT_round>(round);
    r.own<ACT_subtract>(subtract);
    r.own<ACT_even_q>(even_q);
    r.own<ACT_odd_q>(odd_q);
    r.own<ACT_pick>(pick);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::money
