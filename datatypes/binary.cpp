// binary!: makers, raw byte routines, conversion, the modifying actions,
// comparison, bitwise actions, form and mold, and the base-N front ends.
//
// Byte addresses never survive an allocation here: a routine that grows a
// buffer re-reads it through the node, and the bytes a value contributes to
// insert or change are gathered (into C++ memory, or re-read by offset for a
// binary! source) before the target is touched.
#include "datatypes/binary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/base_n.h"
#include "datatypes/actions.h"
#include "datatypes/bitset.h"
#include "datatypes/registry.h"
#include "datatypes/series.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "runtime/collector.h"
#include "runtime/compiled.h"
#include "runtime/cycles.h"
#include "runtime/fire.h"
#include "runtime/stack.h"
#include "runtime/unicode.h"

namespace zuv::binary {
namespace {

using series::change_word;
using bytes_t = std::vector<uint8_t>;

// Indexed by a byte's high and low nibble in mold, so the byte 0xA7 becomes the two characters
// "A7".
constexpr char HEX[] = "0123456789ABCDEF";

// Above this many bytes a mold breaks its lines, 32 bytes to a line.
constexpr int32_t FLAT_LIMIT = 30;
// With 70 bytes and flat unset, mold breaks after the 32nd and the 64th byte, and once more after
// the last, since 70 is not a multiple of 32.
constexpr int32_t LINE_BYTES = 32;

// Block, paren and hash values are walked item by item by collect, and to accepts them as a spec
// on the same terms.
inline bool block_like_q(uint8_t t) { return t == TYPE_block || t == TYPE_paren || t == TYPE_hash; }

// Pushes a datatype! cell naming type, so the error carries both it and value; fire does not
// return, so the slot is never popped here.
[[noreturn]] void fire_with_type(err id, int32_t type, const cell_t* value) {
    cell_t* t = stack::push_slot();
    *t = cell_t{TYPE_datatype, static_cast<uint32_t>(type), 0, 0};
    fire(id, t, value);
}

// debase answers none through this when its text does not decode.
inline void set_none(cell_t* c) { *c = cell_t{TYPE_none, 0, 0, 0}; }

// The value's head index kept within 0..used of its buffer, so a head left past the tail, or
// negative as an int32, reads as the tail or the start rather than outside the buffer.
inline int32_t clamped_head(const cell_t* v) {
    return std::clamp(static_cast<int32_t>(v->data1), 0, buffer_of(v)->used());
}

// A new node of count bytes holding a copy of them (count 0: an empty
// 16-byte buffer).
node_t new_node(const uint8_t* bytes, int64_t count) {
    // Too large a count raises no-memory before anything is allocated.
    if (count > static_cast<int64_t>(alloc::SERIES_LIMIT)) fire(err::no_memory);
    node_t node = alloc::alloc_bytes(count);
    series_buffer_t* s = alloc::buffer(node);
    // The copy is skipped for count 0, so bytes may then be null.
    if (count > 0) std::memcpy(s->data(), bytes, static_cast<size_t>(count));
    // The tail is set just past the copied bytes; for count 0 the buffer stays empty.
    s->tail = s->head + static_cast<int32_t>(count);
    return node;
}

// Writes a binary! cell at the first byte of node; the type is set last, after the three data
// words.
inline void set_binary(cell_t* c, node_t node) {
    cell::begin(c);
    c->data1 = 0;
    c->data2 = node;
    c->data3 = 0;
    cell::set_type(c, TYPE_binary);
}

// Makes room for total more bytes at the tail (a full buffer doubles, plus
// the need); returns the current buffer.
series_buffer_t* ensure_room(cell_t* value, int64_t total) {
    // need is the tail index once the bytes are added. Example: size 16, tail 16, total 4 gives
    // need 20, so the buffer becomes 2*16+4 = 36 bytes, capped at SERIES_LIMIT. The returned
    // buffer may be a new one, so callers use it and no pointer taken before.
    series_buffer_t* s = buffer_of(value);
    int64_t need = static_cast<int64_t>(s->tail) + total;
    if (need > static_cast<int64_t>(alloc::SERIES_LIMIT)) fire(err::no_memory);
    if (need > s->size) {
        int64_t grown =
            std::min<int64_t>(2 * static_cast<int64_t>(s->size) + total, alloc::SERIES_LIMIT);
        s = alloc::expand_series_copy(s, grown);
    }
    return s;
}

// --- the bytes a value contributes to insert, append, change and to -----------------

void text_bytes(const cell_t* text, bytes_t& out) {
    // The head is clamped in characters (used bytes divided by unit) and scaled by unit to a byte
    // address, so a two-byte-unit string at head 3 starts six bytes in. utf8_byte_count gives the
    // exact UTF-8 length of the rest, out grows by one spare byte of room for the converter, and
    // the last resize cuts it off so out ends after the n text bytes.
    series_buffer_t* s = string::buffer_of(text);
    int32_t head = std::clamp(static_cast<int32_t>(text->data1), 0,
                              static_cast<int32_t>(s->used() / s->unit()));
    const uint8_t* start = s->head_ptr() + static_cast<size_t>(head) * s->unit();
    int64_t n = unicode::utf8_byte_count(start, s->tail_ptr(), s->unit());
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    unicode::to_utf8_buffer(text, out.data() + at, -1, true);
    out.resize(at + static_cast<size_t>(n));
}

void tuple_bytes(const cell_t* t, bytes_t& out) {
    // The tuple's byte count comes from four header bits; the bytes sit four to a data word,
    // lowest first, so byte 5 is bits 8..15 of data2. At most 12 bytes are read.
    int32_t n = static_cast<int32_t>((t->header >> 19) & 0xF);
    uint32_t words[3] = {t->data1, t->data2, t->data3};
    for (int32_t i = 0; i < n && i < 12; i++)
        out.push_back(static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4))));
}

