// Hash functions.
//
// Every hash of the runtime is 32 bits and derived from MurmurHash3 (x86,
// 32-bit) with one seed that random::init fixes at start-up and that is the
// same in every run, so bucket layouts repeat from run to run. Tables never
// iterate in bucket order, so the seed's value is not visible to programs.
//
// Text is hashed case-folded (upper case) by default: a string and its other
// case variants land in the same bucket and the comparison code alone tells
// them apart. Words hash by their canonical symbol, so case variants of a word
// meet as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/cell.h"

namespace zuv::hash {

// Set once by random::init and never changed: every hash in a run, and in
// every run, uses the same seed.
extern uint32_t seed;

// The MurmurHash3 finaliser.
inline uint32_t mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

uint32_t murmur3_seeded(const void* bytes, size_t length, uint32_t seed);
inline uint32_t murmur3(const void* bytes, size_t length) {
    return murmur3_seeded(bytes, length, seed);
}

// MurmurHash3 of the bytes with ASCII A-Z lowered (names of symbols).
uint32_t ascii_lower(const char* text, size_t length);

// count code points of text in units of unit bytes (1, 2 or 4), upper-cased
// unless case_sensitive: MurmurHash3's rounds, where four code points in a
// row below 0x80 make one round of their four bytes (first byte lowest) and
// any other code point a round of its own, taken greedily from the head,
// except that the one to three code points below 0x80 that end the text
// after the last such round or wider code point share one round too; the
// length mixed in is count * 4. The rounds follow the code points alone, so
// the same text hashes alike in every unit width.
[[gnu::always_inline]] inline uint32_t text(const uint8_t* p, uint32_t unit, int64_t count,
                                            bool case_sensitive);

namespace detail {

inline uint32_t rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t scramble(uint32_t k) {
    k *= 0xCC9E2D51u;
    k = rotl(k, 15);
    k *= 0x1B873593u;
    return k;
}

inline uint32_t round(uint32_t h, uint32_t k) {
    h ^= scramble(k);
    h = rotl(h, 13);
    return h * 5 + 0xE6546B64u;
}

// Four one-byte ASCII characters upper-cased in one word: a byte from 'a'
// to 'z' loses 0x20. Every byte is below 0x80, so no sum carries into the
// next byte.
inline uint32_t ascii_upper4(uint32_t w) {
    uint32_t from_a = w + 0x1F1F1F1Fu;  // high bit set from 'a' up
    uint32_t past_z = w + 0x05050505u;  // high bit set past 'z'
    return w - (((from_a & ~past_z) & 0x80808080u) >> 2);
}

// text for folded one-byte text from character i on, h the rounds before
// it: the characters from i need the case table.
uint32_t text_from(const uint8_t* p, int64_t count, int64_t i, uint32_t h);
// text for any other unit or case.
uint32_t text_general(const uint8_t* p, uint32_t unit, int64_t count, bool case_sensitive);

}  // namespace detail

// Map keys are hashed on every lookup, and most are short ASCII text with
// case ignored: that case runs in the caller, the rest out of line. Always
// inline: left to itself the compiler called it from the map's text probe,
// a call for each lookup of a text key.
[[gnu::always_inline]] inline uint32_t text(const uint8_t* p, uint32_t unit, int64_t count,
                                            bool case_sensitive) {
    if (unit != 1 || case_sensitive) [[unlikely]]
        return detail::text_general(p, unit, count, case_sensitive);
    uint32_t h = seed;
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        if (w & 0x80808080u) [[unlikely]]
            return detail::text_from(p, count, i, h);
        h = detail::round(h, detail::ascii_upper4(w));
    }
    if (i < count) {
        // A short key's last characters: one round, not one a character.
        uint32_t k = 0;
        for (int64_t j = count - 1; j >= i; j--) {
            uint32_t c = p[j];
            if (c >= 0x80) [[unlikely]]
                return detail::text_from(p, count, i, h);
            k = k << 8 | (c - (c - 'a' < 26u ? 0x20 : 0));
        }
        h = detail::round(h, k);
    }
    return mix(h ^ static_cast<uint32_t>(count * 4));
}
// A string-like cell from its head to its tail (an internal part-of-string
// key, type 56 with word 3 >= 0, only over that many characters).
uint32_t string(const cell_t* value, bool case_sensitive);
// A symbol! cell by its UTF-8 name, ASCII case folded.
uint32_t symbol(const cell_t* value);
// Any cell, by its datatype.
uint32_t value(const cell_t* value, bool case_sensitive);

// Values whose hash comes from a node or context handle.
bool identity_keyed_q(const cell_t* value);

// The smallest power of two not below n (1 for 0).
inline uint32_t round_up_pow2(uint32_t n) {
    if (n <= 1) return 1;
    return 1u << (32 - __builtin_clz(n - 1));
}

// The internal type of a key that names part of a string.
constexpr uint8_t TYPE_STRING_PART = 56;

}  // namespace zuv::hash
