/*
 * Tuples are kept inside the cell itself, as up to twelve bytes spread over its three data words,
 * with the length held in the header bits above LENGTH_SHIFT. The makers here build them from raw
 * bytes, scanned text, a binary or a hex issue. Every maker goes through make_at, so bytes past
 * the length are always zero. Compare, zero_q, random seeding and arithmetic on tuples of
 * different lengths all depend on that zero padding. The actions read their arguments from the
 * stack, and the quiet variants give the same results without raising.
 */
#include "datatypes/tuple.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datatypes/block.h"
#include "datatypes/datatype.h"
#include "datatypes/float.h"
#include "datatypes/integer.h"
#include "datatypes/registry.h"
#include "datatypes/series.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/word.h"
#include "lexer/lexer.h"
#include "runtime/alloc.h"
#include "runtime/decimal_digits.h"
#include "runtime/fire.h"
#include "runtime/random.h"
#include "runtime/stack.h"
#include "runtime/words.h"

namespace zuv::tuple {

namespace {

// Both sides of the range are clamped, so a byte result never wraps: -10 becomes 0 and 300 becomes
// 255.
inline uint8_t clamp_byte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A double result as a byte: truncated, clamped, NaN as 0 (never a cast of
// an out-of-range double).
inline uint8_t clamp_double(double d) {
    // Written as a negated comparison so that NaN and every value up to zero fall into this
    // branch.
    if (!(d > 0.0)) return 0;
    if (d >= 255.0) return 255;
    return static_cast<uint8_t>(d);
}

// Returns the value of one ASCII hex digit, or -1 for any other code, which lets from_issue reject
// a bad issue with a single sign check.
int32_t hex_digit(uint32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int32_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<int32_t>(c - 'a' + 10);
    return -1;
}

cell_t refinement_word(words::id w) { return words::word(w); }

// Raises invalid-refine-arg with the refinement's word and the value it was given, as reverse does
// for a bad /part or /skip.
[[noreturn]] void fire_refine(words::id w, const cell_t* value) {
    cell_t word = refinement_word(w);
    fire(err::invalid_refine_arg, &word, value);
}

}  // namespace

// --- makers --------------------------------------------------------------------------

cell_t* make_at(cell_t* cell, const uint8_t* bytes, int32_t count) {
    // The length is forced into 0..MAX_LENGTH before copying, and the copy goes into a zeroed
    // local buffer, so every byte past count is zero.
    if (count > MAX_LENGTH) count = MAX_LENGTH;
    if (count < 0) count = 0;
    uint8_t b[12] = {};
    std::memcpy(b, bytes, static_cast<size_t>(count));
    // All 12 bytes are written, the padding included, so no earlier content of the cell survives.
    cell::begin(cell);
    std::memcpy(&cell->data1, b, 12);
    // A count below MIN_LENGTH is raised to MIN_LENGTH, and the extra bytes read as zeros.
    cell->header =
        TYPE_tuple | (static_cast<uint32_t>(std::max(count, MIN_LENGTH)) << LENGTH_SHIFT);
    return cell;
}

cell_t* make_in(cell_t* block, const uint8_t* bytes, int32_t count) {
    return make_at(alloc::alloc_tail_value(block), bytes, count);
}

// The three words are copied byte by byte, so the byte order of the tuple is the host's memory
// order of those words.
cell_t* push(int32_t length, uint32_t word1, uint32_t word2, uint32_t word3) {
    cell_t* c = stack::push_slot();
    uint8_t b[12];
    std::memcpy(b, &word1, 4);
    std::memcpy(b + 4, &word2, 4);
    std::memcpy(b + 8, &word3, 4);
    // Bytes past the length stay zero: equality and hashing rely on it.
    if (length < MAX_LENGTH)
        std::memset(b + std::max(length, 0), 0,
                    static_cast<size_t>(MAX_LENGTH - std::max(length, 0)));
    return make_at(c, b, std::min(length, MAX_LENGTH));
}

// The text is scanned at one byte per character. Text that yields fewer than MIN_LENGTH parts
// leaves the cell untouched and returns false.
bool load_at(const char* text, int32_t length, cell_t* cell) {
    uint8_t b[12];
    int32_t n = lexer::scan_tuple_bytes(text, length, 1, b);
    if (n < MIN_LENGTH) return false;
    make_at(cell, b, n);
    return true;
}

// Reads from the binary's head offset onward and takes at most MAX_LENGTH bytes. A binary at or
// past its tail gives n = 0, which is a zero tuple of MIN_LENGTH.
cell_t* from_binary(cell_t* cell, const cell_t* binary) {
    series_buffer_t* s = alloc::buffer(binary->data2);
    int32_t head = static_cast<int32_t>(binary->data1);
    int32_t n = std::clamp(s->used() - head, 0, MAX_LENGTH);
    uint8_t b[12] = {};
    if (n > 0) std::memcpy(b, s->head_ptr() + head, static_cast<size_t>(n));
    return make_at(cell, b, n);
}

cell_t* from_issue(cell_t* cell, const cell_t* issue) {
    // An issue made from a text may hold a NUL: its length, not the first
    // NUL, ends the name.
    int32_t symbol = word::symbol_of(issue);
    const char* name = symbol::get_utf8(symbol);
    int32_t n = symbol::utf8_length(symbol);
    int32_t digits[8];
    // Only 3, 6 or 8 digits are accepted, which also keeps digits[8] in bounds.
    if (n != 3 && n != 6 && n != 8) fire(err::invalid_data, issue);
    for (int32_t i = 0; i < n; i++) {
        digits[i] = hex_digit(static_cast<uint8_t>(name[i]));
        if (digits[i] < 0) fire(err::invalid_data, issue);
    }
    uint8_t b[4];
    if (n == 3) {
        // A short digit stands for a doubled digit, so it is multiplied by 17: the digits f, 0, a
        // give 255.0.170.
        for (int32_t i = 0; i < 3; i++) b[i] = static_cast<uint8_t>(digits[i] * 17);
        return make_at(cell, b, 3);
    }
    // Digits are taken in pairs, so ff8000 gives 255.128.0 and eight digits give four bytes.
    for (int32_t i = 0; i < n / 2; i++)
        b[i] = static_cast<uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
    return make_at(cell, b, n / 2);
}

// Comparing whole words is only correct because padding bytes are always zero.
bool zero_q(const cell_t* value) {
    return value->data1 == 0 && value->data2 == 0 && value->data3 == 0;
}

// --- arithmetic --------------------------------------------------------------------------

namespace {

// The bytes of result (a tuple) op value2, an integer or a tuple (the
// longer length), each clamped to a byte.
void integer_math(int32_t code, cell_t* result, const cell_t* value2) {
    // A tuple operand shorter than the result reads as zeros past its end, so 1.2.3 + 1.1 gives
    // 2.3.3. A longer operand makes the result longer.
    uint8_t* out = bytes_of(result);
    int32_t length = length_of(result);
    bool scalar = type_of(value2) == TYPE_integer;
    if (!scalar) length = std::max(length, length_of(value2));
    for (int32_t i = 0; i < length; i++) {
        int32_t right = scalar ? integer::get(value2) : bytes_of(value2)[i];
        cell_t r{TYPE_integer, 0, 0, 0};
        bool checked =
            code == math_op::ADD || code == math_op::SUBTRACT || code == math_op::MULTIPLY;
        // Addition, subtraction and multiplication receive r, so that an integer overflow can be
        // seen. Division and the other codes receive no r.
        int32_t v = integer::do_math_op(out[i], right, code, checked ? &r : nullptr);
        // An overflowed result turns into a float in r, and its sign decides whether the byte
        // becomes 255 or 0.
        if (checked && type_of(&r) != TYPE_integer) v = float_::get(&r) > 0 ? 255 : 0;
        out[i] = clamp_byte(v);
    }
    set_length(result, length);
}

}  // namespace

void do_math(int32_t code) {
    cell_t* value1 = stack::arguments;
    cell_t* value2 = value1 + 1;
    if (type_of(value1) != TYPE_tuple) {
        // A number minus a tuple, or a number divided by a tuple, is refused. Every other code
        // swaps the operands so the tuple comes first.
        if (code == math_op::SUBTRACT || code == math_op::DIVIDE)
            integer::fire_not_related(type_of(value1));
        std::swap(*value1, *value2);
    }
    // The result is built in a copy, so value1 changes only once every byte has been computed.
    cell_t result = *value1;
    uint8_t* out = bytes_of(&result);
    int32_t length = length_of(value1);
    switch (type_of(value2)) {
    case TYPE_float_:
    case TYPE_percent: {
        double f = float_::get(value2);
        // A float operand touches only the tuple's own length, and each byte is truncated:
        // 100.50.0 * 1.5 gives 150.75.0.
        for (int32_t i = 0; i < length; i++)
            out[i] = clamp_double(float_::do_math_op(out[i], f, code));
        break;
    }
    case TYPE_integer:
    case TYPE_tuple: integer_math(code, &result, value2); break;
    default: integer::fire_invalid_type(value2);
    }
    *value1 = result;
}

// Answers only the cases that do_math would finish without raising. In every other case it returns
// false and leaves left unchanged.
bool math_quiet(int32_t code, cell_t* left, const cell_t* right) {
    const cell_t* tuple = left;
    const cell_t* other = right;
    if (type_of(left) != TYPE_tuple) {
        // The integer's action takes a sum or product with the tuple on the
        // left, and refuses the rest.
        if (type_of(left) != TYPE_integer || (code != math_op::ADD && code != math_op::MULTIPLY))
            return false;
        tuple = right;
        other = left;
    }
    // and~, or~ and xor~ are bytewise, as do_math computes them: no byte overflows.
    if (code > math_op::XOR) return false;
    bool scalar = type_of(other) == TYPE_integer;
    if (!scalar && type_of(other) != TYPE_tuple) return false;
    // The divisor is checked over the longer length, so 10.20.30 / 1.2 is refused, because its
    // padding byte is a zero divisor.
    if (code == math_op::DIVIDE || code == math_op::REMAINDER) {
        // A zero divisor raises.
        int32_t length = std::max(length_of(tuple), scalar ? 0 : length_of(other));
        for (int32_t i = 0; i < length; i++)
            if ((scalar ? integer::get(other) : bytes_of(other)[i]) == 0) return false;
    }
    // A float operand was already refused above, so only the integer path of do_math is reproduced
    // here.
    cell_t result = *tuple;
    integer_math(code, &result, other);
    *left = result;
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

cell_t* complement(cell_t* value) {
    uint8_t* b = bytes_of(value);
    // Only bytes within the length are flipped, which keeps the padding zero.
    for (int32_t i = 0, n = length_of(value); i < n; i++) b[i] = static_cast<uint8_t>(~b[i]);
    return value;
}

// --- make and to ---------------------------------------------------------------------------

cell_t* make(cell_t*, cell_t* spec, int32_t type) {
    // The prototype is ignored. The result always replaces the first stack argument.
    cell_t result{};
    switch (type_of(spec)) {
    case TYPE_block:
    case TYPE_paren:
    case TYPE_hash: {
        cell_t b = *spec;
        int32_t n = block::rs_length_q(&b);
        if (n > MAX_LENGTH) integer::fire_bad_to_arg(type, spec);
        cell_t* h = block::rs_head(&b);
        uint8_t bytes[12] = {};
        // Integers and chars are taken as they are and floats are truncated. Any value outside
        // 0..255, NaN included, fails the range check below.
        for (int32_t i = 0; i < n; i++) {
            double v;
            switch (type_of(h + i)) {
            case TYPE_integer:
            case TYPE_char_: v = static_cast<int32_t>(h[i].data2); break;
            case TYPE_float_: v = std::trunc(float_::get(h + i)); break;
            default: integer::fire_bad_to_arg(type, spec);
            }
            // A block longer than MAX_LENGTH has already been refused, so bytes[i] stays in
            // bounds.
            if (!(v >= 0.0 && v <= 255.0)) integer::fire_bad_to_arg(type, spec);
            bytes[i] = static_cast<uint8_t>(v);
        }
        make_at(&result, bytes, n);
        break;
    }
    case TYPE_string:
    case TYPE_file:
    case TYPE_url:
    case TYPE_tag:
    case TYPE_email:
    case TYPE_ref: {
        cell_t text = *spec;
        uint8_t bytes[12];
        // The scan is told the width of the string's buffer unit, so wide strings are read
        // correctly.
        int32_t n =
            lexer::scan_tuple_bytes(string::rs_head(&text), string::rs_length_q(&text),
                                    static_cast<int32_t>(string::buffer_of(&text)->unit()), bytes);
        if (n < MIN_LENGTH) integer::fire_bad_to_arg(type, spec);
        make_at(&result, bytes, n);
        break;
    }
    case TYPE_issue: from_issue(&result, spec); break;
    case TYPE_binary: from_binary(&result, spec); break;
    // A tuple spec is returned as an unchanged copy.
    case TYPE_tuple: result = *spec; break;
    default: integer::fire_bad_to_arg(type, spec);
    }
    *stack::arguments = result;
    return stack::arguments;
}

cell_t* random(cell_t* value, bool seed, bool secure, bool) {
    if (seed) {
        // The three data words are XORed together to form the seed, padding included, and the
        // result is unset.
        random::srand(static_cast<int32_t>(value->data1 ^ value->data2 ^ value->data3));
        value->header = TYPE_unset;
        return value;
    }
    uint8_t* b = bytes_of(value);
    for (int32_t i = 0, n = length_of(value); i < n; i++)
        if (b[i]) b[i] = static_cast<uint8_t>(random::int_uniform(secure, b[i] + 1) - 1);
    return value;
}

// --- text ------------------------------------------------------------------------------------

int32_t form(cell_t* value, cell_t* buffer, bool, int32_t limit) {
    // Twelve bytes of up to three digits each, plus eleven dots, fit in 47 characters.
    char text[48];
    int32_t n = 0;
    const uint8_t* b = bytes_of(value);
    for (int32_t i = 0, len = length_of(value); i < len; i++) {
        if (i) text[n++] = '.';
        n += decimal_digits::write(text + n, b[i]);
    }
    string::append_bytes(buffer, text, n);
    return limit - n;
}

int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    return form(value, buffer, how.part, how.limit);
}

int32_t compare(cell_t* value1, cell_t* value2, int32_t) {
    // Returns -2 for a value that is not a tuple, meaning the two cannot be compared.
    if (type_of(value2) != TYPE_tuple) return -2;
    const uint8_t* a = bytes_of(value1);
    const uint8_t* b = bytes_of(value2);
    int32_t n = std::max(length_of(value1), length_of(value2));
    for (int32_t i = 0; i < n; i++)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// --- access ------------------------------------------------------------------------------------

int32_t length_q(cell_t* value) { return length_of(value); }

cell_t* pick(cell_t* value, int32_t index, cell_t* index_cell) {
    // Only an integer index from 1 to the length is accepted. A word or an index outside that
    // range raises out-of-range.
    if (type_of(index_cell) != TYPE_integer || index < 1 || index > length_of(value))
        fire(err::out_of_range, index_cell);
    return integer::push(bytes_of(value)[index - 1]);
}

bool path_value(const cell_t* value, const cell_t* element, cell_t* out) {
    // Returns false in exactly the cases where pick would raise, so the caller can decide whether
    // to raise.
    if (type_of(element) != TYPE_integer) return false;
    int32_t index = integer::get(element);
    if (index < 1 || index > length_of(value)) return false;
    out->header = TYPE_none;
    integer::make_at(out, bytes_of(value)[index - 1]);
    return true;
}

namespace {

// Stores at index (1-based): an integer clamped, none cuts the tuple there.
void store(cell_t* value, int32_t index, const cell_t* index_cell, const cell_t* data) {
    int32_t length = length_of(value);
    if (index < 1 || index > length) fire(err::out_of_range, index_cell);
    if (type_of(data) == TYPE_integer) {
        bytes_of(value)[index - 1] = clamp_byte(integer::get(data));
    } else if (type_of(data) == TYPE_none) {
        uint8_t* b = bytes_of(value);
        for (int32_t i = index - 1; i < MAX_LENGTH; i++) b[i] = 0;
        set_length(value, std::max(index - 1, MIN_LENGTH));
    } else {
        integer::fire_invalid_type(data);
    }
}

}  // namespace

// Returns the stored value, not the tuple.
cell_t* poke(cell_t* value, int32_t index, cell_t* index_cell, cell_t* data) {
    store(value, index, index_cell, data);
    return data;
}

bool set_part_quiet(cell_t* tuple, const cell_t* element, const cell_t* data) {
    // Accepts only integer data, so a none that would cut the tuple falls to the action instead.
    if (type_of(element) != TYPE_integer || type_of(data) != TYPE_integer) return false;
    int32_t index = integer::get(element);
    if (index < 1 || index > length_of(tuple)) return false;
    store(tuple, index, element, data);
    return true;
}

cell_t* eval_path(cell_t* parent, cell_t* element, cell_t* value, cell_t*, cell_t*, cell_t*,
                  int32_t, bool, bool, bool, bool) {
    // Only integer path elements are accepted. A get is delegated to pick and a set to store.
    if (type_of(element) != TYPE_integer) integer::fire_invalid_type(element);
    int32_t index = integer::get(element);
    if (!value) return pick(parent, index, element);
    // The owner of the tuple's cell learns of the change through the path's
    // evaluation, which holds that cell.
    store(parent, index, element, value);
    return value;
}

cell_t* reverse(cell_t* value, cell_t* part, cell_t* skip) {
    int32_t length = length_of(value);
    int32_t n = length;
    // A /part count is capped at the length, and a negative count raises out-of-range.
    if (part) {
        if (type_of(part) != TYPE_integer) fire_refine(words::id::part, part);
        n = integer::get(part);
        if (n < 0) fire(err::out_of_range, part);
        n = std::min(n, length);
    }
    int32_t step = 1;
    if (skip) {
        if (type_of(skip) != TYPE_integer) fire_refine(words::id::skip, skip);
        step = integer::get(skip);
        // A record size equal to the span leaves the tuple unchanged. This check comes before the
        // range checks, so reverse/part/skip with 0 and 0 is a no-op.
        if (step == n) return value;
        if (step < 1) fire(err::out_of_range, skip);
        // The span must split into whole records: 1.2.3.4.5.6 with /skip 2 gives 5.6.3.4.1.2.
        if (step > n || n % step != 0) fire_refine(words::id::skip, skip);
    }
    uint8_t* b = bytes_of(value);
    uint8_t copy[12];
    // Records are read from a copy, because writing into b would overwrite records that have not
    // been moved yet. Bytes past the span keep their values.
    std::memcpy(copy, b, 12);
    int32_t records = n / step;
    for (int32_t r = 0; r < records; r++)
        std::memcpy(b + r * step, copy + (records - 1 - r) * step, static_cast<size_t>(step));
    return value;
}

void init() {
    // Tuple! inherits no actions. It registers every action it handles itself, and quiet_compare
    // is the same function as compare.
    datatype::record_t r(TYPE_tuple, 0, "tuple!");
    r.own<ACT_make>(make);
    r.own<ACT_random>(random);
    r.own<ACT_to>(make);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_eval_path>(eval_path);
    r.own<ACT_compare>(compare);
    r.quiet_compare = compare;
    r.own<ACT_add>(add);
    r.own<ACT_divide>(divide);
    r.own<ACT_multiply>(multiply);
    r.own<ACT_remainder>(remainder);
    r.own<ACT_subtract>(subtract);
    r.own<ACT_and_t>(and_t);
    r.own<ACT_complement>(complement);
    r.own<ACT_or_t>(or_t);
    r.own<ACT_xor_t>(xor_t);
    r.own<ACT_length_q>(length_q);
    r.own<ACT_pick>(pick);
    r.own<ACT_reverse>(reverse);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::tuple
