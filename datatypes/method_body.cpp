#include "datatypes/method_body.h"

#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/integer.h"
#include "datatypes/symbol.h"
#include "datatypes/word.h"
#include "interpreter/interpreter.h"
#include "runtime/alloc.h"
#include "runtime/collector.h"
#include "runtime/cycles.h"
#include "runtime/library_code.h"
#include "runtime/remembered_sets.h"
#include "runtime/stack.h"
#include "runtime/stamp.h"
#include "runtime/words.h"

namespace zuv::method_body {
namespace {

int32_t self_symbol() {
    return symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::self)));
}

// The kinds a function's deep copy of its body copies (block::clone with
// parens): every other cell of the body is the same value in each copy.
bool copied_q(uint8_t t) {
    return t == TYPE_block || t == TYPE_paren || (t >= TYPE_path && t <= TYPE_get_path);
}

// One template per body a prototype's methods were last copied from. The
// body and its template are kept alive while remembered, so that the body's
// node names the same series.
struct entry_t {
    node_t source;  // 0: empty
    int32_t head;
    node_t copy;
    uint32_t epoch;  // the stamp at which the copy was last found equal
    bool eager;  // the copy holds a hash!: each copy binds its body now
};

// Every object made from a prototype copies each of its methods in turn:
// with one place per body (64 in all), two of its bodies meeting there
// replaced each other at every object made, and each object held fresh
// templates (a 20,000-object program grew by a third).
remembered_sets<entry_t, 4, 8> entries;
// The blocks within blocks a made function's body is compared to its
// template through: a walk counts them, where a guard against a block
// holding itself would look each one up.
constexpr int32_t WALK_DEPTH = 32;

// Where the first word of a body bound elsewhere than the same word of its
// template is: its series (one of the body's blocks) and index.
struct moved_t {
    node_t series = 0;
    int32_t index = 0;
};

// Library bodies of functions made per call (func's body of `func spec
// bind [..] object` in a helper), one template each: every call binds the
// same literal to a new object before func copies it.
struct made_entry_t {
    node_t source;  // 0: empty
    int32_t head;
    node_t copy;  // 0: none (seen once, or the body holds a hash!)
    bool seen;  // made once from this body: the next make takes a template
    moved_t moved;  // where the body's word bound to the object was last
};
remembered_sets<made_entry_t, 3, 2> made_entries;
bool marker_added = false;

void mark_entries() {
    for (entry_t& e : entries) {
        if (e.source == 0) continue;
        collector::mark_cells_node(e.source);
        collector::mark_cells_node(e.copy);
    }
    // A body only seen once is not kept: its node, freed and taken again,
    // only makes the next make take a template it compares in full.
    for (made_entry_t& e : made_entries) {
        if (e.copy == 0) continue;
        collector::mark_cells_node(e.source);
        collector::mark_cells_node(e.copy);
        if (e.moved.series != 0) collector::mark_cells_node(e.moved.series);
    }
}

void add_marker() {
    if (marker_added) return;
    collector::add_marker(mark_entries);
    marker_added = true;
}

// Flags the body and every block it copies planned, so that a write to any
// of them moves the stamp: while it has not moved, the template holds.
void watch(node_t series) {
    if (cycles::find_q(series)) return;
    cycles::guard g(series);
    alloc::buffer(series)->flags |= series_flag::PLANNED;
    for (int32_t i = 0;; i++) {
        series_buffer_t* s = alloc::buffer(series);
        if (i >= s->used() / 16) break;
        const cell_t* c = s->head_cell() + i;
        if (copied_q(type_of(c))) watch(c->data2);
    }
}

