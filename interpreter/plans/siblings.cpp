// The plans of functions made afresh from one body. `func [a b] [...]` run
// in a loop, or in a function called again and again (a comparator made
// for each sort, a closure per call, `does` in each object made), makes a
// function each time: a deep copy of the body, bound to a frame context of
// its own. Each such function used to build its plan at its second call,
// some 17,000 instructions for a comparator run half a dozen times.
//
// Two such siblings' bodies are the same cells but for their own blocks
// (each its copy, at the same places) and their own words (bound each to
// its own frame context). A plan captures both only as cells: its blocks'
// nodes name the blocks, its snapshots hold their cells, its leaves and
// calls hold the words; its numbers are frame slots, positions and nodes
// of contexts whose values do not live on the stack, the same for both.
// So a sibling's plan, copied with its blocks and its frame context
// swapped for the new function's, is the plan the builder would give the
// new body from the same readings of the words' values (which every run
// checks again, as it does for a plan built long before).
//
// Offered plans are kept in a table keyed by a hash of the body's cells
// with the function's own words' context left out. A function reaching its
// build takes the offered sibling's plan when: it is no method copy (those
// share one plan: shared.cpp); the sibling's plan holds at the stamp; their
// specs are the same cells and their headers the same; their bodies match
// cell for cell, a word bound to the sibling's frame context where the new
// one's is bound to its own, a block, paren or path where the other has
// its own copy of the same cells (pairs kept one to one). A plan holding
// the sibling's frame context or function in any other way (a recursive
// call of itself, a context value) is not copied.
//
// The table keeps each sibling taken or offered since the collection
// before (its function, and through it its plan); the rest are dropped.
#include "interpreter/plans/siblings.h"

#include <cstring>

#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/series.h"
#include "datatypes/unset.h"
#include "interpreter/plans/plans.h"
#include "runtime/alloc.h"
#include "runtime/collector.h"
#include "runtime/library_code.h"
#include "runtime/lowrt.h"
#include "runtime/stack.h"

namespace zuv::interpreter::plan {

namespace {

struct offered {
    uint32_t key;
    cell_t fn;  // the function whose plan is offered; none: a free entry
    bool used;  // offered or taken since the last collection
};
constexpr int32_t OFFERED_BITS = 8;
offered table[1 << OFFERED_BITS];

offered* entry_of(uint32_t key) { return &table[(key * 2654435761u) >> (32 - OFFERED_BITS)]; }

void mark_offered() {
    for (offered& e : table) {
        if (type_of(&e.fn) != TYPE_function) continue;
        if (e.used) {
            collector::mark_values(&e.fn, &e.fn + 1);
            e.used = false;
        } else {
            e = offered{0, none_value, false};
        }
    }
}

bool word_kind_q(uint8_t t) {
    return t == TYPE_word || t == TYPE_set_word || t == TYPE_get_word || t == TYPE_lit_word ||
           t == TYPE_refinement;
}

// The series a sibling's copy of a body holds its own copy of: blocks,
// parens and paths (a deep copy's; strings stay shared).
bool copied_q(uint8_t t) {
    return t == TYPE_block || t == TYPE_paren || (t >= TYPE_path && t <= TYPE_get_path);
}

uint32_t mix(uint32_t h, uint32_t v) { return (h ^ v) * 16777619u; }

// The hash of the body's cells, a word of ctx (the function's own) hashed
// with no context, a copied series by its head alone: siblings' bodies
// hash alike. Never 0.
uint32_t body_key(const cell_t* body, node_t ctx) {
    series_buffer_t* b = alloc::buffer(body->data2);
    const cell_t* cells = b->head_cell();
    int32_t count = b->used() >> 4;
    uint32_t h = mix(mix(2166136261u, static_cast<uint32_t>(count)), body->data1);
    for (int32_t i = 0; i < count; i++) {
        const cell_t& c = cells[i];
        uint8_t t = type_of(&c);
        h = mix(mix(h, c.header), c.data3);
        if (word_kind_q(t)) {
            h = mix(h, c.data2);
            if (c.data1 != ctx) h = mix(h, c.data1);
        } else if (copied_q(t)) {
            h = mix(h, c.data1);
        } else {
            h = mix(mix(h, c.data1), c.data2);
        }
    }
    return h | 1;
}

// The walk of two siblings' bodies: whether the new body (to, its words
// bound to to_ctx) is the old one's cells (from, from_ctx) with its own
// copies, and which of its series stands for which of the old one's.
class sibling_match {
public:
    sibling_match(node_t from_ctx, node_t to_ctx) : from_ctx_(from_ctx), to_ctx_(to_ctx) {}

