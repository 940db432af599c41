#include "runtime/hash.h"

#include <cstring>

#include "datatypes/money.h"
#include "datatypes/symbol.h"
#include "runtime/alloc.h"
#include "runtime/case_folding.h"

namespace zuv::hash {

uint32_t seed = 0;

namespace {

using detail::round;
using detail::scramble;

inline uint32_t finish(uint32_t h, uint32_t tail, size_t tail_length, size_t length) {
    if (tail_length) h ^= scramble(tail);
    h ^= static_cast<uint32_t>(length);
    return mix(h);
}

inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Before the symbol table exists every symbol is its own canonical one.
inline uint32_t canonical_symbol(uint32_t id) {
    return symbol::ready_q() ? static_cast<uint32_t>(symbol::resolve(static_cast<int32_t>(id)))
                             : id;
}

}  // namespace

uint32_t murmur3_seeded(const void* bytes, size_t length, uint32_t h) {
    auto* p = static_cast<const uint8_t*>(bytes);
    size_t blocks = length / 4;
    for (size_t i = 0; i < blocks; i++) {
        uint32_t k;
        std::memcpy(&k, p + 4 * i, 4);
        h = round(h, k);
    }
    const uint8_t* t = p + 4 * blocks;
    uint32_t k = 0;
    switch (length & 3) {
    case 3: k ^= uint32_t{t[2]} << 16; [[fallthrough]];
    case 2: k ^= uint32_t{t[1]} << 8; [[fallthrough]];
    case 1: k ^= t[0];
    }
    return finish(h, k, length & 3, length);
}

uint32_t ascii_lower(const char* text, size_t length) {
    auto* p = reinterpret_cast<const uint8_t*>(text);
    uint32_t h = seed;
    size_t blocks = length / 4;
    for (size_t i = 0; i < blocks; i++) {
        const uint8_t* b = p + 4 * i;
        uint32_t k = lower(b[0]) | uint32_t{lower(b[1])} << 8 | uint32_t{lower(b[2])} << 16 |
                     uint32_t{lower(b[3])} << 24;
        h = round(h, k);
    }
    const uint8_t* t = p + 4 * blocks;
    uint32_t k = 0;
    switch (length & 3) {
    case 3: k ^= uint32_t{lower(t[2])} << 16; [[fallthrough]];
    case 2: k ^= uint32_t{lower(t[1])} << 8; [[fallthrough]];
    case 1: k ^= lower(t[0]);
    }
    return finish(h, k, length & 3, length);
}

namespace {

// Upper case inside the BMP: one load, no branch on a supplementary plane.
inline uint32_t bmp_upper(uint32_t cp) {
    uint32_t m = case_folding::upper_table.to[cp];
    return m ? m : cp;
}

// The upper case of each one-byte code point (two lie beyond 255): one load
// a character of one-byte text. Made from case folding's small table, which
// is constant data, so reading it while statics start is safe.
struct latin_upper_t {
    uint32_t to[256];
    latin_upper_t() {
        for (uint32_t c = 0; c < 256; c++) to[c] = case_folding::latin_table.to[1][c];
    }
};
const latin_upper_t latin_upper;

inline uint32_t upper(uint8_t c) { return latin_upper.to[c]; }
inline uint32_t upper(uint16_t c) { return bmp_upper(c); }
inline uint32_t upper(uint32_t c) { return case_folding::change(c, true); }

constexpr uint32_t NOT_ASCII = 0x80;

// The rounds over the code points (folded where Fold is set): four in a
// row that are all ASCII make one round of the four bytes, anything else a
// round of its own. Map keys are hashed on every lookup, and a round a
// character was most of a short key's hash. Which characters share a round
// depends on the folded code points alone, never on the unit, so a text
// hashes alike in every unit width.
template <typename Unit, bool Fold> inline uint32_t code_point(const uint8_t* p, int64_t i) {
    Unit u;
    std::memcpy(&u, p + i * static_cast<int64_t>(sizeof(Unit)), sizeof(Unit));
    if constexpr (Fold) return upper(u);
    return u;
}

// The last one to three code points after the rounds of four: those up to
// the last wider one take a round each, the ASCII ones after it share one.
inline uint32_t tail_round(uint32_t h, const uint32_t* c, int n) {
    int shared = 0;
    while (shared < n && c[n - 1 - shared] < NOT_ASCII) shared++;
    for (int k = 0; k < n - shared; k++) h = round(h, c[k]);
    if (shared == 0) return h;
    uint32_t k = 0;
    for (int j = n - 1; j >= n - shared; j--) k = k << 8 | c[j];
    return round(h, k);
}

// One-byte text: a byte of 0x80 or more upper-cases to a code point of
// 0x80 or more (none folds into ASCII), so a word's high bits tell which
// four make a round, without folding them first.
template <bool Fold> uint32_t byte_rounds(const uint8_t* p, int64_t count, uint32_t h) {
    int64_t i = 0;
    while (i + 4 <= count) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        uint32_t high = w & 0x80808080u;
        if (high == 0) [[likely]] {
            if constexpr (Fold) w = detail::ascii_upper4(w);
            h = round(h, w);
            i += 4;
            continue;
        }
        // Each four that starts before the last wide byte of this word holds
        // it: those characters, the wide one included, take a round each.
        int64_t last = 31 - __builtin_clz(high);
        for (int64_t stop = i + last / 8 + 1; i < stop; i++)
            h = round(h, code_point<uint8_t, Fold>(p, i));
    }
    uint32_t tail[3];
    for (int64_t k = i; k < count; k++) tail[k - i] = code_point<uint8_t, Fold>(p, k);
    return tail_round(h, tail, static_cast<int>(count - i));
}

template <typename Unit, bool Fold>
uint32_t wide_rounds(const uint8_t* p, int64_t count, uint32_t h) {
    int64_t i = 0;
    while (i + 4 <= count) {
        uint32_t c[4];
        int64_t last = -1;
        for (int k = 0; k < 4; k++) {
            c[k] = code_point<Unit, Fold>(p, i + k);
            if (c[k] >= NOT_ASCII) last = k;
        }
        if (last < 0) {
            h = round(h, c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24);
            i += 4;
            continue;
        }
        for (int64_t k = 0; k <= last; k++) h = round(h, c[k]);
        i += last + 1;
    }
    uint32_t tail[3];
    for (int64_t k = i; k < count; k++) tail[k - i] = code_point<Unit, Fold>(p, k);
    return tail_round(h, tail, static_cast<int>(count - i));
}

}  // namespace