// Whether a block the copy makes of series holds a hash!. The deep copy of
// a body leaves a hash! the same series in every copy, and binding a copy's
// body binds the words inside it in place: the object made last holds
// them, which a copy bound at its first run instead of when its object was
// made would change.
bool holds_hash_q(node_t series) {
    if (cycles::find_q(series)) return false;
    cycles::guard g(series);
    for (int32_t i = 0;; i++) {
        series_buffer_t* s = alloc::buffer(series);
        if (i >= s->used() / 16) return false;
        const cell_t* c = s->head_cell() + i;
        if (type_of(c) == TYPE_hash) return true;
        if (copied_q(type_of(c)) && holds_hash_q(c->data2)) return true;
    }
}

// Whether the body from head on is still what its copy holds (after the
// stamp moved for a write that may have been another block's).
bool same_q(node_t source, int32_t head, node_t copy) {
    if (cycles::find_q(source)) return false;
    cycles::guard g(source);
    series_buffer_t* s = alloc::buffer(source);
    series_buffer_t* t = alloc::buffer(copy);
    int32_t n = s->used() / 16 - head;
    if (n < 0) n = 0;
    if (t->used() / 16 != n) return false;
    for (int32_t i = 0; i < n; i++) {
        const cell_t* a = alloc::buffer(source)->head_cell() + head + i;
        const cell_t* b = alloc::buffer(copy)->head_cell() + i;
        if (a->header != b->header) return false;
        if (copied_q(type_of(a))) {
            if (!same_q(a->data2, static_cast<int32_t>(a->data1), b->data2)) return false;
        } else if (a->data1 != b->data1 || a->data2 != b->data2 || a->data3 != b->data3) {
            return false;
        }
    }
    return true;
}

// The template of the body: the one remembered while the body stays the
// same, else a new deep copy (as function::push makes one); 0 when the
// copies must bind their bodies now (holds_hash_q).
node_t template_of(const cell_t* body) {
    add_marker();
    cell_t b = *body;
    int32_t length = block::abs_length(&b);
    if (block::head_index(&b) > length) block::set_head_index(&b, length);
    int32_t head = block::head_index(&b);
    auto same = [&](const entry_t& e) { return e.source == b.data2 && e.head == head; };
    entry_t& e = entries.place(b.data2, same, [](const entry_t& e) { return e.source == 0; });
    if (same(e) && (e.epoch == stamp::epoch || same_q(b.data2, head, e.copy))) {
        e.epoch = stamp::epoch;
        entries.taken(e);
        return e.eager ? 0 : e.copy;
    }
    collector::root_cell keep(&b);
    watch(b.data2);
    block::clone(&b, true, true);
    cell_t copy = *stack::top();
    cell::set_type(&copy, TYPE_block);
    bool eager = holds_hash_q(copy.data2);
    e = entry_t{b.data2, head, copy.data2, stamp::epoch, eager};
    entries.taken(e);
    stack::pop(1);
    return eager ? 0 : copy.data2;
}

// The binding own() gives a word of a template bound to an object's first
// words: self to the object as its own, a word it holds to it, any other
// as it was. The words of a small object are compared as canonical symbols
// (the look-up's answer), a larger one's looked up.
struct binding_t {
    node_t ctx;
    uint32_t index;
};
struct target_t {
    static constexpr int32_t SCAN_MAX = 8;
    node_t obj;
    int32_t words;
    int32_t self_sym;
    int32_t canon[SCAN_MAX];
    bool scan;

    target_t(node_t o, int32_t w, int32_t self) : obj(o), words(w), self_sym(self) {
        scan = words <= SCAN_MAX;
        if (!scan) return;
        const cell_t* symbols = _context::get_symbol_word(obj, 0);
        for (int32_t i = 0; i < words; i++)
            canon[i] = symbol::resolve(word::symbol_of(symbols + i));
    }

    binding_t rebound(const cell_t* w) const {
        int32_t c = symbol::resolve(word::symbol_of(w));
        if (type_of(w) == TYPE_word && c == self_sym) return {obj, static_cast<uint32_t>(-1)};
        if (scan) {
            for (int32_t i = 0; i < words; i++)
                if (canon[i] == c) return {obj, static_cast<uint32_t>(i)};
            return {w->data1, w->data3};
        }
        int32_t index = _context::find_word(obj, word::symbol_of(w), true);
        if (index >= 0 && index < words) return {obj, static_cast<uint32_t>(index)};
        return {w->data1, w->data3};
    }
};

