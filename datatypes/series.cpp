/*
 * Implements the series! actions every series type inherits: moving a position, reading and
 * writing elements, and removing, taking, copying, reversing, moving and shuffling runs of units.
 * A series cell carries its head index and its buffer node, and each buffer stores fixed-size
 * units (16-byte cells, bytes, vector elements or text characters) that unit_at and shift_of
 * address. Each mutating action brackets its change with owner_signal calls, one before with the
 * change word and one after with its past form, and rereads lengths in between because a handler
 * may alter the series. Hashed blocks are reindexed after each change.
 */
#include "datatypes/series.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "datatypes/action_types.h"
#include "datatypes/actions.h"
#include "datatypes/binary.h"
#include "datatypes/hash_type.h"
#include "datatypes/image.h"
#include "datatypes/registry.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/vector.h"
#include "interpreter/interpreter.h"
#include "runtime/collector.h"
#include "runtime/fire.h"
#include "runtime/hash.h"
#include "runtime/ownership.h"
#include "runtime/random.h"
#include "runtime/stack.h"
#include "runtime/stamp.h"
#include "runtime/words.h"

namespace zuv {
namespace series {

namespace {

// Built from the same ZUV_CHANGE_WORDS list as change_ids, so both arrays follow the order of
// change_word and are indexed by its value.
const char* const change_texts[] = {
#define ZUV_CHANGE_TEXT(ident, text) text,
    ZUV_CHANGE_WORDS(ZUV_CHANGE_TEXT)
#undef ZUV_CHANGE_TEXT
};

const words::id change_ids[] = {
#define ZUV_CHANGE_ID(ident, text) words::id::ident,
    ZUV_CHANGE_WORDS(ZUV_CHANGE_ID)
#undef ZUV_CHANGE_ID
};

// Marks the buffer as written on every change, and asks the ownership module to check the change
// only when the buffer carries the OWNED flag.
void default_signal(cell_t* v, change_word w, cell_t* value, int32_t index, int32_t count) {
    series_buffer_t* b = buffer_of(v);
    stamp::written(b);
    if (b->flags & series_flag::OWNED)
        ownership::check(v, change_ids[static_cast<int>(w)], value, index, count);
}

inline void set_none(cell_t* c) { *c = cell_t{TYPE_none, 0, 0, 0}; }
inline void set_unset(cell_t* c) { *c = cell_t{TYPE_unset, 0, 0, 0}; }
// Logic keeps its truth in data1 and integers keep their value in data2, which is where integer_of
// reads it.
inline void set_logic(cell_t* c, bool b) { *c = cell_t{TYPE_logic, b ? 1u : 0u, 0, 0}; }
inline void set_integer(cell_t* c, int32_t v) {
    *c = cell_t{TYPE_integer, 0, static_cast<uint32_t>(v), 0};
}
inline int32_t integer_of(const cell_t* c) { return static_cast<int32_t>(c->data2); }
inline cell_t datatype_cell(uint8_t type) { return cell_t{TYPE_datatype, type, 0, 0}; }

enum class refine : uint8_t { part, skip };
// Raises invalid-refine-arg naming /part or /skip together with the refused value; it never
// returns.
[[noreturn]] void refine_error(refine which, const cell_t* value) {
    cell_t word = words::word(which == refine::part ? words::id::part : words::id::skip);
    fire(err::invalid_refine_arg, &word, value);
}

// Two cells share a series when their types match and they name the same buffer node in data2,
// whatever their heads.
inline bool same_series_q(const cell_t* v, const cell_t* other) {
    return type_of(other) == type_of(v) && other->data2 == v->data2;
}

// The head clamped into 0..total.
inline cell_t* rs_head_cell(const cell_t* block) {
    return reinterpret_cast<cell_t*>(unit_at(buffer_of(block), head_index(block)));
}

inline int32_t clamped_head(const cell_t* v, int32_t total) {
    return std::clamp(head_index(v), 0, total);
}

// Drops k units at absolute index start; the units after move down.
//
// From a block's head (a queue's take or remove) the buffer's head moves on
// past them instead, so taking the first of n values costs the same for any
// n: positions count from the buffer's head, so every reference into the
// block reads the values it would have read had they moved. The space left
// before the head is given back, the values moving down to the buffer's
// start, once it outgrows them: each value moves once for at least as many
// taken, and the space a buffer holds stays within twice its values'.
void remove_units(const cell_t* v, int32_t start, int32_t k) {
    series_buffer_t* s = buffer_of(v);
    int32_t shift = shift_of(s->unit());
    // The shortcut applies only to removals from a plain block's first unit; context value blocks,
    // buffers flagged HEAD_MIDDLE and the general-path mode take the moving path below.
    if (start == 0 && type_of(v) == TYPE_block && !interpreter::general_path_only &&
        !(s->flags & (series_flag::CONTEXT_VALUES | series_flag::HEAD_MIDDLE))) {
        heads_taken++;
        s->head += std::min(k << shift, s->used());
        int32_t used = s->used();
        // Once the skipped space exceeds the live bytes, the values are compacted. Example: ten
        // 16-byte cells with six taken give head 96 and used 64, so the 64 bytes move to offset 0.
        if (s->head > used) {
            if (used > 0) std::memmove(s->data(), s->head_ptr(), static_cast<size_t>(used));
            s->head = 0;
            s->tail = used;
        }
        return;
    }
    // Byte offset of the first unit kept: the units from there to the tail slide down by k, then
    // the tail shrinks. Callers clamp start + k to the length beforehand.
    int32_t from = (start + k) << shift;
    if (from < s->used())
        std::memmove(s->head_ptr() + (start << shift), s->head_ptr() + from, s->used() - from);
    s->tail -= k << shift;
}

}  // namespace

// Hook that every mutating action below calls around its change; it starts as default_signal.
owner_signal_t owner_signal = default_signal;

const char* change_text(change_word w) { return change_texts[static_cast<int>(w)]; }

// --- raw operations -----------------------------------------------------------

bool rs_skip(cell_t* v, int32_t n) {
    series_buffer_t* s = buffer_of(v);
    int32_t shift = shift_of(s->unit());
    // Computed in 64 bits so a large n cannot overflow. The head moves only when the new position
    // is at or before the tail, and stays put otherwise. Example: with length 3 and head 2, skip 1
    // gives head 3 and true; skip 5 leaves head 2 and returns false.
    int64_t h = static_cast<int64_t>(head_index(v)) + n;
    if ((h << shift) <= s->used()) set_head_index(v, static_cast<int32_t>(h));
    return (static_cast<int64_t>(head_index(v)) << shift) >= s->used();
}

int32_t tail_index(const cell_t* v) {
    // An image counts its pixels, and one without a node has none.
    if (type_of(v) == TYPE_image) return image::node_of(v) ? image::count_of(v) : 0;
    return rs_abs_length_q(v);
}

int32_t get_length(cell_t* v, bool from_start) {
    int32_t total = rs_abs_length_q(v);
    int32_t h = head_index(v);
    // A head past the tail is pulled back onto the tail in v itself, and the length is 0.
    if (h > total) {
        set_head_index(v, total);
        return 0;
    }
    if (from_start || h < 0) h = 0;
    return total - h;
}

int32_t part_count(const cell_t* v, const cell_t* part) {
    if (type_of(part) == TYPE_integer) return integer_of(part);
    // A position in the same series gives the distance between the two heads, which is negative
    // when part lies before v.
    if (same_series_q(v, part)) return head_index(part) - head_index(v);
    refine_error(refine::part, part);
}

int32_t index_rule(cell_t* v, int32_t n, bool skip_mode) {
    int64_t h = head_index(v);
    // at counts from 1, so a positive n steps n - 1 and a zero or negative n steps n; skip steps
    // n. Example: at head 2, at 1 gives 2, at 0 gives 2, at -1 gives 1 and skip 3 gives 5, each
    // clamped to 0..length.
    int64_t p = skip_mode ? h + n : (n >= 1 ? h + n - 1 : h + n);
    return static_cast<int32_t>(std::clamp<int64_t>(p, 0, rs_abs_length_q(v)));
}

uint64_t text_elements_stepped = 0;
uint64_t heads_taken = 0;

cell_t* element_at(cell_t* v, int32_t i, cell_t* out) {
    series_buffer_t* s = buffer_of(v);
    uint8_t t = type_of(v);
    // Cell units are copied whole. A binary byte becomes an integer!, a vector unit is decoded by
    // its element type and width, and any other unit is read as a character.
    if (s->unit() == 16) return copy_cell(reinterpret_cast<cell_t*>(unit_at(s, i)), out);
    if (t == TYPE_binary) {
        set_integer(out, *unit_at(s, i));
        return out;
    }
    if (t == TYPE_vector)
        return vector::get_value(unit_at(s, i), vector::element_type(v), s->unit(), out);
    *out = cell_t{TYPE_char_, 0, string::get_char(unit_at(s, i), s->unit()), 0};
    return out;
}

// --- frame actions --------------------------------------------------------------

void at() {
    cell_t* v = stack::arguments;
    cell_t* n = v + 1;
    // Only an integer! is taken; the series with its new head stays in the argument slot as the
    // result.
    if (type_of(n) != TYPE_integer) fire(err::invalid_arg, n);
    set_head_index(v, index_rule(v, integer_of(n), false));
}

void skip() {
    cell_t* v = stack::arguments;
    cell_t* n = v + 1;
    if (type_of(n) != TYPE_integer) fire(err::invalid_arg, n);
    set_head_index(v, index_rule(v, integer_of(n), true));
}

void head() { set_head_index(stack::arguments, 0); }

void tail() { set_head_index(stack::arguments, rs_abs_length_q(stack::arguments)); }

void head_q() { set_logic(stack::arguments, head_index(stack::arguments) == 0); }

void tail_q() { set_logic(stack::arguments, rs_tail_q(stack::arguments)); }

// Reports the 0-based head as a 1-based index.
void index_q() { set_integer(stack::arguments, head_index(stack::arguments) + 1); }

// rs_skip leaves the head on the tail rather than moving it past.
void next() { rs_skip(stack::arguments, 1); }

void back() {
    cell_t* v = stack::arguments;
    // When the head is already at 0, back leaves the position unchanged.
    if (head_index(v) > 0) set_head_index(v, head_index(v) - 1);
}

// --- typed actions ----------------------------------------------------------------

int32_t length_q(cell_t* v) { return get_length(v, false); }

cell_t* pick(cell_t* v, int32_t n, cell_t*) {
    // Non-cell units have no stored cell to point at, so the element is decoded into the result
    // slot.
    if (buffer_of(v)->unit() != 16) {
        cell_t out;
        pick_unit(v, n, &out);
        *stack::arguments = out;
        return stack::arguments;
    }
    // A positive n counts from 1 at the head, a negative n counts back from just before it, and 0
    // gives none. Example: at head 2, pick 1 reads unit 2 and pick -1 reads unit 1. For cell
    // series the pointer returned is the stored cell itself.
    int64_t p = static_cast<int64_t>(head_index(v)) + n + (n < 0 ? 0 : -1);
    if (n == 0 || p < 0 || p >= rs_abs_length_q(v)) {
        set_none(stack::arguments);
        return stack::arguments;
    }
    return reinterpret_cast<cell_t*>(unit_at(buffer_of(v), static_cast<int32_t>(p)));
}

void pick_unit(const cell_t* v, int32_t n, cell_t* out) {
    int64_t p = static_cast<int64_t>(head_index(v)) + n + (n < 0 ? 0 : -1);
    if (n == 0 || p < 0 || p >= rs_abs_length_q(v)) {
        set_none(out);
        return;
    }
    cell_t self = *v;
    element_at(&self, static_cast<int32_t>(p), out);
}

namespace {
inline bool outside_q(const cell_t* v, int32_t n) {
    int64_t p = static_cast<int64_t>(head_index(v)) + n + (n < 0 ? 0 : -1);
    return n == 0 || p < 0 || p >= rs_abs_length_q(v);
}

// Raises invalid-arg for a value a vector or a text cannot hold.
inline void poke_fits(const cell_t* v, const cell_t* value) {
    uint8_t want = type_of(v) == TYPE_vector ? vector::element_type(v) : uint8_t{TYPE_char_};
    if (type_of(value) != want) fire(err::invalid_arg, value);
}
}  // namespace

bool poke_out_of_range_q(const cell_t* v, int32_t n) {
    // Looks up the poke action registered for v's type; the answer is true only for types that use
    // this poke, with an index outside the series.
    action_entry_t entry = type_action_table[(type_of(v) << 8) + ACT_poke - 1];
    return entry == reinterpret_cast<action_entry_t>(&poke) && outside_q(v, n);
}

cell_t* poke(cell_t* v, int32_t n, cell_t* index_cell, cell_t* value) {
    cell_t self = *v;
    int64_t p = static_cast<int64_t>(head_index(&self)) + n + (n < 0 ? 0 : -1);
    // The range is checked before the owner hears anything, and again after the handler, which may
    // have shortened the series.
    if (outside_q(&self, n)) fire(err::out_of_range, index_cell);
    int32_t at = static_cast<int32_t>(p);
    uint8_t t = type_of(&self);
    bool owned = owned_q(&self);
    if (owned) {
        // A value the series cannot hold is refused before the owner hears
        // of a change that will not happen.
        uint8_t byte;
        // For an owned series the value is tried first (into a scratch byte for binary, by type
        // for vector and text), so an unfit value fails before the poke signal is sent.
        if (t == TYPE_binary) binary::set_value(&byte, value);
        else if (buffer_of(&self)->unit() != 16) poke_fits(&self, value);
        owner_signal(&self, change_word::poke, value, at, 1);
    }
    if (p >= rs_abs_length_q(&self)) fire(err::out_of_range, index_cell);

    series_buffer_t* s = buffer_of(&self);
    if (s->unit() == 16) {
        copy_cell(value, reinterpret_cast<cell_t*>(unit_at(s, at)));
        // A hashed block is told which cell changed, so its index stays in step.
        if (hash_type::hashed_q(&self)) hash_type::cells_replaced(&self, at, 1);
    } else if (t == TYPE_binary) {
        binary::set_value(unit_at(s, at), value);
    } else if (t == TYPE_vector) {
        poke_fits(&self, value);
        vector::set_value(unit_at(s, at), s->unit(), value);
    } else {
        poke_fits(&self, value);
        string::overwrite_char(s, at, value->data2);
    }
    if (owned) owner_signal(&self, change_word::poked, value, at, 1);
    return value;
}

cell_t* clear(cell_t* v) {
    int32_t total = rs_abs_length_q(v);
    int32_t h = head_index(v);
    // A negative head clears from 0; a head at or past the tail clears nothing and sends no
    // signals.
    if (h < 0) h = 0;
    if (h < total) {
        int32_t count = total - h;
        bool owned = owned_q(v);
        if (owned) owner_signal(v, change_word::clear, nullptr, h, count);
        series_buffer_t* s = buffer_of(v);
        // Clearing only moves the tail back to the head; the units past it are dropped.
        s->tail = s->head + (h << shift_of(s->unit()));
        if (hash_type::hashed_q(v)) hash_type::reindex(v);
        if (owned) owner_signal(v, change_word::cleared, nullptr, h, count);
    }
    return v;
}

cell_t* remove(cell_t* v, cell_t* part, cell_t* key) {
    cell_t self = *v;
    int32_t k = part ? part_count(&self, part) : 1;
    // A part of zero or less removes nothing and answers the series as given.
    if (k < 1) return v;
    int32_t start = head_index(&self);
    if (key) {
        // The key is searched for from the head; the removal then starts at the match and reaches
        // one unit further, taking the key and the k units after it.
        cell_t* found = actions::find(&self, key, {.case_ = true});
        if (type_of(found) == TYPE_none) {
            set_none(stack::arguments);
            return stack::arguments;
        }
        start = head_index(found);
        if (k < INT32_MAX) k++;  // the key too; a larger count is cut to the tail below anyway
    }
    int32_t total = rs_abs_length_q(&self);
    if (start < 0) start = 0;
    if (start < total) {
        k = std::min(k, total - start);
        bool owned = owned_q(&self);
        if (owned) owner_signal(&self, change_word::remove, nullptr, start, k);
        // The handler may have changed the series: take the length again.
        total = rs_abs_length_q(&self);
        k = std::min(k, total - start);
        if (k > 0) remove_units(&self, start, k);
        if (hash_type::hashed_q(&self)) hash_type::reindex(&self);
        if (owned) owner_signal(&self, change_word::removed, nullptr, start, k);
    }
    // The result is the series positioned where the removal started, even when nothing was
    // removed.
    set_head_index(&self, start);
    *stack::arguments = self;
    return stack::arguments;
}

cell_t* take(cell_t* v, cell_t* part, bool, bool last) {
    cell_t self = *v;
    // v is often the result slot, which is overwritten below.
    collector::root_cell keep_self(&self);
    int32_t length = get_length(&self, false);
    if (length < 1) {
        set_none(stack::arguments);
        return stack::arguments;
    }
    int32_t h = head_index(&self);
    if (h < 0) h = 0;
    int32_t k = 1;
    if (part) {
        if (type_of(part) == TYPE_integer) k = integer_of(part);
        else if (same_series_q(&self, part)) {
            int32_t other = head_index(part);
            // A position before the head takes nothing; with /last the run goes from that position
            // to the tail, and otherwise from the head up to it.
            k = other < h ? 0 : last ? h + length - other : other - h;
        } else refine_error(refine::part, part);
    }
    int32_t start;
    // For a negative count, /last still takes one unit from the end; otherwise up to -k units just
    // before the head are taken. Example: at head 3, part -2 takes units 1 and 2; at head 0
    // nothing lies before, so the head unit is taken.
    if (k < 0) {
        if (last) {
            k = 1;
            start = h + length - 1;
        } else {
            k = std::min(-static_cast<int64_t>(k), static_cast<int64_t>(h));
            start = h - k;
            if (k == 0) {
                k = 1;
                start = h;
            }
        }
    } else {
        k = std::min(k, length);
        // A zero count still takes one unit. Example: with length 5, part 0 takes one unit and
        // part 9 takes all five.
        if (k == 0) k = 1;
        start = last ? h + length - k : h;
    }

    bool owned = owned_q(&self);
    if (owned) owner_signal(&self, change_word::take, nullptr, start, k);
    int32_t total = rs_abs_length_q(&self);
    // The handler may have shortened the series below the chosen start; then nothing is taken and
    // the result is none.
    if (start >= total) {
        set_none(stack::arguments);
        return stack::arguments;
    }
    k = std::min(k, total - start);

    // The taken element is no longer in the series once it is removed, and
    // reindexing allocates.
    cell_t result;
    cell::begin(&result);
    collector::root_cell keep_result(&result);
    if (part) {
        // A new series of the same type holding the taken units.
        series_buffer_t* s = buffer_of(&self);
        uint32_t unit = s->unit();
        cell::begin(stack::arguments);
        node_t node = alloc::alloc_series(k, static_cast<int32_t>(unit), 0);
        // The source buffer is fetched again after the allocation, which may have moved it.
        s = buffer_of(&self);
        series_buffer_t* n = alloc::buffer(node);
        // The new series keeps the source's flags except OWNED, BIG, FIXED and MARK; BIG comes
        // from the new allocation instead.
        n->flags = (s->flags & ~(series_flag::OWNED | series_flag::BIG | series_flag::FIXED |
                                 series_flag::MARK)) |
                   (n->flags & series_flag::BIG);
        std::memcpy(n->data(), unit_at(s, start), static_cast<size_t>(k) * unit);
        n->tail = n->head + static_cast<int32_t>(k * unit);
        // A vector keeps its element description in data3; the taken series starts at head 0.
        result = cell_t{type_of(&self), 0, node, type_of(&self) == TYPE_vector ? self.data3 : 0};
        if (type_of(&result) == TYPE_hash) hash_type::index_block(&result, static_cast<int32_t>(k));
    } else {
        // The element itself: nothing shared that a change handler could
        // overwrite before the caller reads it.
        element_at(&self, start, &result);
    }
    // Removal comes after the result is built, so a part copy reads the units before they shift
    // down.
    remove_units(&self, start, k);
    if (hash_type::hashed_q(&self)) hash_type::reindex(&self);
    *stack::arguments = result;
    // The taken signal follows the result being written, so a handler sees the series as it will
    // stay.
    if (owned) owner_signal(&self, change_word::taken, nullptr, start, k);
    return stack::arguments;
}

cell_t* copy(cell_t* v, cell_t* result, cell_t* part, bool, cell_t*) {
    cell_t self = *v;
    int32_t total = rs_abs_length_q(&self);
    int32_t h = head_index(&self);
    int64_t start = h;
    int64_t k = std::max(0, total - h);
    if (part) {
        if (type_of(part) == TYPE_integer) k = integer_of(part);
        else if (type_of(part) == TYPE_pair) {
            // A pair x by y copies from the x-th unit, counted as pick counts, up to but not
            // including the y-th. Example: at head 0, 2x5 starts at unit 1 and copies 3 units; a y
            // below x copies nothing.
            int64_t x = static_cast<int32_t>(part->data2), y = static_cast<int32_t>(part->data3);
            start = std::max<int64_t>(0, x < 0 ? h + x : h + x - 1);
            k = y < x ? 0 : y - x;
        } else if (same_series_q(&self, part)) k = static_cast<int64_t>(head_index(part)) - h;
        else refine_error(refine::part, part);
    }
    if (k < 0) {
        // A negative count copies that many units before the start, cut at the first unit.
        // Example: start 2 with part -5 copies units 0 and 1.
        k = -k;
        if (start - k < 0) {
            k = start;
            start = 0;
        } else start -= k;
    }
    if (start < 0) start = 0;
    if (start > total) start = total;
    k = std::min<int64_t>(k, total - start);

    series_buffer_t* s = buffer_of(&self);
    uint32_t unit = s->unit();
    // When result is v, the cell is rewritten field by field below, so it is not reset first.
    if (result != v) cell::begin(result);
    node_t node = alloc::alloc_series(k, static_cast<int32_t>(unit), 0);
    s = buffer_of(&self);
    series_buffer_t* n = alloc::buffer(node);
    n->flags = (s->flags &
                ~(series_flag::OWNED | series_flag::BIG | series_flag::FIXED | series_flag::MARK)) |
               (n->flags & series_flag::BIG);
    if (k > 0)
        std::memcpy(n->data(), unit_at(s, static_cast<int32_t>(start)),
                    static_cast<size_t>(k) * unit);
    n->tail = n->head + static_cast<int32_t>(k * unit);
    result->data1 = 0;
    result->data2 = node;
    result->data3 = type_of(&self) == TYPE_vector ? self.data3 : 0;
    // The copy keeps only the type and the new-line flag, has its head at 0 and, for vectors,
    // keeps the element description.
    result->header = self.header & (HEADER_TYPE_MASK | FLAG_NEW_LINE);
    return result;
}

cell_t* reverse(cell_t* v, cell_t* part, cell_t* skip_arg) {
    if (rs_tail_q(v)) return v;
    int32_t length = get_length(v, false);
    int32_t count = part ? part_count(v, part) : length;
    if (count < 1) return v;
    int32_t size = 1;
    if (skip_arg) {
        if (type_of(skip_arg) != TYPE_integer) refine_error(refine::skip, skip_arg);
        size = integer_of(skip_arg);
        if (size < 1) fire(err::out_of_range, skip_arg);
        // A record as long as the whole range reverses to itself, so nothing changes.
        if (size == count) return v;
        // Otherwise the range must hold at least one whole record and a whole number of records.
        if (count < size || count % size != 0) refine_error(refine::skip, skip_arg);
    }
    count = std::min(count, length);
    int32_t h = head_index(v);
    bool owned = owned_q(v);
    if (owned) owner_signal(v, change_word::reverse, nullptr, h, count);
    series_buffer_t* s = buffer_of(v);
    // The handler may have shortened the series.
    count = std::min(count, std::max(0, (s->used() >> shift_of(s->unit())) - h));
    size_t record = static_cast<size_t>(size) * s->unit();
    std::vector<uint8_t> temp(record);
    uint8_t* lo = unit_at(s, h);
    // Records are swapped pairwise from both ends. Example: count 6 and size 2 swap the records at
    // h and h + 4, and the middle one stays.
    uint8_t* hi = unit_at(s, h + (count / size - 1) * size);
    while (lo < hi) {
        std::memcpy(temp.data(), lo, record);
        std::memcpy(lo, hi, record);
        std::memcpy(hi, temp.data(), record);
        lo += record;
        hi -= record;
    }
    if (hash_type::hashed_q(v)) hash_type::reindex(v);
    if (owned) owner_signal(v, change_word::reversed, nullptr, h, count);
    return v;
}

cell_t* move(cell_t* origin, cell_t* target, cell_t* part) {
    uint8_t tt = type_of(target);
    // The target must be a series; the error names move and the target's datatype.
    if (!series_q(tt)) {
        // The argument's name comes from the error support, which reads it
        // from the call's spec.
        cell_t word = words::word(words::id::move), type = datatype_cell(tt);
        fire(err::expect_arg, &word, &type);
    }
    cell_t src = *origin, dst = *target;
    // An empty source, or a part under 1, moves nothing and answers the target cell unchanged.
    if (rs_tail_q(&src)) return target;
    int32_t count = 1;
    if (part) {
        if (type_of(part) != TYPE_integer) refine_error(refine::part, part);
        count = integer_of(part);
        if (count < 1) return target;
    }
    int32_t total = rs_abs_length_q(&src);
    int32_t h = clamped_head(&src, total);
    count = std::min(count, total - h);
    uint8_t st = type_of(&src);

    // Source and target share a buffer, so the run is rotated within it.
    if (src.data2 == dst.data2) {
        // Which of the three cases applies; 0 moves, 1 answers the target,
        // 2 the source.
        auto decide = [&](int32_t t) {
            // A target inside the run needs no move; a target past the run that leaves fewer than
            // count units to the tail answers the source untouched. Example: head 0, count 3,
            // total 10: target 8 gives 2, and target 4 gives 0.
            if (t >= h && t < h + count) return 1;
            if (t >= h + count && t < total && total - t < count) return 2;
            return 0;
        };
        int32_t t = head_index(&dst);
        int d = decide(t);
        if (d == 0) {
            bool owned = owned_q(&src);
            if (owned) owner_signal(&src, change_word::move, nullptr, h, count);
            total = rs_abs_length_q(&src);
            h = clamped_head(&src, total);
            count = std::min(count, total - h);
            t = head_index(&dst);
            // When the handler has emptied the run, the move is answered as case 1.
            d = count < 1 ? 1 : decide(t);
            if (d == 0) {
                t = std::clamp(t, 0, total);
                series_buffer_t* s = buffer_of(&src);
                int32_t shift = shift_of(s->unit());
                size_t run = static_cast<size_t>(count) << shift;
                // The run is copied out first, since the shift below overwrites its place.
                std::vector<uint8_t> temp(unit_at(s, h), unit_at(s, h) + run);
                int32_t placed;
                if (t > h) {
                    // Forward: the units after the run, up to and including
                    // the one at t (or all of them, to the tail), move down.
                    int32_t last = t == total ? total : t + 1;
                    std::memmove(unit_at(s, h), unit_at(s, h + count),
                                 static_cast<size_t>(last - h - count) << shift);
                    placed = last - count;
                } else {
                    // Backward: the units from t up to the run move up by count, and the run is
                    // placed at t.
                    std::memmove(unit_at(s, t + count), unit_at(s, t),
                                 static_cast<size_t>(h - t) << shift);
                    placed = t;
                }
                std::memcpy(unit_at(s, placed), temp.data(), run);
                if (hash_type::hashed_q(&dst)) hash_type::reindex(&dst);
                if (owned_q(&dst)) owner_signal(&dst, change_word::moved, nullptr, placed, count);
            }
        }
        if (d == 2) {
            *stack::arguments = src;
            return stack::arguments;
        }
        *stack::arguments = dst;
        return stack::arguments;
    }

    bool src_block = block_kind_q(st), dst_block = block_kind_q(tt);
    auto move_bad = [&] {
        cell_t a = datatype_cell(st), b = datatype_cell(tt);
        fire(err::move_bad, &a, &b);
    };
    // An image's pixels fill its size exactly: elements moved in or out of
    // another series would leave it holding more or fewer than it says.
    if (src_block != dst_block || (st == TYPE_image) != (tt == TYPE_image)) move_bad();
    // Only the source is told before the change; the target hears moved afterwards.
    if (owned_q(&src)) owner_signal(&src, change_word::move, nullptr, h, count);
    total = rs_abs_length_q(&src);
    h = clamped_head(&src, total);
    count = std::min(count, total - h);
    int32_t at = clamped_head(&dst, rs_abs_length_q(&dst));
    if (count > 0) {
        uint32_t su = buffer_of(&src)->unit(), du = buffer_of(&dst)->unit();
        // Differing unit widths are refused when either side is a binary or a vector.
        if (su != du) {
            if (st == TYPE_binary || st == TYPE_vector || tt == TYPE_binary || tt == TYPE_vector)
                move_bad();
            // Texts of different widths: the string module converts. It reads
            // and inserts at the cells' own heads, which may lie past a tail.
            cell_t into = dst, from = src;
            into.data1 = static_cast<uint32_t>(at);
            from.data1 = static_cast<uint32_t>(h);
            string::concatenate(&into, &from, count, 0, false, string::MODE_INSERT);
        } else {
            series_buffer_t* s = buffer_of(&src);
            int32_t shift = shift_of(su);
            size_t run = static_cast<size_t>(count) << shift;
            std::vector<uint8_t> temp(unit_at(s, h), unit_at(s, h) + run);
            series_buffer_t* d = buffer_of(&dst);
            // A target buffer too small is grown to twice the bytes it will then hold; its units
            // from at onward then shift up to open the gap.
            if (static_cast<int64_t>(d->tail) + static_cast<int64_t>(run) > d->size)
                d = alloc::expand_series_copy(
                    d, 2 * (static_cast<int64_t>(d->used()) + static_cast<int64_t>(run)));
            std::memmove(unit_at(d, at + count), unit_at(d, at),
                         static_cast<size_t>(d->used() - (at << shift)));
            std::memcpy(unit_at(d, at), temp.data(), run);
            d->tail += static_cast<int32_t>(run);
        }
        // The units leave the source only after they have landed in the target.
        remove_units(&src, h, count);
        if (hash_type::hashed_q(&src)) hash_type::reindex(&src);
        if (hash_type::hashed_q(&dst)) hash_type::reindex(&dst);
    }
    if (owned_q(&dst)) owner_signal(&dst, change_word::moved, nullptr, at, count);
    *stack::arguments = dst;
    return stack::arguments;
}

cell_t* random(cell_t* v, bool seed, bool secure, bool only) {
    cell_t self = *v;
    if (seed) {
        series_buffer_t* s = buffer_of(&self);
        int32_t length = get_length(&self, false);
        // /seed hashes the bytes from the head to the tail and seeds the generator; the result is
        // unset.
        uint32_t h = hash::murmur3(unit_at(s, head_index(&self)), static_cast<size_t>(length)
                                                                      << shift_of(s->unit()));
        random::srand(static_cast<int32_t>(h));
        set_unset(stack::arguments);
        return stack::arguments;
    }
    int32_t length = get_length(&self, false);
    int32_t h = head_index(&self);
    if (h < 0) h = 0;
    if (only) {
        if (length < 1) {
            set_none(stack::arguments);
            return stack::arguments;
        }
        // /only answers one unit between the head and the tail, taking int_uniform's result as
        // 1-based; an empty series gives none.
        int32_t p = h + random::int_uniform(secure, length) - 1;
        cell_t out;
        element_at(&self, p, &out);
        *stack::arguments = out;
        return stack::arguments;
    }
    bool owned = owned_q(&self);
    if (owned) owner_signal(&self, change_word::random, nullptr, h, length);
    series_buffer_t* s = buffer_of(&self);
    int32_t total = s->used() >> shift_of(s->unit());
    uint32_t unit = s->unit();
    uint8_t temp[16];
    // Each unit from the head on swaps with one at or after it, a shuffle over the units present
    // after the handler ran; the 16-byte temp holds the widest unit.
    for (int32_t i = h; i < total; i++) {
        int32_t j = i + random::int_uniform(secure, total - i) - 1;
        if (j == i) continue;
        std::memcpy(temp, unit_at(s, i), unit);
        std::memcpy(unit_at(s, i), unit_at(s, j), unit);
        std::memcpy(unit_at(s, j), temp, unit);
    }
    if (hash_type::hashed_q(&self)) hash_type::reindex(&self);
    if (owned) owner_signal(&self, change_word::randomized, nullptr, h, length);
    *stack::arguments = self;
    return stack::arguments;
}

cell_t* reflect(cell_t* v, int32_t field) {
    // Only owned can be reflected, and any other field raises not-done; the owner is looked up by
    // buffer node, and none is answered when there is none.
    if (symbol::resolve(field) !=
        symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::owned))))
        fire(err::not_done);
    cell_t* owner = ownership::get_owner(v->data2);
    if (owner) *stack::arguments = *owner;
    else set_none(stack::arguments);
    return stack::arguments;
}