    bool bodies(const cell_t* from, const cell_t* to) {
        if (from->header != to->header || from->data1 != to->data1) return false;
        return pair(from->data2, to->data2) > 0 && same(from->data2, to->data2);
    }

    // The cell v of the old plan moved onto the new function: its words,
    // its blocks. False for a value that is the sibling's own in any other
    // way (its function, its context).
    bool move(cell_t* v) const {
        uint8_t t = type_of(v);
        if (word_kind_q(t) && v->data1 == from_ctx_) {
            v->data1 = to_ctx_;
            return true;
        }
        if (copied_q(t)) {
            for (int32_t i = 0; i < count_; i++)
                if (pairs_[i].from == v->data2) {
                    v->data2 = pairs_[i].to;
                    break;
                }
            return true;
        }
        return v->data1 != from_ctx_ || !collector::refers_q(t);
    }

private:
    // Bodies nesting more blocks than this are built again.
    static constexpr int32_t MAX_SERIES = 64;

    // 1: a new pair, 0: already paired so, -1: either side paired otherwise.
    int32_t pair(node_t from, node_t to) {
        for (int32_t i = 0; i < count_; i++) {
            if (pairs_[i].from == from && pairs_[i].to == to) return 0;
            if (pairs_[i].from == from || pairs_[i].to == to) return -1;
        }
        if (count_ == MAX_SERIES) return -1;
        pairs_[count_++] = {from, to};
        return 1;
    }

    // Whether series to holds series from's cells, as bodies says. Nothing
    // allocates during the walk: the buffers stay where they are.
    bool same(node_t from, node_t to) {
        series_buffer_t* x = alloc::buffer(from);
        series_buffer_t* y = alloc::buffer(to);
        if (x->used() != y->used() ||
            (x->flags & top_level::LIBRARY_SERIES) != (y->flags & top_level::LIBRARY_SERIES))
            return false;
        const cell_t* was = x->head_cell();
        const cell_t* now = y->head_cell();
        for (int32_t i = 0, n = x->used() >> 4; i < n; i++) {
            const cell_t& a = was[i];
            const cell_t& c = now[i];
            uint8_t t = type_of(&a);
            bool paired = a.header == c.header && a.data3 == c.data3;
            if (paired && a.data1 == c.data1 && a.data2 == c.data2) {
                // A word of the old frame in the new body would be read as
                // a word of another function's, not as one of its own, in
                // a series both hold as well; such a series must stand for
                // itself.
                if (a.data1 == from_ctx_ && collector::refers_q(t)) return false;
                if (!series::block_kind_q(t)) continue;
                int32_t found = pair(a.data2, a.data2);
                if (found < 0 || (found > 0 && !same(a.data2, a.data2))) return false;
                continue;
            }
            if (!paired) return false;
            if (word_kind_q(t)) {
                if (a.data2 != c.data2 || a.data1 != from_ctx_ || c.data1 != to_ctx_) return false;
                continue;
            }
            if (!copied_q(t) || a.data1 != c.data1) return false;
            int32_t found = pair(a.data2, c.data2);
            if (found < 0 || (found > 0 && !same(a.data2, c.data2))) return false;
        }
        return true;
    }