// Appends the bytes of v to out. change_mode: an unsupported value gives the
// UTF-8 of its formed text instead of raising bad-to-arg.
void collect(cell_t* v, bytes_t& out, bool change_mode) {
    // Integers from -128 to 255 give one byte, -1 storing 0xFF; a char gives its 1 to 4 UTF-8
    // bytes, U+00E9 giving C3 A9; a binary! gives its bytes from head to tail.
    uint8_t t = type_of(v);
    switch (t) {
    case TYPE_char_: {
        uint8_t utf8[4];
        int n = unicode::cp_to_utf8(v->data2, utf8);
        out.insert(out.end(), utf8, utf8 + n);
        return;
    }
    case TYPE_integer: {
        int32_t i = static_cast<int32_t>(v->data2);
        if (i > 255 || i < -128) fire(err::invalid_arg, v);
        out.push_back(static_cast<uint8_t>(i));
        return;
    }
    case TYPE_binary: {
        int32_t n = rs_length_q(v);
        const uint8_t* p = rs_head(v);
        out.insert(out.end(), p, p + n);
        return;
    }
    case TYPE_tuple: tuple_bytes(v, out); return;
    default: break;
    }
    if (block_like_q(t)) {
        cycles::guard walk(v->data2);  // a block holding itself ends in too-deep
        cell_t* item = stack::push_slot();  // rooted while its bytes are gathered
        cell::begin(item);
        // Items from the block's head onward are taken in order, nested blocks recursing. The
        // buffer is read again for every item because collecting an item can allocate (forming a
        // value in change mode), and no byte address is kept across that.
        for (int32_t i = std::max<int32_t>(0, static_cast<int32_t>(v->data1));; i++) {
            series_buffer_t* b = alloc::buffer(v->data2);
            if (i >= b->used() / static_cast<int32_t>(sizeof(cell_t))) break;
            *item = b->head_cell()[i];
            collect(item, out, change_mode);
        }
        stack::pop(1);
        return;
    }
    // Text of any string type contributes its UTF-8 bytes from its head.
    if (series::any_string_q(t)) {
        text_bytes(v, out);
        return;
    }
    // Any other type is refused outside change mode; in change mode it is formed into a temporary
    // string, kept on the stack while its UTF-8 bytes are taken.
    if (!change_mode) fire_with_type(err::bad_to_arg, TYPE_binary, v);
    cell_t* text = stack::push_slot();
    string::make_at(text, 16);
    actions::form(v, text, false, -1);
    text_bytes(text, out);
    stack::pop(1);
}

// --- raw writes ----------------------------------------------------------------------

// Opens a gap of total bytes at absolute byte index at (from the buffer's
// first byte); returns the buffer.
series_buffer_t* open_gap(cell_t* value, int32_t at, int64_t total) {
    // The gap is opened on the buffer ensure_room returns, which may be a new one. Example: used
    // 10, at 4, total 3: bytes 4..9 move to 7..12, the tail grows by 3, and bytes 4..6 are left
    // for the caller to fill.
    series_buffer_t* s = ensure_room(value, total);
    uint8_t* p = s->head_ptr() + at;
    std::memmove(p + total, p, static_cast<size_t>(s->used() - at));
    s->tail += static_cast<int32_t>(total);
    return s;
}

// Writes k bytes from src at absolute index at and repeats them dup times.
// src must not lie in the target's buffer.
void write_repeated(cell_t* value, int32_t at, const uint8_t* src, int32_t k, int32_t dup) {
    // The buffer is read afresh, since open_gap may have replaced it; the first k bytes are laid
    // down with memcpy and fill_pattern extends them from there.
    series_buffer_t* s = buffer_of(value);
    uint8_t* p = s->head_ptr() + at;
    std::memcpy(p, src, static_cast<size_t>(k));
    alloc::fill_pattern(p, k, dup);
}

// --- compare -------------------------------------------------------------------------

inline bool equality_q(int32_t op) {
    // For these ops two binaries of different lengths are unequal outright, so compare_bytes
    // answers 1 without reading a byte; ordering ops compare the common prefix instead.
    return op == actions::cmp::EQUAL || op == actions::cmp::NOT_EQUAL ||
           op == actions::cmp::STRICT_EQUAL || op == actions::cmp::FIND ||
           op == actions::cmp::FIND_LIT || op == actions::cmp::FIND_LIT_NOCASE;
}

// --- bitwise ---------------------------------------------------------------------------

enum class bit_op { and_, or_, xor_ };

