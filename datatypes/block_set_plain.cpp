// The set operations over blocks of plain values, one cell a record: a table
// of positions built for the call alone, outside the collected heap.
//
// The general way indexes the other set and the result in hashtables of the
// hash! kind, whose buckets keep chains of positions and whose lookups build
// a list of candidates at every hit. Plain values hash by their contents
// (hash::value, as those tables do) and compare without allocating, so a
// local table of indexes answers the same membership: a value is in a set
// when a cell of the same hash compares equal under the call's code.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/block_search.h"
#include "interpreter/interpreter.h"
#include "runtime/hash.h"
#include "runtime/stack.h"

namespace zuv::block {

uint64_t plain_set_ops = 0;

namespace {

// The kinds whose equality never allocates and is an equivalence that
// agrees with hash::value: equal values hash alike under either code.
// Numbers of other kinds compare across types and with a tolerance, and
// series and objects compare through their contents; they take the general
// way.
bool plain_q(uint8_t type) {
    switch (type) {
    case TYPE_none:
    case TYPE_logic:
    case TYPE_char_:
    case TYPE_integer:
    case TYPE_word:
    case TYPE_set_word:
    case TYPE_lit_word:
    case TYPE_get_word:
    case TYPE_refinement:
    case TYPE_issue:
    case TYPE_string:
    case TYPE_file:
    case TYPE_url:
    case TYPE_tag:
    case TYPE_email: return true;
    default: return false;
    }
}

// Positions into the call's copies of the cells, by their hash.
class position_table {
public:
    position_table(std::vector<cell_t>& cells, const std::vector<uint32_t>& hashes, size_t count,
                   int32_t code)
        : cells_(cells), hashes_(hashes), code_(code) {
        size_t size = 8;
        while (size < 2 * count) size *= 2;
        slots_.assign(size, -1);
        mask_ = size - 1;
    }

    // Whether an equal value is held; when not and add, p is entered.
    bool holds(int32_t p, bool add) {
        uint32_t h = hashes_[static_cast<size_t>(p)];
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            int32_t q = slots_[i];
            if (q < 0) {
                if (add) slots_[i] = p;
                return false;
            }
            if (hashes_[static_cast<size_t>(q)] == h &&
                actions::compare(&cells_[static_cast<size_t>(q)], &cells_[static_cast<size_t>(p)],
                                 code_))
                return true;
        }
    }

private:
    std::vector<cell_t>& cells_;
    const std::vector<uint32_t>& hashes_;
    int32_t code_;
    std::vector<int32_t> slots_;
    size_t mask_ = 0;
};

}  // namespace

bool plain_set_op(bool case_, const cell_t* skip_cell, int32_t code) {
    cell_t* set1 = &stack::arguments[0];
    cell_t* set2 = &stack::arguments[1];
    bool two = code != SET_UNIQUE;
    if (skip_cell || interpreter::general_path_only || type_of(set1) != TYPE_block ||
        (two && type_of(set2) != TYPE_block))
        return false;
    int32_t head1 = std::max(0, head_index(set1));
    int32_t head2 = two ? std::max(0, head_index(set2)) : 0;
    int32_t n1 = abs_length(set1) - head1;
    int32_t n2 = two ? abs_length(set2) - head2 : 0;
    if (n1 < 0 || n2 < 0) return false;

    // Set one's values, then set two's: position p < n1 is in set one.
    std::vector<cell_t> cells;
    std::vector<uint32_t> hashes;
    cells.reserve(static_cast<size_t>(n1) + static_cast<size_t>(n2));
    hashes.reserve(cells.capacity());
    auto take = [&](const cell_t* set, int32_t head, int32_t n) {
        const cell_t* at = rs_abs_at(set, head);
        for (int32_t i = 0; i < n; i++) {
            if (!plain_q(type_of(at + i))) return false;
            cells.push_back(at[i]);
            hashes.push_back(hash::value(at + i, false));
        }
        return true;
    };
    // Unique has no second set: its argument slot holds no series.
    if (!take(set1, head1, n1) || (two && !take(set2, head2, n2))) return false;
    plain_set_ops++;

    int32_t compare_code = case_ ? actions::cmp::STRICT_EQUAL : actions::cmp::EQUAL;
    bool test = code == SET_INTERSECT || code == SET_EXCLUDE || code == SET_DIFFERENCE;
    int32_t passes = (code == SET_UNION || code == SET_DIFFERENCE) ? 2 : 1;
    int32_t capacity = n1 + (code == SET_UNION ? n2 : 0);
    position_table result(cells, hashes, static_cast<size_t>(n1) + static_cast<size_t>(n2),
                          compare_code);
    std::vector<int32_t> kept;
    for (int32_t pass = 0; pass < passes; pass++) {
        int32_t from = pass == 0 ? 0 : n1, from_n = pass == 0 ? n1 : n2;
        int32_t other = pass == 0 ? n1 : 0, other_n = pass == 0 ? n2 : n1;
        position_table others(cells, hashes, test ? static_cast<size_t>(other_n) : 0, compare_code);
        if (test)
            for (int32_t p = other; p < other + other_n; p++) others.holds(p, true);
        for (int32_t p = from; p < from + from_n; p++) {
            if (test) {
                bool in = others.holds(p, false);
                if (code == SET_INTERSECT ? !in : in) continue;
            }
            if (!result.holds(p, true)) kept.push_back(p);
        }
    }

    cell_t* out = stack::push_slot();
    make_at(out, std::max(1, capacity));
    for (int32_t p : kept) rs_append(out, &cells[static_cast<size_t>(p)]);
    *set1 = *out;
    set1->data3 = 0;
    stack::top_slot = out;
    return true;
}

}  // namespace zuv::block