bool word_kind_q(uint8_t t) { return t >= TYPE_word && t <= TYPE_refinement; }

// Finds the first word of the body bound elsewhere than the same word of
// the template (at); false when there is none, or (changed set) when the
// cells up to it differ otherwise.
bool moved_to(node_t source, int32_t head, node_t copy, bool& changed, moved_t& at,
              int32_t depth = 0) {
    // A body deeper than this (or holding itself) is copied as ever.
    if (depth > WALK_DEPTH) {
        changed = true;
        return false;
    }
    int32_t n = alloc::buffer(source)->used() / 16 - head;
    if (n < 0 || alloc::buffer(copy)->used() / 16 != n) {
        changed = true;
        return false;
    }
    // Nothing here allocates: the buffers stay where they are.
    const cell_t* as = alloc::buffer(source)->head_cell() + head;
    const cell_t* bs = alloc::buffer(copy)->head_cell();
    for (int32_t i = 0; i < n; i++) {
        const cell_t* a = as + i;
        const cell_t* b = bs + i;
        if (a->header != b->header) {
            changed = true;
            return false;
        }
        if (copied_q(type_of(a))) {
            if (moved_to(a->data2, static_cast<int32_t>(a->data1), b->data2, changed, at,
                         depth + 1) ||
                changed)
                return !changed;
        } else if (word_kind_q(type_of(a)) && a->data2 == b->data2 && a->data1 != b->data1) {
            at = {source, head + i};
            return true;
        }
    }
    return false;
}

// Whether the template, bound to the target's object as own() binds it,
// holds what the body from head on holds, cell for cell.
bool same_bound_q(node_t source, int32_t head, node_t copy, const target_t& target,
                  int32_t depth = 0) {
    if (depth > WALK_DEPTH) return false;
    int32_t n = alloc::buffer(source)->used() / 16 - head;
    if (n < 0 || alloc::buffer(copy)->used() / 16 != n) return false;
    const cell_t* as = alloc::buffer(source)->head_cell() + head;
    const cell_t* bs = alloc::buffer(copy)->head_cell();
    for (int32_t i = 0; i < n; i++) {
        const cell_t* a = as + i;
        const cell_t* b = bs + i;
        if (a->header != b->header) return false;
        uint8_t t = type_of(a);
        if (copied_q(t)) {
            if (!same_bound_q(a->data2, static_cast<int32_t>(a->data1), b->data2, target,
                              depth + 1))
                return false;
        } else if (word_kind_q(t)) {
            if (a->data2 != b->data2) return false;
            binding_t r = target.rebound(b);
            if (a->data1 != r.ctx || a->data3 != r.index) return false;
        } else if (a->data1 != b->data1 || a->data2 != b->data2 || a->data3 != b->data3) {
            return false;
        }
    }
    return true;
}

// The object the body's moved word is bound to, or 0.
node_t object_at(const moved_t& at) {
    if (at.series == 0) return 0;
    series_buffer_t* s = alloc::buffer(at.series);
    if (at.index >= s->used() / 16) return 0;
    const cell_t* w = s->head_cell() + at.index;
    if (!word_kind_q(type_of(w)) || w->data1 == 0) return 0;
    return _context::kind_of(_context::cell_of(w->data1)) == _context::KIND_OBJECT ? w->data1 : 0;
}

}  // namespace