// Combines the binaries at arguments 0 and 1 from their heads into a new one as long as the
// longer. Past the shorter, and gives zeros while or and xor copy the longer's bytes: #{FF0F} and
// #{0F} gives #{0F00}, or gives #{FF0F}. The byte pointers are taken after the allocation, and the
// result replaces the first argument.
void bitwise(bit_op op) {
    cell_t* a = stack::arguments;
    cell_t* b = a + 1;
    if (type_of(b) != TYPE_binary) fire(err::invalid_arg, b);
    int32_t la = rs_length_q(a), lb = rs_length_q(b);
    int32_t n = std::max(la, lb), common = std::min(la, lb);
    node_t node = alloc::alloc_bytes(n);
    series_buffer_t* r = alloc::buffer(node);
    uint8_t* out = r->data();
    const uint8_t* p = rs_head(a);
    const uint8_t* q = rs_head(b);
    for (int32_t i = 0; i < common; i++) {
        switch (op) {
        case bit_op::and_: out[i] = p[i] & q[i]; break;
        case bit_op::or_: out[i] = p[i] | q[i]; break;
        case bit_op::xor_: out[i] = p[i] ^ q[i]; break;
        }
    }
    if (n > common) {
        if (op == bit_op::and_) std::memset(out + common, 0, static_cast<size_t>(n - common));
        else std::memcpy(out + common, (la > lb ? p : q) + common, static_cast<size_t>(n - common));
    }
    r->tail = r->head + n;
    set_binary(a, node);
}

// --- trim --------------------------------------------------------------------------------

// The set of byte values that trim/with removes.
void with_set(cell_t* with, bool set[256]) {
    // Integer or char marks just that value, and one of 256 or more marks nothing. A binary! marks
    // every byte from its head; any string marks every character below 256 from its head, read at
    // its unit width, passing over wider ones. Anything else raises invalid-arg.
    std::fill(set, set + 256, false);
    uint8_t t = type_of(with);
    if (t == TYPE_char_ || t == TYPE_integer) {
        uint32_t c = with->data2;
        if (c < 256) set[c] = true;
        return;
    }
    if (t == TYPE_binary) {
        const uint8_t* p = rs_head(with);
        for (int32_t i = 0, n = rs_length_q(with); i < n; i++) set[p[i]] = true;
        return;
    }
    if (series::any_string_q(t)) {
        series_buffer_t* s = string::buffer_of(with);
        uint32_t unit = s->unit();
        int32_t n = string::rs_length_q(with);
        const uint8_t* p = string::rs_head(with);
        for (int32_t i = 0; i < n; i++) {
            uint32_t c = string::get_char(p + static_cast<size_t>(i) * unit, unit);
            if (c < 256) set[c] = true;
        }
        return;
    }
    fire(err::invalid_arg, with);
}

// --- base-N ----------------------------------------------------------------------------------

using decoder_t = std::optional<base_n::bytes_t> (*)(const void*, size_t, uint32_t);

// A negative length decodes as empty. On failure out is left as it was and false is returned; on
// success the decoded bytes become a new binary! in out.
bool decode_into(decoder_t decoder, const void* text, int32_t length, uint32_t unit, cell_t* out) {
    std::optional<base_n::bytes_t> bytes =
        decoder(text, length < 0 ? 0 : static_cast<size_t>(length), unit);
    if (!bytes) return false;
    load_at(bytes->data(), static_cast<int64_t>(bytes->size()), out);
    return true;
}

// Pushes the base as an integer! so invalid-arg names it; the slot is not popped since fire does
// not return.
[[noreturn]] void bad_base(int32_t base) {
    cell_t* b = stack::push_slot();
    *b = cell_t{TYPE_integer, 0, static_cast<uint32_t>(base), 0};
    fire(err::invalid_arg, b);
}

}  // namespace

// --- value makers -----------------------------------------------------------------------

void make_at(cell_t* cell, int64_t capacity) {
    // A negative capacity gives an empty buffer; one past SERIES_LIMIT raises no-memory before
    // allocating.
    if (capacity < 0) capacity = 0;
    if (capacity > static_cast<int64_t>(alloc::SERIES_LIMIT)) fire(err::no_memory);
    node_t node = alloc::alloc_bytes(capacity);
    set_binary(cell, node);
}

// The node is allocated before any slot is pushed; with a null cell the result goes to a new stack
// slot, which is what is returned.
cell_t* load_at(const uint8_t* bytes, int64_t count, cell_t* cell) {
    node_t node = new_node(bytes, count);
    if (cell == nullptr) cell = stack::push_slot();
    set_binary(cell, node);
    return cell;
}

// The node is rooted while the block gets its new tail cell, since that step can allocate and no
// cell refers to the node yet.
cell_t* load_in(const uint8_t* bytes, int64_t count, cell_t* block) {
    node_t node = new_node(bytes, count);
    collector::root_node keep(node);
    cell_t* c = alloc::alloc_tail_value(block);
    set_binary(c, node);
    return c;
}

// The copy on the stack is retyped as binary!, whatever value's own type was.
cell_t* push(const cell_t* value) {
    cell_t* c = stack::push(value);
    cell::set_type(c, TYPE_binary);
    return c;
}

// --- raw operations ----------------------------------------------------------------------

