// One plan for the copies of one prototype method. Each object made from a
// prototype gets a copy of each method: a deep copy of the body bound to the
// object and to the copy's own frame context. A plan of such a copy reads
// the words bound to the object in the running copy's object (BOUND_OWNER)
// and its own words in the frame, so a plan holding nothing else of its
// copy runs any other copy whose body is the same cells with the same words
// bound to that copy's object and frame.
//
// Offered plans are kept in a table keyed by the spec's series, which the
// copies of one method share. A copy reaching its build takes the offered
// plan when its body matches the plan's snapshot modulo those two bindings,
// and flags its body planned, so that a write to it moves the stamp. A
// shared plan cannot tell which copy's body a move was for: once the stamp
// moved it is dropped, and each copy that held it shares or builds again at
// its next call (shared_again in build.cpp).
//
// The table holds no root of its own: an entry offered or taken since the
// collection before keeps its plan's holder; the rest are dropped, and their
// plans go with the last copy holding them.
#include "interpreter/plans/shared.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/integer.h"
#include "datatypes/series.h"
#include "interpreter/plans/plans.h"
#include "runtime/alloc.h"
#include "runtime/collector.h"
#include "runtime/library_code.h"

namespace zuv::interpreter::plan {

namespace {

struct offered {
    node_t spec;  // 0: a free entry
    node_t keep;  // the plan's holder (build_body)
    pnode_t* plan;
    bool used;  // offered or taken since the last collection
};
constexpr int32_t OFFERED_BITS = 8;
offered table[1 << OFFERED_BITS];

offered* entry_of(node_t spec) { return &table[(spec * 2654435761u) >> (32 - OFFERED_BITS)]; }

void mark_offered() {
    for (offered& e : table) {
        if (e.spec == 0) continue;
        if (e.used) {
            collector::mark_cells_node(e.keep);
            e.used = false;
        } else {
            e = offered{};
        }
    }
}

bool word_kind_q(uint8_t t) {
    return t == TYPE_word || t == TYPE_set_word || t == TYPE_get_word || t == TYPE_lit_word ||
           t == TYPE_refinement;
}

// The object a method copy belongs to, 0 for a function that is no copy.
node_t owner_of(const cell_t* fn) {
    const cell_t* owner = function::more(fn, function::MORE_OWNER);
    return type_of(owner) == TYPE_integer ? static_cast<node_t>(integer::get(owner)) : 0;
}

// Whether nothing in the plan is the copy's own (its object owner, its frame
// context frame) but the words a run reads (or sets) in the running copy's
// object and frame, the body itself and its parens and branch blocks (those
// of conditionals, loops, all and any), which a run takes from the running
// copy's body by their place (nested_code): no path, no literal series, no
// call through a field or of the copy itself.
bool shareable_q(const pnode_t* head, node_t owner, node_t frame) {
    if (library_plan_q(head)) return false;
    auto owner_values = static_cast<int32_t>(_context::cell_of(owner)->data2);
    for (int32_t i = 1; i < head->aux; i++) {
        const pnode_t* n = head + i;
        switch (n->kind()) {
        case K_SNAP: continue;
        case K_BLOCK:
            // The body's, or a paren's or branch's, which its node names.
            continue;
        case K_PAREN:
        case K_BRANCH:
            // A paren of a path has no place of its own in the block.
            if (n->pos < 0) return false;
            continue;
        // case's nodes hand their branch blocks to the native's frame and
        // quiet branches as the builder's cells, not the running copy's.
        case K_CASE:
        case K_CASE_ALL: return false;
        case K_PATH:
        case K_SETPATH:
        case K_FIELDCALL:
        case K_REFCALL:
        case K_PARENPATH:
        case K_WORDREF:
            if (n->end == owner_values) return false;
            break;
        case K_WORD:
            if (n->aux == owner_values && n->binding != BOUND_OWNER) return false;
            break;
        default: break;
        }
        const cell_t* v = &n->value;
        uint8_t t = type_of(v);
        if (word_kind_q(t)) {
            if (v->data1 == owner && n->binding != BOUND_OWNER) return false;
            if (v->data1 == frame &&
                !(n->kind() == K_LOCAL || (n->kind() == K_SET && (n->flags & SET_LOCAL))))
                return false;
        } else if (t == TYPE_function) {
            if (v->data1 == frame || owner_of(v) == owner) return false;
        } else if (series::series_q(t)) {
            return false;
        } else if (collector::refers_q(t) && v->data1 == owner) {
            return false;
        }
    }
    return true;
}

// The K_BLOCK of the paren or branch block at place pos of the block whose
// K_BLOCK is block: nullptr where the plan has none there.
const pnode_t* nested_at(const pnode_t* head, const pnode_t* block, int32_t pos) {
    const pnode_t* n = statements_of(block);
    const pnode_t* end = n + block->aux;
    for (; n < end; n++)
        if ((n->kind() == K_PAREN || n->kind() == K_BRANCH) && n->pos == pos)
            return block_of(head, n);
    return nullptr;
}

// Whether code is the snapshot of the plan's block (its K_BLOCK), cell for
// cell, a word bound to the plan's owner or frame in the snapshot bound to
// owner or frame there (the K_HEAD's value names the plan's: offer_plan),
// and each paren or branch block the plan has a node for another series
// that matches its own K_BLOCK's in the same way. flag: those nested
// series flagged planned, so that a write to one moves the stamp.
bool cells_match(const pnode_t* head, const pnode_t* block, const cell_t* code, node_t owner,
                 node_t frame, bool flag) {
    const pnode_t* snap = block + 1;
    series_buffer_t* b = alloc::buffer(code->data2);
    if ((b->used() >> 4) != snap->end) return false;
    const cell_t* was = snapshots_of(head) + snap->pos;
    const cell_t* now = b->head_cell();
    for (int32_t i = 0; i < snap->end; i++) {
        const cell_t& a = was[i];
        const cell_t& c = now[i];
        if (std::memcmp(&a, &c, sizeof a) == 0) continue;
        uint8_t t = type_of(&a);
        if (a.header != c.header || a.data3 != c.data3) return false;
        if (t == TYPE_paren || t == TYPE_block) {
            const pnode_t* nested = a.data1 == c.data1 ? nested_at(head, block, i) : nullptr;
            if (nested == nullptr || nested->value.data2 != a.data2 ||
                library_code::library_q(c.data2) ||
                !cells_match(head, nested, &c, owner, frame, flag))
                return false;
            if (flag) alloc::buffer(c.data2)->flags |= series_flag::PLANNED;
            continue;
        }
        if (!word_kind_q(t) || a.data2 != c.data2) return false;
        bool own = (a.data1 == head->value.data1 && c.data1 == owner) ||
                   (a.data1 == head->value.data2 && c.data1 == frame);
        if (!own) return false;
    }
    return true;
}

// cells_match for the body of the copy at slot, its own object and frame.
bool body_matches(const pnode_t* head, const cell_t* slot, bool flag) {
    const cell_t* body = function::more(slot, function::MORE_BODY);
    if (type_of(body) != TYPE_block || body->data1 != body_of(head)->value.data1 ||
        library_code::library_q(body->data2))
        return false;
    return cells_match(head, body_of(head), body, owner_of(slot), function::context_of(slot), flag);
}

// The context the running copy's words are bound to where the snapshot's
// are bound to ctx (the plan's object or frame): that of the first such
// word in code or in its paren and branch blocks, ctx where there is none.
node_t bound_in(const pnode_t* head, const pnode_t* block, const cell_t* code, node_t ctx) {
    const cell_t* was = snapshots_of(head) + block[1].pos;
    series_buffer_t* b = alloc::buffer(code->data2);
    const cell_t* now = b->head_cell();
    int32_t count = std::min(block[1].end, b->used() >> 4);
    for (int32_t i = 0; i < count; i++) {
        uint8_t t = type_of(&was[i]);
        if (t != type_of(&now[i])) continue;
        if (word_kind_q(t) && was[i].data1 == ctx) return now[i].data1;
        if (t != TYPE_paren && t != TYPE_block) continue;
        const pnode_t* nested = nested_at(head, block, i);
        if (nested == nullptr) continue;
        node_t found = bound_in(head, nested, &now[i], ctx);
        if (found != ctx) return found;
    }
    return ctx;
}

}  // namespace

void forget_shared() {
    static bool marked = false;
    if (!marked) {
        marked = true;
        collector::add_marker(mark_offered);
    }
    for (offered& e : table) e = offered{};
}

const pnode_t* share_plan(const cell_t* slot) {
    node_t owner = owner_of(slot);
    if (owner == 0) return nullptr;
    node_t spec = function::spec_node(slot);
    offered* e = entry_of(spec);
    if (e->spec != spec) return nullptr;
    pnode_t* p = e->plan;
    if (p->pos < 0 || static_cast<uint32_t>(p->end) != epoch || !body_matches(p, slot, true))
        return nullptr;
    const cell_t* body = function::more(slot, function::MORE_BODY);
    alloc::buffer(body->data2)->flags |= series_flag::PLANNED;
    *function::more(slot, function::MORE_PLAN) = cell_t{TYPE_block, 0, e->keep, 0};
    p->shared = 1;
    e->used = true;
    count(C_SHARED);
    return p;
}

void offer_plan(const cell_t* slot, pnode_t* plan) {
    node_t owner = owner_of(slot);
    node_t frame = function::context_of(slot);
    if (owner == 0 || !shareable_q(plan, owner, frame)) return;
    // The object and frame context its snapshot's words are bound to where
    // another copy's are bound to its own; a none cell, which the holder
    // does not keep and nothing else reads.
    plan->value = cell_t{TYPE_none, owner, frame, 0};
    node_t spec = function::spec_node(slot);
    *entry_of(spec) = offered{spec, function::more(slot, function::MORE_PLAN)->data2, plan, true};
}

void verify_shared(const pnode_t* head, const cell_t* fn) {
    // The plan's own copy is checked against its snapshot as every plan is;
    // another must match it modulo its object and frame, which share_plan
    // found and the stamp keeps.
    const cell_t* body = function::more(fn, function::MORE_BODY);
    if (body->data2 == body_of(head)->value.data2) return;
    const cell_t* more_plan = function::more(fn, function::MORE_PLAN);
    if (type_of(more_plan) == TYPE_block && held_plan(more_plan) == head &&
        body_matches(head, fn, false))
        return;
    std::fprintf(stderr, "plan verify: a shared plan ran a body it does not match\n");
    std::abort();
}

bool shared_block_same(const pnode_t* head, const pnode_t* block, const cell_t* code) {
    node_t owner = bound_in(head, block, code, head->value.data1);
    node_t frame = bound_in(head, block, code, head->value.data2);
    return cells_match(head, block, code, owner, frame, false);
}

}  // namespace zuv::interpreter::plan
