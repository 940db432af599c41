// The runner's loop node: while, until, forever and loop with their blocks written
// in the call, and repeat, foreach and forall with their body written there, whose turns run from
// the nested plans of those blocks in the caller's run. The native's frame and loop frame are
// marked as its call marks them and the turns are the native's own (natives/loop_runs.h), so break,
// continue, exits, errors and Ctrl-C see what they see there; what goes is the native's call from
// the plan and each block's look-up in the table of loop blocks (blocks.cpp) at the loop's first
// turns.
#include "interpreter/plans/runner.h"
#include "natives/loop_runs.h"

namespace zuv::interpreter {

namespace {

constexpr uint32_t REPEAT_INDEX = natives::slot_of(natives::id::repeat);
constexpr uint32_t FOREACH_INDEX = natives::slot_of(natives::id::foreach);
constexpr uint32_t FORALL_INDEX = natives::slot_of(natives::id::forall);
constexpr uint32_t FOREVER_INDEX = natives::slot_of(natives::id::forever);

// One block of a loop node. A turn runs the block's nested plan while the
// caller's run holds (the stamp unmoved, nothing traced: the block is the
// one the plan saw); else the native's turn (loop_body), which finds the
// block's own plan or runs it on the interpreter's path.
class planned_turn {
public:
    planned_turn(const plan_run& x, const pnode_t* branch, const cell_t* code)
        : x_(x), block_(plan::block_of(x.head, branch)), code_(code), general_(code) {}