cell_t* modify(cell_t* v, cell_t* field, cell_t* value, bool) {
    uint8_t ft = type_of(field);
    // Any word type naming owned selects ownership; any other field leaves the series alone and
    // answers value.
    bool owned_field =
        ft >= TYPE_word && ft <= TYPE_refinement &&
        symbol::resolve(static_cast<int32_t>(field->data2)) ==
            symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::owned)));
    if (!owned_field) return value;
    // none drops the owner, and a block of at least two values binds the object and word at its
    // head; any other value changes nothing.
    if (type_of(value) == TYPE_none) ownership::unset_owner(v);
    else if (type_of(value) == TYPE_block && get_length(value, false) >= 2) {
        cell_t owner = *rs_head_cell(value), word = *(rs_head_cell(value) + 1);
        // Only an object can own: its context is marked as an owner.
        if (type_of(&owner) != TYPE_object) fire(err::invalid_arg, value);
        ownership::bind(v, &owner, &word);
    }
    return value;
}

// --- registration -------------------------------------------------------------

void init() {
    // series! has no parent type; the actions registered here are the ones each series type
    // inherits.
    datatype::record_t r(TYPE_series, 0, "series!");
    r.own<ACT_random>(random);
    r.own<ACT_reflect>(reflect);
    r.own<ACT_at>(at);
    r.own<ACT_back>(back);
    r.own<ACT_clear>(clear);
    r.own<ACT_copy>(copy);
    r.own<ACT_head>(head);
    r.own<ACT_head_q>(head_q);
    r.own<ACT_index_q>(index_q);
    r.own<ACT_length_q>(length_q);
    r.own<ACT_move>(move);
    r.own<ACT_next>(next);
    r.own<ACT_pick>(pick);
    r.own<ACT_poke>(poke);
    r.own<ACT_remove>(remove);
    r.own<ACT_reverse>(reverse);
    r.own<ACT_skip>(skip);
    r.own<ACT_tail>(tail);
    r.own<ACT_tail_q>(tail_q);
    r.own<ACT_take>(take);
    r.own<ACT_modify>(modify);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace series
}  // namespace zuv
