// The runner's planned `all` and `any` of a literal block: the block's
// expressions taken one at a time from its nodes in the caller's run, with
// no call of the native and no walk set up, leaving at the first false or
// none (all) or the first truthy value (any) as the natives do.

#include "interpreter/plans/runner.h"

namespace zuv::interpreter {

namespace {

constexpr uint32_t ALL_INDEX = natives::slot_of(natives::id::all);

// The expression at pos of the block code from its node while the walk
// stands on it and the plan holds, else eval_next's: expression_walk::next
// over the caller's plan. node: the next statement's node, moved on.
int32_t nested_next(const plan_run& x, const pnode_t*& node, const cell_t* code, int32_t pos,
                    int32_t end) {
    const pnode_t* n = node;
    if (stamp::guard == 0) [[likely]] {
        while (n->pos >= 0 && n->pos < pos) n += plan::size_of(n);
        if (n->pos == pos) [[likely]] {
            node = n + plan::size_of(n);
            plan::count(plan::C_STEP);
            return plan_walk_step(x, n, code, pos, end);
        }
        node = n;
    }
    return eval_next(code, pos, block::abs_length(code), true);
}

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
            first = nullptr;
        } else {
            pos = nested_next(x, s, code, pos, end);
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
    const cell_t* v = plan_expected(n);
    // The room the native's frame and the block's first values take, so
    // that the expressions taken with no frame cannot meet a full stack.
    if (v == nullptr || slot + 8 >= stack::end || stack::ctop + 2 >= stack::cend ||
        (branch->probe() && op_probed(x, branch, branch, code, branch->end))) [[unlikely]]
        return plan_fallback(n, code, n->pos, end, infix);
    check_native_stack();
    const pnode_t* block = plan::block_of(x.head, branch);
    // The running copy's own block where the plan is shared: its words are
    // bound to that copy's object and frame, which a walk or the native's
    // frame reads.
    const cell_t* own = nested_code(x, branch, code);
    if (plan::verify) [[unlikely]]
        plan::verify_block(x.head, block, own);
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
        int32_t after = s->pos == pos ? plan_walk_quiet(x, s, own, pos) : 0;
        if (after == 0) break;
        plan::count(plan::C_STEP);
        pos = after;
        s += plan::size_of(s);
        cell_t* top = stack::top_slot - 1;
        bool yes = logic::truthy(top);
        done = all ? !yes || pos >= stop : yes || pos >= stop;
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