    struct series_pair {
        node_t from;
        node_t to;
    };
    node_t from_ctx_;
    node_t to_ctx_;
    series_pair pairs_[MAX_SERIES];
    int32_t count_ = 0;
};

// Whether the two specs are the same cells (func's literal spec is the
// same series; function, does and has make a copy for each function).
bool same_spec(node_t a, node_t b) {
    if (a == b) return true;
    series_buffer_t* x = alloc::buffer(a);
    series_buffer_t* y = alloc::buffer(b);
    return x->used() == y->used() &&
           std::memcmp(x->head_cell(), y->head_cell(), static_cast<size_t>(x->used())) == 0;
}

// The plan of the function at slot made from the sibling plan from, which
// holds (its holder from_keep): nullptr when the bodies differ or the plan
// holds the sibling itself. May allocate.
pnode_t* copied_plan(const pnode_t* from, node_t from_keep, const cell_t* sibling,
                     const cell_t* slot) {
    node_t from_ctx = function::context_of(sibling);
    node_t to_ctx = function::context_of(slot);
    const cell_t* from_body = function::more(sibling, function::MORE_BODY);
    const cell_t* to_body = function::more(slot, function::MORE_BODY);
    if (type_of(from_body) != TYPE_block || body_of(from)->value.data2 != from_body->data2)
        return nullptr;
    sibling_match match(from_ctx, to_ctx);
    if (!match.bodies(from_body, to_body)) return nullptr;
    // The copy is made in place; its memory is the plan's once registered.
    int32_t count = from->aux;
    int32_t snapshot_count = 0;
    for (int32_t i = 1; i < count; i++)
        if (from[i].kind() == K_BLOCK) snapshot_count += from[i + 1].end;
    size_t bytes = static_cast<size_t>(count) * sizeof(pnode_t) +
                   static_cast<size_t>(snapshot_count) * sizeof(cell_t);
    auto* plan = static_cast<pnode_t*>(lowrt::allocate(bytes));
    std::memcpy(static_cast<void*>(plan), from, bytes);
    bool moved = true;
    for (int32_t i = 0; i < count && moved; i++) moved = match.move(&plan[i].value);
    // The snapshots are the new blocks' cells, which match the sibling's.
    auto* snapshots = const_cast<cell_t*>(snapshots_of(plan));
    for (int32_t i = 1; i < count && moved; i++) {
        if (plan[i].kind() != K_BLOCK) continue;
        const pnode_t& snap = plan[i + 1];
        series_buffer_t* b = alloc::buffer(plan[i].value.data2);
        if ((b->used() >> 4) != snap.end) moved = false;
        else std::memcpy(snapshots + snap.pos, b->head_cell(), static_cast<size_t>(snap.end) * 16);
    }
    if (!moved) {
        lowrt::release(plan);
        return nullptr;
    }
    plan->end = static_cast<int32_t>(epoch);
    // The sibling's holder keeps the values its plan refers to, moved as
    // the nodes' are (one to one: still each once). The new holder may
    // collect: the sibling is kept by its entry, the new body by slot.
    int32_t kept = (alloc::buffer(from_keep)->used() >> 4) - 2;
    node_t keep = plan_holder(plan, kept);
    cell_t* k = alloc::buffer(keep)->head_cell() + 2;
    const cell_t* was = alloc::buffer(from_keep)->head_cell() + 2;
    for (int32_t i = 0; i < kept; i++) {
        k[i] = was[i];
        match.move(&k[i]);
    }
    *function::more(slot, function::MORE_PLAN) = cell_t{TYPE_block, 0, keep, 0};
    // Written from now on, the new blocks move the stamp, as the builder's.
    for (int32_t i = 1; i < count; i++)
        if (plan[i].kind() == K_BLOCK)
            alloc::buffer(plan[i].value.data2)->flags |= series_flag::PLANNED;
    return plan;
}

}  // namespace

void forget_siblings() {
    static bool marked = false;
    if (!marked) {
        marked = true;
        collector::add_marker(mark_offered);
    }
    for (offered& e : table) e = offered{0, none_value, false};
}

pnode_t* sibling_plan(const cell_t* slot) {
    const cell_t* body = function::more(slot, function::MORE_BODY);
    node_t ctx = function::context_of(slot);
    if (type_of(function::more(slot, function::MORE_OWNER)) == TYPE_integer ||
        type_of(body) != TYPE_block || !(_context::cell_of(ctx)->header & FLAG_STACK_VALUES))
        return nullptr;
    uint32_t key = body_key(body, ctx);
    offered* e = entry_of(key);
    if (e->key != key || type_of(&e->fn) != TYPE_function) return nullptr;
    cell_t sibling = e->fn;
    if (sibling.data1 == ctx || sibling.header != slot->header ||
        !same_spec(function::spec_node(&sibling), function::spec_node(slot)) ||
        !(_context::cell_of(sibling.data1)->header & FLAG_STACK_VALUES))
        return nullptr;
    const cell_t* more_plan = function::more(&sibling, function::MORE_PLAN);
    if (type_of(more_plan) != TYPE_block) return nullptr;
    pnode_t* from = held_plan(more_plan);
    if (from->pos < 0 || from->shared != 0 || from->binding == BOUND_OWNER) return nullptr;
    // Its blocks as they were when built: as current() finds them.
    if (static_cast<uint32_t>(from->end) != epoch) {
        if (!blocks_unchanged(from)) return nullptr;
        from->end = static_cast<int32_t>(epoch);
    }
    e->used = true;
    pnode_t* plan = copied_plan(from, more_plan->data2, &sibling, slot);
    if (plan != nullptr) count(C_SIBLING);
    return plan;
}

void offer_sibling(const cell_t* slot) {
    const cell_t* body = function::more(slot, function::MORE_BODY);
    node_t ctx = function::context_of(slot);
    if (type_of(function::more(slot, function::MORE_OWNER)) == TYPE_integer ||
        type_of(body) != TYPE_block || !(_context::cell_of(ctx)->header & FLAG_STACK_VALUES))
        return;
    uint32_t key = body_key(body, ctx);
    *entry_of(key) = offered{key, *slot, true};
}

}  // namespace zuv::interpreter::plan
