// A small cache of what was last made from a series, remembered under the
// series' node: the templates of method bodies, the shapes of objects, the
// tables of a switch's cases.
//
// Such a cache is met in turns: every object made from a prototype copies
// each of its methods, a spec with a nested spec makes both objects each
// time. With one place per key, two keys of one turn that met there pushed
// each other out every time, and each thing made paid for a fresh copy of
// what the cache was for. So each key has a set of WAYS places, and a new
// entry takes an empty one or else the one taken longest ago. The set is
// picked by the top bits of the key's golden-ratio product, which spreads
// keys that lie close together (a prototype's bodies, loaded one after
// another) evenly over the sets.
#pragma once

#include <cstdint>

namespace zuv {

template <typename Entry, uint32_t SET_BITS, uint32_t WAYS> class remembered_sets {
public:
    static constexpr uint32_t SIZE = (1u << SET_BITS) * WAYS;

    // The entry in key's set that `same` picks, or nullptr.
    template <typename Same> Entry* find(uint32_t key, Same same) {
        uint32_t first = first_of(key);
        for (uint32_t i = first; i < first + WAYS; i++)
            if (same(entries_[i])) return &entries_[i];
        return nullptr;
    }
    // The place in key's set that `same` picks, else the place a new entry
    // goes: one that `empty` picks, else the one taken longest ago.
    template <typename Same, typename Empty> Entry& place(uint32_t key, Same same, Empty empty) {
        if (Entry* e = find(key, same)) return *e;
        // Only a miss looks for room: a hit, the common case, reads no more.
        uint32_t first = first_of(key);
        uint32_t victim = first;
        for (uint32_t i = first; i < first + WAYS; i++) {
            if (empty(entries_[i])) return entries_[i];
            if (taken_[i] < taken_[victim]) victim = i;
        }
        return entries_[victim];
    }
    // Notes that the entry (one of this cache's) was taken now.
    void taken(const Entry& e) { taken_[&e - entries_] = ++clock_; }

    Entry* begin() { return entries_; }
    Entry* end() { return entries_ + SIZE; }
    void clear() {
        for (uint32_t i = 0; i < SIZE; i++) {
            entries_[i] = Entry{};
            taken_[i] = 0;
        }
        clock_ = 0;
    }

private:
    static uint32_t first_of(uint32_t key) { return (key * 0x9E3779B1u >> (32 - SET_BITS)) * WAYS; }

    Entry entries_[SIZE] = {};
    uint32_t taken_[SIZE] = {};
    uint32_t clock_ = 0;
};

}  // namespace zuv