uint32_t detail::text_from(const uint8_t* p, int64_t count, int64_t i, uint32_t h) {
    h = byte_rounds<true>(p + i, count - i, h);
    return finish(h, 0, 0, static_cast<size_t>(count) * 4);
}

uint32_t detail::text_general(const uint8_t* p, uint32_t unit, int64_t count, bool case_sensitive) {
    uint32_t h = seed;
    switch (unit * 2 + (case_sensitive ? 1 : 0)) {
    case 2: h = byte_rounds<true>(p, count, h); break;
    case 3: h = byte_rounds<false>(p, count, h); break;
    case 4: h = wide_rounds<uint16_t, true>(p, count, h); break;
    case 5: h = wide_rounds<uint16_t, false>(p, count, h); break;
    case 8: h = wide_rounds<uint32_t, true>(p, count, h); break;
    default: h = wide_rounds<uint32_t, false>(p, count, h); break;
    }
    return finish(h, 0, 0, static_cast<size_t>(count) * 4);
}

uint32_t string(const cell_t* value, bool case_sensitive) {
    series_buffer_t* s = alloc::buffer(value->data2);
    uint32_t unit = s->unit();
    int64_t head = static_cast<int64_t>(value->data1);
    int64_t tail = s->used() / static_cast<int32_t>(unit);
    int64_t count = tail - head;
    if (count < 0) count = 0;
    if (type_of(value) == TYPE_STRING_PART && static_cast<int32_t>(value->data3) >= 0 &&
        static_cast<int64_t>(value->data3) < count)
        count = value->data3;
    return text(s->head_ptr() + head * unit, unit, count, case_sensitive);
}