bool rs_skip(cell_t* value, int32_t n) {
    // Moves the head by n only when the result stays within 0..used, computed in 64 bits so a
    // large n cannot wrap; otherwise the head is left alone. Example: head 3, used 5: n 2 gives 5
    // and the answer true; n 4 would give 7, so the head stays 3.
    int64_t h = static_cast<int64_t>(static_cast<int32_t>(value->data1)) + n;
    int32_t used = buffer_of(value)->used();
    if (h >= 0 && h <= used) value->data1 = static_cast<uint32_t>(h);
    return rs_tail_q(value);
}

// Cuts the buffer at the value's clamped head, dropping every byte after it.
void rs_set_tail(cell_t* value) {
    series_buffer_t* s = buffer_of(value);
    s->tail = s->head + clamped_head(value);
}

void rs_append(cell_t* value, const uint8_t* data, int32_t n) {
    // Zero or negative n does nothing; data is read only after the buffer has grown.
    if (n <= 0) return;
    series_buffer_t* s = ensure_room(value, n);
    std::memcpy(s->tail_ptr(), data, static_cast<size_t>(n));
    s->tail += n;
}

void rs_insert(cell_t* value, int32_t offset, const uint8_t* data, int32_t n) {
    if (n <= 0) return;
    // The position is head plus a non-negative offset, capped at used: head 2, used 5, offset 10
    // gives 5, an append.
    int32_t at = std::min(clamped_head(value) + std::max(offset, 0), buffer_of(value)->used());
    series_buffer_t* s = open_gap(value, at, n);
    std::memcpy(s->head_ptr() + at, data, static_cast<size_t>(n));
}

void rs_overwrite(cell_t* value, int32_t offset, const uint8_t* data, int32_t n) {
    if (n <= 0) return;
    // Same position rule as rs_insert; bytes written past the tail extend it. Example: used 5, at
    // 3, n 4: end 7, two more bytes of room, and the tail moves to 7.
    int32_t at = std::min(clamped_head(value) + std::max(offset, 0), buffer_of(value)->used());
    series_buffer_t* s = buffer_of(value);
    int64_t end = static_cast<int64_t>(at) + n;
    if (end > s->used()) s = ensure_room(value, end - s->used());
    std::memcpy(s->head_ptr() + at, data, static_cast<size_t>(n));
    // used() still gives the old length here, so the tail moves only when the write ran past it.
    if (end > s->used()) s->tail = s->head + static_cast<int32_t>(end);
}

