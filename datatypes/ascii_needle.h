// A search of one-byte text for a short ASCII needle, standing in for find
// where its answer is known to be the same: find's case folding on one-byte
// text comes down, for an ASCII needle byte, to an ASCII letter's other case
// (no character from 128 to 255 folds to one below 128). split's compiled
// entry and replace's one-pass routine scan with it instead of a find call
// (a frame, the pattern's units taken again) at each match.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/cell.h"

namespace zuv::ascii_needle {

// At most MOST ASCII bytes.
constexpr int32_t MOST = 32;
struct needle_t {
    uint8_t bytes[MOST];
    int32_t size = 0;  // 0: the scan cannot stand in for find
};

// The pattern as bytes, when it is a char or a one-byte string (from its
// position) of ASCII characters only.
inline needle_t of(const cell_t* pattern) {
    needle_t n;
    if (type_of(pattern) == TYPE_char_) {
        if (pattern->data2 >= 0x80) return n;
        n.bytes[0] = static_cast<uint8_t>(pattern->data2);
        n.size = 1;
        return n;
    }
    if (type_of(pattern) != TYPE_string) return n;
    series_buffer_t* b = alloc::buffer(pattern->data2);
    auto from = static_cast<int32_t>(pattern->data1);
    int32_t size = b->used() - from;
    if (b->unit() != 1 || from < 0 || size < 1 || size > MOST) return n;
    const uint8_t* text = b->head_ptr() + from;
    for (int32_t i = 0; i < size; i++) {
        if (text[i] >= 0x80) return n;
        n.bytes[i] = text[i];
    }
    n.size = size;
    return n;
}

inline bool ascii_letter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// find's comparison of a text byte with an ASCII needle byte: folded unless
// case_.
inline bool same(uint8_t t, uint8_t n, bool case_) {
    return t == n || (!case_ && ascii_letter(n) && (t ^ 0x20) == n);
}

// The first position at or after from where the needle stands whole before
// end, or -1: find's answer for one-byte text (find/case's with case_).
inline int32_t scan(const uint8_t* text, int32_t from, int32_t end, const needle_t& n,
                    bool case_ = false) {
    uint8_t first = n.bytes[0];
    bool folded = !case_ && ascii_letter(first);
    for (int32_t pos = from, last = end - n.size; pos <= last; pos++) {
        if (!folded) {
            const void* at = std::memchr(text + pos, first, static_cast<size_t>(last - pos + 1));
            if (at == nullptr) return -1;
            pos = static_cast<int32_t>(static_cast<const uint8_t*>(at) - text);
        } else if (!same(text[pos], first, false)) continue;
        int32_t k = 1;
        while (k < n.size && same(text[pos + k], n.bytes[k], case_)) k++;
        if (k == n.size) return pos;
    }
    return -1;
}

}  // namespace zuv::ascii_needle
