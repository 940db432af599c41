// The runner's planned `case` of a literal block: its conditions taken one
// at a time from their nodes in the caller's run, and the block after the
// first truthy one run from its nested plan, with no call of the native and
// no walk set up, giving what natives::case_ gives.

#include "interpreter/plans/runner.h"
#include "runtime/fire.h"

namespace zuv::interpreter {

namespace {

// The value of a branch (its K_BLOCK) when it needs nothing run: its one
// plain leaf, its one lane or quiet chain computed into scratch, the
// stack's top (the native's quiet_branch_value), or its one set-word's
// value stored with nothing run (plan_quiet_branch_set), left in scratch.
// nullptr where it has to run.
[[gnu::always_inline]] inline const cell_t* quiet_branch(const plan_run& x, const pnode_t* block,
                                                         cell_t* scratch) {
    if (const cell_t* v = plan_leaf_value(x, block)) return v;
    if (!(block->flags & plan::ONE_EXPRESSION)) return nullptr;
    const pnode_t* e = plan::statements_of(block);
    if (e->kind() == plan::K_SET) {
        if (!plan_quiet_branch_set(x, block)) return nullptr;
        stack::top_slot = scratch;
        return scratch;
    }
    if ((e->flags & (plan::SIMPLE_INFIX | plan::PROBE)) == plan::SIMPLE_INFIX &&
        (e->value.data1 & plan::INFIX_LANE) && plan_block_lane(x, e, nullptr, scratch)) {
        plan::count(plan::C_QUIET_BRANCH);
        return scratch;
    }
    // No probe: the chain's lookahead, which reads the code, is not needed.
    if ((e->flags & (plan::QUIET_CHAIN | plan::PROBE)) != plan::QUIET_CHAIN ||
        !plan_quiet_chain(x, e, nullptr, scratch))
        return nullptr;
    plan::count(plan::C_QUIET_BRANCH);
    return scratch;
}

// The branch at pos after a true condition, in the native's frame (its
// cases block at stack::arguments), its value into out: from the K_BRANCH's
// nested plan while the walk stands on it and the plan holds, else as the
// native takes it. The position after the branch; an exit may be pending.
// s: the next statement's node, moved on.
int32_t framed_branch(const plan_run& x, const pnode_t*& s, const cell_t* code, int32_t pos,
                      int32_t end, cell_t* out) {
    if (stamp::guard == 0 && !tracing_anywhere()) [[likely]] {
        const pnode_t* b = s;
        while (b->pos >= 0 && b->pos < pos) b += plan::size_of(b);
        if (b->pos == pos && b->kind() == plan::K_BRANCH) [[likely]] {
            s = b + plan::size_of(b);
            const pnode_t* block = plan::block_of(x.head, b);
            if (const cell_t* v = quiet_branch(x, block, stack::top_slot)) {
                *out = *v;
                return pos + 1;
            }
            // From a stack copy, as the native runs it: the branch may
            // change the cases block.
            cell_t* r = plan_branch_held(x, block, stack::push(&b->value));
            if (r == nullptr) return pos;
            *out = *r;
            return pos + 1;
        }
    }
    const cell_t* branch = block::rs_abs_at(code, pos);
    if (quiet_branch_value(branch, out)) return pos + 1;
    if (type_of(branch) == TYPE_block) {
        cell_t* r = eval_branch_pushed(stack::push(branch));
        if (r == nullptr) return pos;
        *out = *r;
        return pos + 1;
    }
    pos = plan_nested_next(x, s, code, pos, end);
    if (!exits::pending) *out = *stack::top();
    return pos;
}

// natives::case_'s loop in its frame (the cases block at stack::arguments,
// the result cell after it), from the condition at pos (node s) on, or from
// the branch at pos when its condition was just found true.
// first: the condition at pos, node s, was just found to run something (its
// quiet way is not tried again).
template <bool all>
void framed_rest(const plan_run& x, const pnode_t* s, int32_t pos, int32_t end, bool at_branch,
                 bool first) {
    const cell_t* code = stack::arguments;
    cell_t* out = stack::arguments + 1;
    bool matched = false;
    while (pos < block::abs_length(code)) {
        if (!at_branch) {
            if (all) matched = false;
            stack::top_slot = out + 1;
            if (first) {
                plan::count(plan::C_STEP);
                const pnode_t* n = s;
                s += plan::size_of(s);
                pos = plan_walk_framed(x, n, code, pos, end);
                first = false;
            } else {
                pos = plan_nested_next(x, s, code, pos, end);
            }
            if (exits::pending) return;
            if (pos >= block::abs_length(code)) {
                cell_t condition = *stack::top();
                fire(err::need_value, &condition);
            }
            bool yes = logic::truthy_strict(stack::top());
            stack::pop(1);
            if (!yes) {
                pos++;
                continue;
            }
        }
        at_branch = false;
        pos = framed_branch(x, s, code, pos, end, out);
        if (exits::pending) return;
        if (!all) {
            stack::set_last_keep(out);
            return;
        }
        matched = true;
    }
    if (matched) {
        stack::set_last_keep(out);
    } else {
        stack::arguments->header = TYPE_none;
        stack::keep();
    }
}

template <bool all>
int32_t case_run(const plan_run& x, const pnode_t* n, const cell_t* code, int32_t end, bool infix) {
    const pnode_t* branch = plan::all_any_block_of(n);
    cell_t* slot = stack::top_slot;
    const cell_t* v;
    const cell_t* own;
    const pnode_t* block = plan_block_node(x, n, branch, code, &v, &own);
    if (block == nullptr) [[unlikely]]
        return plan_fallback(n, code, n->pos, end, infix);
    plan::count(plan::C_CASE);
    cell_t* args = slot + 1;
    // The callee's, the block's and the result's places, written only if
    // the frame is.
    stack::top_slot = args + 2;
    int32_t pos = block->pos;
    int32_t stop = block->end;
    const pnode_t* s = plan::statements_of(block);
    // Conditions that run nothing, false or followed by a branch of one
    // plain value, are taken with no frame: the stamp stays, and the block
    // is the one planned. Anything else goes to the frame at the condition
    // or branch it met (a condition with no branch after it to raise there).
    // The value taken (case/all: the last), held apart from the stack,
    // where the next conditions go.
    cell_t value;
    bool matched = false;
    bool at_branch = false;
    bool first = false;
    while (pos < stop) {
        while (s->pos >= 0 && s->pos < pos) s += plan::size_of(s);
        int32_t after = s->pos == pos ? plan_block_quiet(x, s, own, pos) : 0;
        if (after == 0) {
            first = s->pos == pos;
            break;
        }
        cell_t* top = stack::top_slot - 1;
        stack::top_slot = top;
        if (after >= stop) break;
        plan::count(plan::C_STEP);
        s += plan::size_of(s);
        if (all) matched = false;
        if (!logic::truthy(top)) {
            pos = after + 1;
            continue;
        }
        const cell_t* leaf = nullptr;
        if (s->pos == after && s->kind() == plan::K_BRANCH)
            leaf = quiet_branch(x, plan::block_of(x.head, s), top);
        if (leaf == nullptr) {
            pos = after;
            at_branch = true;
            break;
        }
        value = *leaf;
        matched = true;
        pos = after + 1;
        if (!all) break;
        s += plan::size_of(s);
    }
    if (pos >= stop || (!all && matched)) {
        plan::count(plan::C_CASE_QUIET);
        if (matched) {
            *slot = value;
        } else {
            slot->header = TYPE_none;
        }
        stack::top_slot = slot + 1;
        if (infix) return n->end;
        return plan_lookahead(x, n, code, n->end, end);
    }
    // Something runs: the native's frame, as its call marks it, then its
    // loop from there.
    *slot = *v;
    *args = *own;
    plan_mark(plan::wordref_of(n), slot);
    args[1].header = TYPE_none;
    stack::top_slot = args + 2;
    framed_rest<all>(x, s, pos, stop, at_branch, first);
    return plan_native_done(x, n, slot, code, n->end, end, infix);
}

}  // namespace

// A K_CASE or K_CASE_ALL node: the native's call where its word holds
// another value now or an operator follows the block (plan_fallback), else
// the conditions and branches from their nodes.
[[gnu::noinline]] int32_t plan_case(const plan_run& x, const pnode_t* n, const cell_t* code,
                                    int32_t, int32_t end, bool infix) {
    if (n->kind() == plan::K_CASE_ALL) return case_run<true>(x, n, code, end, infix);
    return case_run<false>(x, n, code, end, infix);
}

}  // namespace zuv::interpreter
