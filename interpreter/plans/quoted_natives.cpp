// The runner's calls of natives and actions that take some of their
// arguments quoted (`foreach v b [...]`, `repeat i n [...]`, `forall s
// [...]`): what fetch_described does, with the arguments' nodes. Without a
// plan such a call stopped the builder, so every statement after it in its
// block ran on the interpreter's path too.

#include "interpreter/entry_arguments.h"
#include "interpreter/plans/runner.h"

namespace zuv::interpreter {

const entry_arguments* quoted_descriptor(const cell_t* slot, int32_t count) {
    const cell_t* cache = alloc::buffer(slot->data3)->head_cell() + 1;
    if (type_of(cache) != TYPE_block) [[unlikely]]
        return nullptr;
    const entry_arguments* d = described(type_of(slot), slot->data1, cache->data2);
    if (d == nullptr || d->count != count) [[unlikely]]
        return nullptr;
    return d;
}

int32_t plan_quoted_arguments(const plan_run& x, const entry_arguments* d, const pnode_t* a,
                              int32_t from, int32_t to, bool nodes, cell_t* slot,
                              const cell_t* code, int32_t pos, int32_t end) {
    for (int32_t k = from; k < to; k++, a += plan::size_of(a)) {
        int32_t entry = d->entry[k];
        // The first argument's node is where the walk stands, with the
        // guards its caller read: pushing the callee ran nothing.
        if (nodes && (k == 0 || (a->pos == pos && plan_holds(x)))) [[likely]] {
            if (d->kind[k] == ARG_LIT) {
                stack::push(&a->value);
                pos++;
            } else {
                pos = run_node(x, a, code, pos, end, false);
            }
        } else {
            // Off the plan (a block written by an argument): the cells as
            // they are now, as fetch_described takes them.
            if (pos >= live_end(code, end)) [[unlikely]] {
                pend_no_arg(slot, entry);
                return pos;
            }
            pos = d->kind[k] == ARG_NORMAL ? fetch_normal(slot, entry, code, pos, end, false)
                                           : fetch_quoted(code, pos, end);
        }
        if (exits::pending) [[unlikely]]
            return pos;
        const cell_t* arg = stack::top_slot - 1;
        if (!takes_q(d, k, arg) &&
            arg_refused(slot, entry, alloc::buffer(d->cache)->head_cell() + entry, arg))
            [[unlikely]]
            return pos;
    }
    return pos;
}

// The call as plan_native_leaves makes it, for the reasons it gives: with
// every argument a leaf holding a plain value the descriptor says the
// callee takes, fetch_described's walk would run nothing, move no position
// and raise nothing. A quoted argument is a literal, taken as it stands.
// The arguments are written above the top before anything is pushed, so a
// refusal leaves nothing to undo.
[[gnu::noinline]] int32_t plan_quoted_leaves(const plan_run& x, const pnode_t* n,
                                             const cell_t* code, int32_t pos, int32_t end,
                                             bool infix) {
    const cell_t* v = plan_expected(n);
    int32_t count = plan::argument_count(n);
    cell_t* slot = stack::top_slot;
    if (v == nullptr || !leaf_call_room(slot, count)) [[unlikely]]
        return 0;
    const entry_arguments* d = quoted_descriptor(v, count);
    if (d == nullptr) [[unlikely]]
        return 0;
    check_native_stack();
    const pnode_t* a = plan::arguments_of(n);
    for (int32_t k = 0; k < count; k++, a++) {
        const cell_t* value = leaf_call_argument(x, a);
        if (value == nullptr || !takes_q(d, k, value)) [[unlikely]]
            return 0;
        slot[1 + k] = *value;
    }
    return run_leaf_call(x, n, v, slot, count, plan::C_QUOTED_LEAVES, code, pos + 1 + count, end,
                         infix);
}

[[gnu::noinline]] int32_t plan_native_quoted(const plan_run& x, const pnode_t* n, cell_t* slot,
                                             const cell_t* code, int32_t pos, int32_t end,
                                             bool infix) {
    int32_t count = plan::argument_count(n);
    const entry_arguments* d = quoted_descriptor(slot, count);
    if (d == nullptr) [[unlikely]] {
        // What eval_code does past the push: the general walk, the entry.
        plan::count_fallback(n);
        pos = fetch_args(slot, code, pos + 1, end, nullptr, 0, mode::EVAL, false);
        return plan_native_done(x, n, slot, code, pos, end, infix);
    }
    pos = plan_quoted_arguments(x, d, plan::arguments_of(n), 0, count, true, slot, code, pos + 1,
                                end);
    if (exits::pending) [[unlikely]]
        return pos;
    if (tracing) [[unlikely]]
        fire_resumed_call(slot, code, pos);
    run_entry(type_of(slot), slot, no_refinements);
    return plan_native_done(x, n, slot, code, pos, end, infix);
}

}  // namespace zuv::interpreter