void append_int32_be(cell_t* value, int32_t n) {
    // Most significant byte first: 258 gives 00 00 01 02, and -1 gives FF FF FF FF.
    uint32_t u = static_cast<uint32_t>(n);
    uint8_t b[4] = {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
                    static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
    rs_append(value, b, 4);
}

bool match_bitset_q(const cell_t* value, const cell_t* bitset) {
    // Tests the byte at the head against the bitset; at the tail nothing matches.
    if (rs_tail_q(value)) return false;
    uint32_t c = *rs_head(value);
    return bitset::member_q(bitset, c);
}

bool match_value_q(cell_t* value, cell_t* other, int32_t op) {
    uint8_t t = type_of(other);
    // A char is compared as one byte against its code point, so a char above 255 never matches.
    if (t == TYPE_char_) return !rs_tail_q(value) && *rs_head(value) == other->data2;
    // A binary! matches when value begins with its bytes.
    if (t == TYPE_binary) return compare_bytes(value, other, op, true) == 0;
    if (!series::any_string_q(t)) return false;
    // A text matches the bytes of its UTF-8 form, as to binary! gives them.
    bytes_t text;
    text_bytes(other, text);
    int32_t n = static_cast<int32_t>(text.size());
    if (rs_length_q(value) < n) return false;
    // An empty text matches anywhere, the tail included.
    return n == 0 || std::memcmp(rs_head(value), text.data(), static_cast<size_t>(n)) == 0;
}

void set_value(uint8_t* address, const cell_t* value) {
    uint8_t t = type_of(value);
    if (t != TYPE_integer && t != TYPE_char_) fire(err::invalid_arg, value);
    int32_t i = static_cast<int32_t>(value->data2);
    // A byte holds 0-255 (-128..-1 as their two's complement, as insert
    // takes them); anything wider would be stored cut and silently wrong.
    if (t == TYPE_char_ ? value->data2 > 255 : (i > 255 || i < -128)) fire(err::invalid_arg, value);
    *address = static_cast<uint8_t>(i);
}

// With match, value1 must begin with value2: a shorter value1 gives 1, else only value2's length
// is compared and equal bytes give 0. Otherwise equality ops answer 1 on differing lengths, and
// ordering compares the common prefix, the shorter first when it agrees: #{01} against #{0102}
// gives -1. Answers are -1, 0 or 1.
int32_t compare_bytes(const cell_t* value1, const cell_t* value2, int32_t op, bool match) {
    int32_t la = rs_length_q(value1), lb = rs_length_q(value2);
    int32_t n;
    if (match) {
        if (la < lb) return 1;
        n = lb;
    } else {
        if (la != lb && equality_q(op)) return 1;
        n = std::min(la, lb);
    }
    if (n > 0) {
        int r = std::memcmp(rs_head(value1), rs_head(value2), static_cast<size_t>(n));
        if (r != 0) return r < 0 ? -1 : 1;
    }
    if (match || la == lb) return 0;
    return la < lb ? -1 : 1;
}

// --- base-N codecs -----------------------------------------------------------------------------

char* encode_2(const uint8_t* data, int32_t n, char* out) {
    // Each encode_N passes the count on as size_t and returns what base_n returns.
    return base_n::encode_2(data, static_cast<size_t>(n), out);
}
char* encode_16(const uint8_t* data, int32_t n, char* out) {
    return base_n::encode_16(data, static_cast<size_t>(n), out);
}
char* encode_58(const uint8_t* data, int32_t n, char* out) {
    return base_n::encode_58(data, static_cast<size_t>(n), out);
}
char* encode_64(const uint8_t* data, int32_t n, char* out) {
    return base_n::encode_64(data, static_cast<size_t>(n), out);
}

bool decode_2(const void* text, int32_t length, uint32_t unit, cell_t* out) {
    // Each decode_N runs base_n's decoder of that base through decode_into.
    return decode_into(base_n::decode_2, text, length, unit, out);
}
bool decode_16(const void* text, int32_t length, uint32_t unit, cell_t* out) {
    return decode_into(base_n::decode_16, text, length, unit, out);
}
bool decode_58(const void* text, int32_t length, uint32_t unit, cell_t* out) {
    return decode_into(base_n::decode_58, text, length, unit, out);
}
bool decode_64(const void* text, int32_t length, uint32_t unit, cell_t* out) {
    return decode_into(base_n::decode_64, text, length, unit, out);
}

void enbase(cell_t* value, int32_t base, cell_t* out) {
    // Any base but 2, 16, 58 or 64 raises invalid-arg naming the base. A binary! is encoded from
    // its head; any string type is first turned into UTF-8 in C++ memory, and any other type
    // raises invalid-arg.
    if (base != 2 && base != 16 && base != 58 && base != 64) bad_base(base);
    uint8_t t = type_of(value);
    bytes_t utf8;
    bool text = t != TYPE_binary;
    if (text) {
        if (!series::any_string_q(t)) fire(err::invalid_arg, value);
        text_bytes(value, utf8);
    }
    size_t n = text ? utf8.size() : static_cast<size_t>(rs_length_q(value));
    size_t room = base == 2    ? base_n::encoded_size_2(n)
                  : base == 16 ? base_n::encoded_size_16(n)
                  : base == 58 ? base_n::encoded_size_58(n)
                               : base_n::encoded_size_64(n);
    // The encoded size is known before encoding, so too large an output raises no-memory without
    // allocating.
    if (room > alloc::SERIES_LIMIT) fire(err::no_memory);
    // The text is encoded straight into the new string's buffer: allocate
    // first (value stays rooted where it is), then read the bytes.
    node_t node = alloc::alloc_bytes(static_cast<int64_t>(room));
    collector::root_node keep(node);
    series_buffer_t* s = alloc::buffer(node);
    const uint8_t* data = text ? utf8.data() : rs_head(value);
    char* start = reinterpret_cast<char*>(s->data());
    char* end = base == 2    ? base_n::encode_2(data, n, start)
                : base == 16 ? base_n::encode_16(data, n, start)
                : base == 58 ? base_n::encode_58(data, n, start)
                             : base_n::encode_64(data, n, start);
    // The tail is set from the encoder's end pointer, so the string holds exactly the characters
    // written; the result is a string! at head 0.
    s->tail = s->head + static_cast<int32_t>(end - start);
    cell::begin(out);
    out->data1 = 0;
    out->data2 = node;
    out->data3 = 0;
    cell::set_type(out, TYPE_string);
}

void debase(cell_t* value, int32_t base, cell_t* out) {
    decoder_t decoder;
    // bad_base in default does not return, so decoder is set on every path that goes on.
    switch (base) {
    case 2: decoder = base_n::decode_2; break;
    case 16: decoder = base_n::decode_16; break;
    case 58: decoder = base_n::decode_58; break;
    case 64: decoder = base_n::decode_64; break;
    default: bad_base(base);
    }
    uint8_t t = type_of(value);
    if (!series::any_string_q(t) && t != TYPE_binary) fire(err::invalid_arg, value);
    int32_t length = t == TYPE_binary ? rs_length_q(value) : string::rs_length_q(value);
    if (length < 0) length = 0;
    // A lambda, so the head address is taken at the moment of the call, after any allocation
    // before it.
    auto text = [&] { return t == TYPE_binary ? rs_head(value) : string::rs_head(value); };
    // length counts units for a string and bytes for a binary!; unit tells the decoder the width,
    // 1 for a binary! and the buffer's unit for a string.
    uint32_t unit = t == TYPE_binary ? 1 : alloc::buffer(value->data2)->unit();
    if (base != 64) {
        if (!decode_into(decoder, text(), length, unit, out)) set_none(out);
        return;
    }
    // Base 64, the common and large case, is decoded straight into the new
    // binary: a copy through a vector would cost as much as the decoding.
    size_t room = base_n::decoded_size_64(static_cast<size_t>(length));
    if (room > alloc::SERIES_LIMIT) fire(err::no_memory);
    node_t node = alloc::alloc_bytes(static_cast<int64_t>(room));
    collector::root_node keep(node);
    series_buffer_t* s = alloc::buffer(node);
    std::optional<size_t> n =
        base_n::decode_64(text(), static_cast<size_t>(length), unit, s->data());
    if (!n) {
        set_none(out);
        return;
    }
    s->tail = s->head + static_cast<int32_t>(*n);
    cell::begin(out);
    out->data1 = 0;
    out->data2 = node;
    out->data3 = 0;
    cell::set_type(out, TYPE_binary);
}

// --- to ----------------------------------------------------------------------------------------

cell_t* to(cell_t*, cell_t* spec, int32_t) {
    // Builds the result in a pushed slot, then pops it and writes it over the first argument,
    // which is returned.
    uint8_t st = type_of(spec);
    bytes_t bytes;
    cell_t* out = stack::push_slot();
    cell::begin(out);
    switch (st) {
    // The 32-bit value, most significant byte first: 1 gives #{00000001}.
    case TYPE_integer: {
        uint32_t u = spec->data2;
        uint8_t b[4] = {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
        load_at(b, 4, out);
        break;
    }
    case TYPE_float_:
    case TYPE_percent: {
        // The double's IEEE 754 bits, most significant byte first: 1.0 gives #{3FF0000000000000}.
        // A percent! takes the same path through get_float.
        uint64_t bits;
        double d = cell::get_float(spec);
        std::memcpy(&bits, &d, 8);
        uint8_t b[8];
        for (int i = 0; i < 8; i++) b[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
        load_at(b, 8, out);
        break;
    }
    case TYPE_char_: {
        uint8_t b[4];
        int n = unicode::cp_to_utf8(spec->data2, b);
        load_at(b, n, out);
        break;
    }
    case TYPE_issue: {
        // The issue's symbol text is read as hexadecimal at one byte per unit; text that does not
        // decode raises invalid-data.
        int32_t id = static_cast<int32_t>(spec->data2);
        if (!decode_16(symbol::get_utf8(id), symbol::utf8_length(id), 1, out))
            fire(err::invalid_data, spec);
        break;
    }
    case TYPE_bitset: {
        // The bitset's bytes are copied out before load_at allocates, since an address into its
        // buffer would not survive that.
        series_buffer_t* s = alloc::buffer(spec->data2);
        bytes.assign(s->head_ptr(), s->tail_ptr());
        load_at(bytes.data(), static_cast<int64_t>(bytes.size()), out);
        break;
    }
    case TYPE_binary:
        // A copy of the binary! from its head, with the new-line flag cleared on the result.
        series::copy(spec, out, nullptr, false, nullptr);
        cell::clear_new_line(out);
        break;
    case TYPE_image: fire(err::not_done);  // needs image!: its pixel buffer, B G R A per pixel
    default:
        // Block-like values, strings of any type and tuples go through collect outside change
        // mode, so an item it cannot take raises bad-to-arg.
        if (block_like_q(st) || series::any_string_q(st) || st == TYPE_tuple) {
            collect(spec, bytes, false);
            load_at(bytes.data(), static_cast<int64_t>(bytes.size()), out);
        } else {
            fire_with_type(err::bad_to_arg, TYPE_binary, spec);
        }
    }
    cell_t result = *out;
    stack::pop(1);
    *stack::arguments = result;
    return stack::arguments;
}

// --- form and mold ------------------------------------------------------------------------------

int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    // Builds the whole text in a C++ string and appends it to buffer once, either at the end or
    // where part runs out. how.limit counts down by every character produced, breaks and indents
    // included; with part set, output stops at the first byte reached with limit 0 or below. The
    // remaining limit is returned. Example: #{0AFF}, limit 10 gives "#{0AFF}" and 3.
    int32_t n = rs_length_q(value);
    int32_t head = clamped_head(value);
    bool lines = !how.flat && n > FLAT_LIMIT;
    std::string text;
    // Reserves two characters a byte, one break and indent per line, and three for "#{" and "}".
    text.reserve(static_cast<size_t>(n) * 2 +
                 (lines ? static_cast<size_t>(n / LINE_BYTES + 2) * (5 + 4 * how.indent) : 0) + 3);
    auto line_break = [&](int32_t level) {
        text.push_back('\n');
        text.append(static_cast<size_t>(4 * std::max(level, 0)), ' ');
        how.limit -= 1 + 4 * std::max(level, 0);
    };
    auto flush = [&]() {
        string::append_bytes(buffer, text.data(), static_cast<int64_t>(text.size()));
    };
    // only leaves out "#{" and "}" and their charge against limit.
    if (!how.only) {
        text += "#{";
        how.limit -= 2;
    }
    // Unflat output starts on a new line one level deeper than how.indent and breaks every 32
    // bytes; a last partial line gets a break back at how.indent before the brace.
    if (lines) line_break(how.indent + 1);
    for (int32_t i = 0; i < n; i++) {
        if (how.part && how.limit <= 0) {
            flush();
            return how.limit;
        }
        uint8_t b = buffer_of(value)->head_ptr()[head + i];
        text.push_back(HEX[b >> 4]);
        text.push_back(HEX[b & 15]);
        how.limit -= 2;
        if (lines && (i + 1) % LINE_BYTES == 0) line_break(how.indent + 1);
    }
    if (lines && n % LINE_BYTES != 0) line_break(how.indent);
    if (how.part && how.limit <= 0) {
        flush();
        return how.limit;
    }
    if (!how.only) {
        text.push_back('}');
        how.limit -= 1;
    }
    flush();
    return how.limit;
}

int32_t form(cell_t* value, cell_t* buffer, bool part, int32_t limit) {
    // form is this mold with only part and limit given; the other options keep their defaults.
    return mold(value, buffer, {.part = part, .limit = limit});
}

// --- compare ------------------------------------------------------------------------------------

int32_t compare_action(cell_t* value1, cell_t* value2, int32_t op) {
    // A second value that is not a binary! gives -2. Two values on the same node at the same head
    // are identical: SAME answers 0 for them and -1 otherwise, and any other op answers 0 without
    // reading bytes.
    if (type_of(value2) != TYPE_binary) return -2;
    bool same = value1->data2 == value2->data2 && value1->data1 == value2->data1;
    if (op == actions::cmp::SAME) return same ? 0 : -1;
    if (same) return 0;
    return compare_bytes(value1, value2, op, false);
}

// --- bitwise
// ---------------------------------------------------------------------------------------

void and_t() { bitwise(bit_op::and_); }
void or_t() { bitwise(bit_op::or_); }
void xor_t() { bitwise(bit_op::xor_); }

cell_t* complement(cell_t* value) {
    // Inverts every byte from the head to the tail in place in value's buffer, so every value
    // sharing the buffer sees the change; the value is then returned in the first argument slot.
    uint8_t* p = rs_head(value);
    for (int32_t i = 0, n = rs_length_q(value); i < n; i++) p[i] = static_cast<uint8_t>(~p[i]);
    *stack::arguments = *value;
    return stack::arguments;
}

// --- insert, append, change ----------------------------------------------------------------------

cell_t* insert(cell_t* series, cell_t* value, int32_t part, bool, int32_t dup, bool append_) {
    // Works on a copy of series with its head clamped. dup below 1 changes nothing: insert returns
    // at the head and append at the buffer's start. Otherwise append writes at the tail and
    // returns head 0, and insert writes at the head and returns just past what it wrote, so 3
    // bytes twice at head 2 give head 8.
    cell_t self = *series;
    self.data1 = static_cast<uint32_t>(clamped_head(&self));
    if (dup < 1) {
        if (append_) self.data1 = 0;
        *stack::arguments = self;
        return stack::arguments;
    }
    int32_t at = append_ ? buffer_of(&self)->used() : static_cast<int32_t>(self.data1);
    // An owned series checks the value first, so a value that would be refused raises before the
    // owner is signalled; after the signal the head and the write position are read again from the
    // buffer.
    bool owned = series::owned_q(&self);
    if (owned) {
        // A value it cannot take is refused before the owner hears of a
        // change that will not happen; the bytes are gathered after it.
        uint8_t t = type_of(value);
        if (t == TYPE_integer) {
            uint8_t byte;
            set_value(&byte, value);
        } else if (t != TYPE_binary && t != TYPE_char_) {
            bytes_t check;
            collect(value, check, false);
        }
        series::owner_signal(&self, append_ ? change_word::append : change_word::insert, value, at,
                             0);
        self.data1 = static_cast<uint32_t>(clamped_head(&self));
        at = append_ ? buffer_of(&self)->used() : static_cast<int32_t>(self.data1);
    }

    // The bytes: a binary! from another buffer is copied straight from it
    // after the growth, and a single byte or character (a loop of appends)
    // needs no gathering either; everything else is gathered first.
    bytes_t gathered;
    uint8_t small[4];
    const uint8_t* src = nullptr;
    uint8_t vt = type_of(value);
    // A binary! on the target's own buffer is not direct: the gap would shift its bytes, so they
    // are gathered first like any other value.
    bool direct = vt == TYPE_binary && value->data2 != self.data2;
    int64_t k;
    if (direct) {
        k = rs_length_q(value);
    } else if (vt == TYPE_integer) {
        int32_t i = static_cast<int32_t>(value->data2);
        if (i > 255 || i < -128) fire(err::invalid_arg, value);
        small[0] = static_cast<uint8_t>(i);
        k = 1;
        src = small;
    } else if (vt == TYPE_char_) {
        k = unicode::cp_to_utf8(value->data2, small);
        src = small;
    } else {
        collect(value, gathered, false);
        k = static_cast<int64_t>(gathered.size());
        src = gathered.data();
    }
    // part, when 1 or more and below k, keeps only the value's first part bytes, before
    // repetition.
    if (part >= 1 && part < k) k = part;
    int64_t total = k * dup;
    // k*dup is taken in 64 bits, so the product cannot wrap before the limit check.
    if (total > static_cast<int64_t>(alloc::SERIES_LIMIT)) fire(err::no_memory);

    if (total > 0) {
        open_gap(&self, at, total);
        // A direct source's head is read only now, after open_gap, since no byte address is kept
        // across the growth.
        write_repeated(&self, at, direct ? rs_head(value) : src, static_cast<int32_t>(k), dup);
    }
    if (owned)
        series::owner_signal(&self, append_ ? change_word::appended : change_word::inserted, value,
                             at, static_cast<int32_t>(total));
    self.data1 = append_ ? 0 : static_cast<uint32_t>(at + total);
    *stack::arguments = self;
    return stack::arguments;
}

cell_t* change(cell_t* series, cell_t* value, int32_t part, bool, int32_t dup) {
    // Replaces bytes at the head with the value's bytes, dup times. Every value type is accepted:
    // collect in change mode forms those it cannot take directly.
    cell_t self = *series;
    self.data1 = static_cast<uint32_t>(clamped_head(&self));
    if (dup < 1) {
        *stack::arguments = self;
        return stack::arguments;
    }
    bytes_t bytes;  // gathered first: a source on the target's own buffer stays intact
    collect(value, bytes, true);
    int64_t k = static_cast<int64_t>(bytes.size());
    int64_t total = k * dup;
    if (total > static_cast<int64_t>(alloc::SERIES_LIMIT)) fire(err::no_memory);

    int32_t at = static_cast<int32_t>(self.data1);
    int32_t left = buffer_of(&self)->used() - at;
    bool owned = series::owned_q(&self);
    if (owned) {
        series::owner_signal(&self, change_word::change, value, at, left);
        at = clamped_head(&self);
        self.data1 = static_cast<uint32_t>(at);
        left = buffer_of(&self)->used() - at;
    }
    // Bytes replaced: part when given as 0 or more, otherwise as many as are written, never more
    // than remain. Example: used 10, head 2, three bytes written: no part replaces 3 and the size
    // stays; part 5 replaces 5, so grow is -2 and the bytes from position 7 move back to position
    // 5.
    int64_t replaced = part >= 0 ? std::min<int64_t>(part, left) : std::min<int64_t>(total, left);
    int64_t grow = total - replaced;
    series_buffer_t* s = buffer_of(&self);
    if (grow > 0) {
        s = open_gap(&self, at + static_cast<int32_t>(replaced), grow);
    } else if (grow < 0) {
        uint8_t* p = s->head_ptr() + at;
        std::memmove(p + total, p + replaced, static_cast<size_t>(s->used() - at - replaced));
        s->tail += static_cast<int32_t>(grow);
    }
    if (total > 0) write_repeated(&self, at, bytes.data(), static_cast<int32_t>(k), dup);
    if (owned)
        series::owner_signal(&self, change_word::changed, value, at, static_cast<int32_t>(total));
    // The result's head sits just after the new bytes, capped at used.
    self.data1 = static_cast<uint32_t>(std::min<int64_t>(at + total, buffer_of(&self)->used()));
    *stack::arguments = self;
    return stack::arguments;
}

// --- trim
// ----------------------------------------------------------------------------------------------

cell_t* trim(cell_t* series, bool head, bool tail, bool auto_, bool lines, bool all, cell_t* with) {
    // auto and lines raise not-done before the owner is signalled.
    if (auto_ || lines) fire(err::not_done);
    cell_t self = *series;
    int32_t at = clamped_head(&self);
    int32_t n = buffer_of(&self)->used() - at;
    bool owned = series::owned_q(&self);
    if (owned) {
        series::owner_signal(&self, change_word::trim, nullptr, at, n);
        at = clamped_head(&self);
        n = buffer_of(&self)->used() - at;
    }
    series_buffer_t* s = buffer_of(&self);
    uint8_t* p = s->head_ptr() + at;
    // all without with drops every zero byte; with drops the bytes its set marks. Kept bytes are
    // compacted forward in order and the tail shortened by the count dropped: #{0001000200} with
    // all gives #{0102}.
    if (all || with) {
        bool drop[256];
        if (with) {
            with_set(with, drop);
        } else {
            std::fill(drop, drop + 256, false);
            drop[0] = true;
        }
        int32_t kept = 0;
        for (int32_t i = 0; i < n; i++)
            if (!drop[p[i]]) p[kept++] = p[i];
        s->tail -= n - kept;
    } else {
        // With neither head nor tail asked for, both ends lose their zero bytes: #{0001000200}
        // gives #{010002}. The kept run moves to at along with everything after it, then the tail
        // is cut by the bytes dropped at both ends.
        if (!head && !tail) head = tail = true;
        int32_t first = 0, last = n;
        if (head)
            while (first < last && p[first] == 0) first++;
        if (tail)
            while (last > first && p[last - 1] == 0) last--;
        if (first > 0) std::memmove(p, p + first, static_cast<size_t>(s->used() - at - first));
        s->tail -= first + (n - last);
    }
    // The owner hears the new length from at to the tail once the bytes have moved.
    if (owned)
        series::owner_signal(&self, change_word::trimmed, nullptr, at,
                             buffer_of(&self)->used() - at);
    *stack::arguments = self;
    return stack::arguments;
}

// --- registration
// ------------------------------------------------------------------------------------------

void init() {
    datatype::record_t r(TYPE_binary, TYPE_string, "binary!");
    r.own<ACT_to>(to);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_compare>(compare_action);
    // It raises, allocates and runs nothing: the operators may call it as it is.
    r.quiet_compare = compare_action;
    r.own<ACT_and_t>(and_t);
    r.own<ACT_complement>(complement);
    r.own<ACT_or_t>(or_t);
    r.own<ACT_xor_t>(xor_t);
    // append and insert share one routine, told apart by its append_ flag.
    r.own<ACT_append>(insert);
    r.own<ACT_change>(change);
    r.own<ACT_insert>(insert);
    r.own<ACT_trim>(trim);
    r.inherit({1, 2, 3, 7, 26, 27, 55});
    r.inherit_range(29, 34);
    r.inherit_range(36, 40);
    r.inherit_range(42, 50);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::binary
