// The runner's planned `all` and `any` of a literal block: the block's
// expressions taken one at a time from its nodes in the caller's run, with
// no call of the native and no walk set up, leaving at the first false or
// none (all) or the first truthy value (any) as the natives do.

#include "interpreter/plans/runner.h"

namespace zuv::interpreter {

namespace {

constexpr uint32_t ALL_INDEX = natives::slot_of(natives::id::all);

// The native's loop from the expression at pos (node s) on, its frame
// marked over the block at stack::arguments: natives::all and natives::any
// with the expressions from the caller's plan.
// first: the node of the expression at pos when it was just found to run
// something (its quiet way is not tried again), else nullptr.
template <bool all>
void framed_rest(const plan_run& x, const pnode_t* s, int32_t pos, int32_t end,
                 const pnode_t* first) {
    const cell_t* code = stack::arguments;
    while (pos < block::abs_length(code)) {
        if (first != nullptr) {
            plan::count(plan::C_STEP);
            s = first + plan::size_of(first);
            pos = plan_walk_framed(x, first, code, pos, end);
            if (plan_probe_left(first, pos)) [[unlikely]]
                pos = plan_walk_answer(code, pos, end);
            first = nullptr;
        } else {
            pos = plan_nested_next(x, s, code, pos, end);
        }
        if (exits::pending) return;
        bool yes = logic::truthy(stack::top());
        if (all && !yes) {
            stack::arguments->header = TYPE_none;
            stack::keep();
            return;
        }
        if (!all && yes) {
            stack::set_last_keep(stack::top());
            return;
        }
        if (!all || pos < block::abs_length(code)) stack::pop(1);
    }
    if (all) {
        stack::set_last_keep(stack::top());
    } else {
        stack::arguments->header = TYPE_none;
        stack::keep();
    }
}

template <bool all>
int32_t all_any_run(const plan_run& x, const pnode_t* n, const cell_t* code, int32_t end,
                    bool infix) {
    const pnode_t* branch = plan::all_any_block_of(n);
    cell_t* slot = stack::top_slot;
    const cell_t* v;
    const cell_t* own;
    const pnode_t* block = plan_block_node(x, n, branch, code, &v, &own);
    if (block == nullptr) [[unlikely]]
        return plan_fallback(n, code, n->pos, end, infix);
    plan::count(plan::C_ALL_ANY);
    cell_t* args = slot + 1;
    // The callee's and the block's places, written only if the frame is.
    stack::top_slot = args + 1;
    int32_t pos = block->pos;
    int32_t stop = block->end;
    const pnode_t* s = plan::statements_of(block);
    // Nothing runs while each expression is taken with no frame: the stamp
    // stays, and the block is the one planned, stop its length. An empty
    // block gives none to both.
    const cell_t* value = nullptr;
    bool done = pos >= stop;
    while (!done) {
        int32_t after = s->pos == pos ? plan_block_quiet(x, s, own, pos) : 0;
        if (after == 0) break;
        cell_t* top = stack::top_slot - 1;
        bool yes = logic::truthy(top);
        done = all ? !yes || after >= stop : yes || after >= stop;
        // Stopping before the statement the builder left this one's probe
        // to, with an operator there: the expression runs framed, from its
        // node again.
        if (done && after < stop && plan_probe_left(s, after) && op_at(own, after)) [[unlikely]] {
            stack::top_slot = top;
            done = false;
            break;
        }
        plan::count(plan::C_STEP);
        pos = after;
        s += plan::size_of(s);
        if (done) {
            // all's last value, any's first truthy one; else none.
            if (yes) value = top;
            break;
        }
        stack::top_slot = top;
    }
    if (done) {
        plan::count(plan::C_ALL_ANY_QUIET);
        if (value != nullptr) {
            *slot = *value;
        } else {
            slot->header = TYPE_none;
        }
        stack::top_slot = slot + 1;
        if (infix) return n->end;
        return plan_lookahead(x, n, code, n->end, end);
    }
    // An expression that runs: the native's frame, as its call marks it,
    // then its loop from there.
    *slot = *v;
    *args = *own;
    plan_mark(plan::wordref_of(n), slot);
    stack::top_slot = args + 1;
    framed_rest<all>(x, s, pos, stop, s->pos == pos ? s : nullptr);
    return plan_native_done(x, n, slot, code, n->end, end, infix);
}

}  // namespace

// A K_ALLANY node: the native's call where its word holds another value now
// or an operator follows the block (plan_fallback), else the block's
// expressions from their nodes.
[[gnu::noinline]] int32_t plan_all_any(const plan_run& x, const pnode_t* n, const cell_t* code,
                                       int32_t, int32_t end, bool infix) {
    if (plan::native_slot(n) == ALL_INDEX) return all_any_run<true>(x, n, code, end, infix);
    return all_any_run<false>(x, n, code, end, infix);
}

}  // namespace zuv::interpreter