uint32_t symbol(const cell_t* value) {
    series_buffer_t* s = alloc::buffer(value->data3);
    return ascii_lower(reinterpret_cast<const char*>(s->head_ptr()),
                       static_cast<size_t>(s->used()));
}

bool identity_keyed_q(const cell_t* value) {
    switch (type_of(value)) {
    case TYPE_block:
    case TYPE_paren:
    case TYPE_native:
    case TYPE_action:
    case TYPE_op:
    case TYPE_function:
    case TYPE_path:
    case TYPE_lit_path:
    case TYPE_set_path:
    case TYPE_get_path:
    case TYPE_object:
    case TYPE_error:
    case TYPE_hash:
    case TYPE_map:
    case TYPE_port:
    case TYPE_image:
    case TYPE_event: return true;
    default: return false;
    }
}

// The sign bit of a money! header.
constexpr uint32_t MONEY_SIGN = 1u << 14;

uint32_t value(const cell_t* v, bool case_sensitive) {
    switch (type_of(v)) {
    case TYPE_unset: return static_cast<uint32_t>(-2);
    case TYPE_none: return static_cast<uint32_t>(-1);
    case TYPE_datatype:
    case TYPE_logic:
    case TYPE_object:
    case TYPE_error:
    case TYPE_port: return mix(v->data1);
    case TYPE_char_:
    case TYPE_integer:
    case TYPE_map:
    case TYPE_handle:
    case TYPE_event: return mix(v->data2);
    case TYPE_native:
    case TYPE_action: return mix(v->data3);
    case TYPE_word:
    case TYPE_set_word:
    case TYPE_lit_word:
    case TYPE_get_word:
    case TYPE_refinement:
    case TYPE_issue: return mix(canonical_symbol(v->data2));
    case TYPE_symbol: return symbol(v);
    case TYPE_string:
    case TYPE_file:
    case TYPE_url:
    case TYPE_tag:
    case TYPE_email:
    case TYPE_ref:
    case TYPE_STRING_PART: return string(v, case_sensitive);
    case TYPE_block:
    case TYPE_paren:
    case TYPE_path:
    case TYPE_lit_path:
    case TYPE_set_path:
    case TYPE_get_path:
    case TYPE_hash:
    case TYPE_image:
    case TYPE_point2d: return murmur3(&v->data1, 8);
    case TYPE_float_:
    case TYPE_pair:
    case TYPE_percent:
    case TYPE_time: return murmur3(&v->data2, 8);
    case TYPE_op:
    case TYPE_function:
    case TYPE_triple:
    case TYPE_typeset:
    case TYPE_date:
    case TYPE_point3d: return murmur3(&v->data1, 12);
    case TYPE_tuple:
        // All twelve bytes: tuples that differ only by trailing zeros
        // (1.2.3 and 1.2.3.0) are equal, so they must hash alike; the
        // bytes past a tuple's length are always zero.
        return murmur3(&v->data1, 12);
    case TYPE_binary: {
        series_buffer_t* s = alloc::buffer(v->data2);
        int64_t head = v->data1;
        int64_t n = s->used() - head;
        return murmur3(s->head_ptr() + head, n > 0 ? static_cast<size_t>(n) : 0);
    }
    case TYPE_money: {
        // Only the sign among the header's flags is part of the value,
        // and only for a non-zero amount: -$0 equals $0.
        cell_t c = *v;
        c.header &= HEADER_TYPE_MASK | MONEY_SIGN;
        if (money::zero_q(&c)) c.header &= HEADER_TYPE_MASK;
        return murmur3(&c, sizeof c);
    }
    default: return 0;
    }
}

}  // namespace zuv::hash