    [[gnu::always_inline]] void turn() {
        if (plan_holds(x_)) [[likely]] {
            plan::count(plan::C_LOOP_NODE_TURN);
            // The block loop, not a branch's run of one node: a loop body's
            // set-words take its quiet ways there.
            cell_t* r = run_planned(x_, block_, code_, true, x_.where);
            if (r == nullptr) [[unlikely]]
                return;
            *stack::arguments = *r;
            stack::top_slot = stack::arguments + 1;
            return;
        }
        general_.turn();
    }

private:
    const plan_run& x_;
    const pnode_t* block_;
    const cell_t* code_;
    loop_body general_;
};

// The native's work over its arguments in place (the blocks pushed from
// the branches from first on), its frame marked.
void run_turns(const plan_run& x, const pnode_t* first, uint32_t which) {
    natives::giving_position_back([&] {
        cell_t* args = stack::arguments;
        if (which == WHILE_INDEX) {
            planned_turn test(x, first, args);
            planned_turn body(x, first + 1, args + 1);
            natives::while_turns(test, body);
        } else if (which == LOOP_INDEX) {
            planned_turn body(x, first, args + 1);
            natives::loop_turns(body);
        } else if (which == REPEAT_INDEX) {
            planned_turn body(x, first, args + 2);
            natives::repeat_turns(body);
        } else if (which == FOREACH_INDEX) {
            planned_turn body(x, first, args + 2);
            natives::foreach_turns(body);
        } else if (which == FORALL_INDEX) {
            planned_turn body(x, first, args + 1);
            natives::forall_turns(body);
        } else if (which == FOREVER_INDEX) {
            planned_turn body(x, first, args);
            natives::forever_turns(body);
        } else {
            planned_turn body(x, first, args);
            natives::until_turns(body);
        }
    });
}

// Whether the walk stands on the loop's blocks from first to last and
// their nested plans may run: the plan holding, the short ways on, room
// for the blocks, no operator after the last.
[[gnu::always_inline]] inline bool blocks_planned(const plan_run& x, const pnode_t* first,
                                                  const pnode_t* last, const cell_t* code,
                                                  int32_t pos) {
    return first->pos == pos && plan_holds(x) && short_ways && stack::top_slot + 3 < stack::end &&
           !(last->probe() && op_probed(x, last, last, code, last->end));
}

// repeat's, foreach's or forall's node past its callee's push at slot: the
// arguments before the body as plan_native_quoted takes them, then the
// turns over the body's nested plan, or the native's entry over the body
// fetched from the cells.
int32_t quoted_loop(const plan_run& x, const pnode_t* n, cell_t* slot, uint32_t which,
                    const cell_t* code, int32_t pos, int32_t end, bool infix) {
    int32_t count = which == FORALL_INDEX ? 2 : 3;
    const entry_arguments* d = quoted_descriptor(slot, count);
    if (d == nullptr) [[unlikely]] {
        plan::count_fallback(n);
        pos = fetch_args(slot, code, pos + 1, end, nullptr, 0, mode::EVAL, false);
        return plan_native_done(x, n, slot, code, pos, end, infix);
    }
    const pnode_t* first = n + plan::CALL_ARGUMENTS;
    pos = plan_quoted_arguments(x, d, first, 0, count - 1, true, slot, code, pos + 1, end);
    if (exits::pending) [[unlikely]]
        return pos;
    const pnode_t* body = n + n->aux - 1;
    if (blocks_planned(x, body, body, code, pos)) [[likely]] {
        *stack::top_slot++ = *nested_code(x, body, code);  // in the room blocks_planned saw
        plan::count(plan::C_LOOP_NODE);
        run_turns(x, body, which);
        return plan_native_done(x, n, slot, code, body->end, end, infix);
    }
    pos = plan_quoted_arguments(x, d, body, count - 1, count, false, slot, code, pos, end);
    if (exits::pending) [[unlikely]]
        return pos;
    if (tracing) [[unlikely]]
        fire_resumed_call(slot, code, pos);
    run_entry(TYPE_native, slot, no_refinements);
    return plan_native_done(x, n, slot, code, pos, end, infix);
}

}  // namespace

// A loop node at pos: the callee pushed and its frame marked, loop's count
// from its node, the blocks pushed as the plan has them while the walk is
// on them (else fetched as the call's fetch takes them), then the turns.
// The native's own entry runs them where the walk left its nodes, where an
// operator now follows the last block, or where anything is traced.
[[gnu::noinline]] int32_t plan_loop(const plan_run& x, const pnode_t* n, const cell_t* code,
                                    int32_t pos, int32_t end, bool infix) {
    cell_t* slot = plan_push_callee(n);
    if (slot == nullptr) [[unlikely]]
        return plan_fallback(n, code, pos, end, infix);
    uint32_t which = plan::native_slot(n);
    if (which == REPEAT_INDEX || which == FOREACH_INDEX || which == FORALL_INDEX)
        return quoted_loop(x, n, slot, which, code, pos, end, infix);
    call_summary_t summary = plan::callee_summary(plan::wordref_of(n));
    int32_t count = call_summary::args(summary);
    const pnode_t* first = n + plan::CALL_ARGUMENTS;
    int32_t i = 0;
    pos++;
    if (which == LOOP_INDEX) {
        pos = plan_arguments(x, first, slot, 1, summary, code, pos, end);
        if (exits::pending) [[unlikely]]
            return pos;
        first += plan::size_of(first);
        i = 1;
    }
    const pnode_t* last = n + n->aux - 1;
    if (blocks_planned(x, first, last, code, pos)) [[likely]] {
        // A shared plan's turns run the running copy's own blocks, pushed
        // in the room blocks_planned saw (at most two).
        cell_t* top = stack::top_slot;
        for (const pnode_t* b = first; b <= last; b++) *top++ = *nested_code(x, b, code);
        stack::top_slot = top;
        pos = last->end;
        plan::count(plan::C_LOOP_NODE);
        run_turns(x, first, which);
    } else {
        pos = fetch_branches(slot, i, count, summary, code, pos, end);
        if (exits::pending) [[unlikely]]
            return pos;
        if (tracing) [[unlikely]]
            fire_resumed_call(slot, code, pos);
        run_simple_entry(TYPE_native, slot, count);
    }
    return plan_native_done(x, n, slot, code, pos, end, infix);
}

}  // namespace zuv::interpreter