bool lazy_made_cell(const cell_t* body, cell_t* out) {
    if (interpreter::general_path_only || !library_code::library_q(body->data2)) return false;
    add_marker();
    cell_t b = *body;
    int32_t head = block::head_index(&b);
    auto same = [&](const made_entry_t& e) { return e.source == b.data2 && e.head == head; };
    made_entry_t& e =
        made_entries.place(b.data2, same, [](const made_entry_t& e) { return e.source == 0; });
    if (!same(e)) {
        // A body met once (a user's block given to a helper) takes no
        // template: most are never met again.
        e = made_entry_t{b.data2, head, 0, true, {}};
        made_entries.taken(e);
        return false;
    }
    if (e.copy == 0 && !e.seen) return false;
    bool changed = e.copy == 0;
    auto shared = [&](node_t obj) {
        if (obj == 0) return false;
        int32_t words = _context::word_count(obj);
        if (static_cast<uint32_t>(words) > function::LAZY_BODY_MAX_WORDS ||
            !same_bound_q(b.data2, head, e.copy, target_t(obj, words, self_symbol())))
            return false;
        made_entries.taken(e);
        out->header = TYPE_function | LAZY_LIBRARY |
                      static_cast<uint32_t>(words) << function::LAZY_BODY_SHIFT;
        out->data1 = obj;
        out->data2 = e.copy;
        out->data3 = 0;
        return true;
    };
    if (!changed) {
        // The word found last time names this call's object when the body
        // is bound as before; the walk checks every cell whichever object
        // is taken.
        if (shared(object_at(e.moved))) return true;
        moved_t at;
        if (moved_to(b.data2, head, e.copy, changed, at)) {
            e.moved = at;
            if (shared(object_at(at))) return true;
        }
        // Bound another way than the template shows: copied as ever.
        if (!changed) return false;
    }
    // A new template, or the body changed: this function copies its body as
    // ever, and the next made from the same body may share the template.
    collector::root_cell keep(&b);
    block::clone(&b, true, true);
    cell_t copy = *stack::top();
    bool eager = holds_hash_q(copy.data2);
    e = made_entry_t{b.data2, head, eager ? 0 : copy.data2, false, {}};
    made_entries.taken(e);
    stack::pop(1);
    return false;
}

bool lazy_cell(const cell_t* body, node_t octx, int32_t bound, cell_t* out) {
    // The general path (ZUV_NO_FAST_PATHS) copies every body when the object
    // is made, as the differential tests compare. Library code keeps its own
    // copies: the library's helpers read its bodies in place.
    if (interpreter::general_path_only) return false;
    bool lazy = type_of(body) == TYPE_function;
    if (!lazy && library_code::library_q(body->data2)) return false;
    int32_t words = _context::word_count(octx);
    if (bound >= 0 && bound < words) words = bound;
    if (words < 0 || static_cast<uint32_t>(words) > function::LAZY_BODY_MAX_WORDS) return false;
    node_t copy = lazy ? body->data2 : template_of(body);
    if (copy == 0) return false;
    out->header = TYPE_function | static_cast<uint32_t>(words) << function::LAZY_BODY_SHIFT;
    out->data1 = octx;
    out->data2 = copy;
    out->data3 = 0;
    return true;
}

void own(const cell_t* fn_cell) {
    cell_t fn = *fn_cell;
    collector::root_cell keep(&fn);
    cell_t lazy = *function::more(&fn, function::MORE_BODY);
    node_t octx = lazy.data1;
    auto words = static_cast<int32_t>((lazy.header & ~FLAG_NEW_LINE) >> function::LAZY_BODY_SHIFT);
    cell_t shared;
    block::init_value(&shared, TYPE_block, lazy.data2);
    block::clone(&shared, true, true);
    cell_t copy = *stack::top();
    cell::set_type(&copy, TYPE_block);
    if (lazy.header & LAZY_LIBRARY) library_code::mark_library(&copy);
    _context::bind_inner(&copy, octx, words, function::context_of(&fn));
    *function::more(&fn, function::MORE_BODY) = copy;
    stack::pop(1);
}

void forget() {
    entries.clear();
    made_entries.clear();
}

}  // namespace zuv::method_body
