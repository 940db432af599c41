// The runner's planned `if`, `either` and `unless`: a condition and
// branches run from their nodes, and the quiet ways of a condition that runs
// nothing.

#include "interpreter/plans/runner.h"

namespace zuv::interpreter {

namespace {

// The branches of a planned conditional past its condition, when they do
// not all take the planned way (the walk is off them, a guard moved, the
// stack is full, an operator follows the last): pushed as the plan has them
// while it can, the rest fetched as call_conditional does.
[[gnu::noinline]] int32_t conditional_rest(const plan_run& x, const pnode_t* n, cell_t* slot,
                                           const cell_t* code, int32_t pos, int32_t end,
                                           bool infix) {
    call_summary_t summary = plan::callee_summary(plan::wordref_of(n));
    auto count = call_summary::args(summary);
    const pnode_t* condition = plan::condition_of(n);
    const pnode_t* branches = condition + plan::size_of(condition);
    int32_t i = 1;
    if (branches->pos == pos && plan_holds(x)) {
        for (; i < count; i++) {
            const pnode_t* b = branches + i - 1;
            if (b->probe() && op_probed(x, b, b, code, pos + 1)) break;
            stack::push(nested_code(x, b, code));
            pos++;
        }
    }
    bool planned = i == count;
    pos = fetch_branches(slot, i, count, summary, code, pos, end);
    if (exits::pending) [[unlikely]]
        return pos;
    if (tracing) [[unlikely]]
        fire_resumed_call(slot, code, pos);
    if (planned) {
        cell_t* args = stack::arguments;
        int32_t k = native_branch(plan::native_slot(n), args);
        if (k < 0) {
            args->header = TYPE_none;
            stack::top_slot = args + 1;
        } else {
            plan_nested_position kept(x);
            cell_t* r =
                run_planned(x, plan::block_of(x.head, branches + k), args + 1 + k, true, x.where);
            if (r == nullptr) return pos;
            kept.restore();
            *stack::arguments = *r;
            stack::top_slot = stack::arguments + 1;
        }
    } else {
        run_simple_entry(TYPE_native, slot, count);
    }
    return plan_native_done(x, n, slot, code, pos, end, infix);
}

// Where the walk goes on after a planned conditional, its value on top.
// probed: the last branch when nothing ran since its probe, which read the
// same word as the lookahead's (and found no operator there).
[[gnu::always_inline]] inline int32_t conditional_next(const plan_run& x, const pnode_t* n,
                                                       const cell_t* code, int32_t end, bool infix,
                                                       const pnode_t* probed) {
    if (infix || (probed != nullptr && (!n->probe() || probed->probe()))) return n->end;
    return plan_lookahead(x, n, code, n->end, end);
}

// The value of a planned conditional into the callee's slot (the cell under
// the frame's arguments), as finish_planned leaves it, then the lookahead.
// probed: the last branch when nothing ran since its probe, which read the
// same word as the lookahead's (and found no operator there).
[[gnu::always_inline]] inline int32_t conditional_value(const plan_run& x, const pnode_t* n,
                                                        const cell_t* code, int32_t end, bool infix,
                                                        cell_t* slot, const cell_t* value,
                                                        const pnode_t* probed) {
    *slot = *value;
    call_frame_t* f = --stack::ctop;
    stack::arguments = stack::cell_at(f->prev);
    stack::top_slot = slot + 1;
    return conditional_next(x, n, code, end, infix, probed);
}

// conditional_value for the branch r that ran, when it switched tracing on
// (`if true [trace true]`): with the return event the interpreter's call
// fires there.
[[gnu::cold, gnu::noinline]] int32_t traced_branch_value(const plan_run& x, const pnode_t* n,
                                                         const cell_t* code, int32_t end,
                                                         bool infix, const cell_t* r) {
    finish_resumed(stack::arguments - 1, true, r, code, n->end);
    return conditional_next(x, n, code, end, infix, nullptr);
}

[[gnu::always_inline]] inline int32_t branch_value(const plan_run& x, const pnode_t* n,
                                                   const cell_t* code, int32_t end, bool infix,
                                                   const cell_t* r) {
    if (tracing) [[unlikely]]
        return traced_branch_value(x, n, code, end, infix, r);
    return conditional_value(x, n, code, end, infix, stack::arguments - 1, r, nullptr);
}

// The branch blocks of a conditional, from first to last (the same node
// for `if`), into to and the cell after it, as nested_code finds them: one
// test of the plan for both.
[[gnu::always_inline]] inline void branch_cells(const plan_run& x, const pnode_t* first,
                                                const pnode_t* last, const cell_t* code,
                                                cell_t* to) {
    if (x.head->shared == 0) [[likely]] {
        to[0] = first->value;
        to[1] = last->value;
        return;
    }
    const cell_t* cells = alloc::buffer(code->data2)->head_cell();
    to[0] = cells[first->pos];
    to[1] = cells[last->pos];
}

// A branch whose one expression is a quiet chain (`[a/tx < b/tx]`), with
// no probe after it, computed into slot with nothing run; false, slot then
// holding nothing of use, otherwise. Out of line: a leaf branch pays nothing.
// A lane (`[x + 1]`) is left to the branch's run, whose lane costs less
// than the chain's walk.
[[gnu::noinline]] bool quiet_branch_chain(const plan_run& x, const pnode_t* block, cell_t* slot) {
    if (!(block->flags & plan::ONE_EXPRESSION)) return false;
    const pnode_t* e = plan::statements_of(block);
    // No probe: the chain's lookahead, which reads the code, is not needed.
    return (e->flags & (plan::QUIET_CHAIN | plan::SIMPLE_INFIX)) == plan::QUIET_CHAIN &&
           !e->probe() && plan_quiet_chain(x, e, nullptr, slot);
}

// A branch whose one expression is in the operators' lane (`[v + 1]`,
// `[a < b]`), with no probe after it, computed into slot with nothing run
// as a lane of all's block is: the conditional's frame and the branch's run
// are then never made. False, slot then holding nothing of use, otherwise.
// Out of line: the branches of statements pay the test of two flags only.
[[gnu::noinline]] bool quiet_branch_lane(const plan_run& x, const pnode_t* block, cell_t* slot) {
    const pnode_t* e = plan::statements_of(block);
    return !e->probe() && plan_block_lane(x, e, nullptr, slot);
}

// Whether the branch block's one expression is in the operators' lane.
[[gnu::always_inline]] inline bool lane_branch_q(const pnode_t* block) {
    if (!(block->flags & plan::ONE_EXPRESSION)) return false;
    const pnode_t* e = plan::statements_of(block);
    return (e->flags & plan::SIMPLE_INFIX) && (e->value.data1 & plan::INFIX_LANE);
}

// Whether the branch block's one expression is a set-word.
[[gnu::always_inline]] inline bool set_branch_q(const pnode_t* block) {
    return (block->flags & plan::ONE_EXPRESSION) &&
           plan::statements_of(block)->kind() == plan::K_SET;
}

// The value of a conditional that takes branch k of those from first on
// (branch_taken) into slot, when it needs nothing run: none for `if` on a
// false condition, else the branch's one plain value, one lane's value, one
// set-word's value stored with nothing run or (chains) one quiet chain's
// value. False when the branch has to run. Only
// a chain's condition tries a chain branch: a lane's or a leaf's would pay
// the call for branches that are mostly lanes or statements.
template <bool chains = false>
[[gnu::always_inline]] inline bool quiet_value(const plan_run& x, const pnode_t* first, int32_t k,
                                               cell_t* slot, const cell_t* condition) {
    if (k < 0) {
        *slot = *condition;
        slot->header = TYPE_none;
    } else if (const cell_t* value = plan_leaf_value(x, plan::block_of(x.head, first + k)))
        [[likely]] {
        *slot = *value;
    } else if (const pnode_t* block = plan::block_of(x.head, first + k);
               lane_branch_q(block) && quiet_branch_lane(x, block, slot)) {
        // Computed in the lane.
    } else if (set_branch_q(block)) {
        // The set-word pushed its value at slot, the top.
        return plan_quiet_branch_set(x, block);
    } else if (!chains || !quiet_branch_chain(x, plan::block_of(x.head, first + k), slot)) {
        return false;
    }
    stack::top_slot = slot + 1;
    return true;
}

// A conditional n marked BODY_RETURN that takes branch (its block given),
// when that is `return leaf` with the leaf holding a plain value that needs
// no check. A statement of the body ends the body with that value in the
// conditional's slot, the walk given the body's end; elsewhere the return's
// exit is landed on the function's frame as return_fetched lands it when
// only loops' and natives' frames lie between (near_exit_target). Either
// way the position is left where the return's exit leaves it (the branch
// at its head). Nothing could see the conditional's and return's frames
// between their marking and the exit that pops them: the room they take is
// checked instead, and that the frame the exit lands on is the one the
// return's would. False, nothing changed, for anything else.
[[gnu::always_inline]] inline bool plan_body_return(const plan_run& x, const pnode_t* n,
                                                    const pnode_t* branch, const pnode_t* block,
                                                    cell_t* slot, const cell_t* code) {
    // The builder saw one branch of that shape; the other may be any (an
    // empty block's statements are whatever nodes follow it), so its shape
    // is seen before a return's argument is read.
    const pnode_t* r = plan::statements_of(block);
    if (!(block->flags & plan::ONE_EXPRESSION) || r->kind() != plan::K_RETURN) return false;
    const pnode_t* argument = plan::arguments_of(r);
    uint8_t k = argument->kind();
    if ((k != plan::K_LOCAL && k != plan::K_WORD && k != plan::K_LIT) || argument->probe() ||
        plan_expected(r) == nullptr)
        return false;
    const cell_t* v = plan_leaf(x, argument);
    if (v == nullptr || !plain_value_q(type_of(v)) ||
        check_needed(plan::callee_summary(plan::wordref_of(r)), v) || slot + 8 >= stack::end ||
        stack::ctop + 2 >= stack::cend)
        return false;
    const pnode_t* body = plan::body_of(x.head);
    bool statement = n < plan::statements_of(body) + body->aux;
    call_frame_t* target = nullptr;
    if (statement ? !(stack::ctop[-1].header & frame::EXIT_TARGET)
                  : !short_ways || (target = near_exit_target(stack::ctop)) == nullptr)
        return false;
    *x.where = *nested_code(x, branch, code);
    x.where->data1 = static_cast<uint32_t>(block->pos);
    if (statement) {
        *slot = *v;
        stack::top_slot = slot + 1;
        return true;
    }
    plan::count(plan::C_NEAR_RETURN);
    land_near(target, v, exits::THROW_RETURN);
    return true;
}

constexpr uint32_t BREAK_INDEX = natives::slot_of(natives::id::break_);
constexpr uint32_t CONTINUE_INDEX = natives::slot_of(natives::id::continue_);

// A taken branch (its block given) of `break` or `continue` alone, the word
// holding the native, where only natives' frames lie between the
// conditional and its loop's frame (near_loop_frame): the exit lands there
// as throw_break would land it, the position left where the native leaves
// it (the branch at its head), with neither the conditional's frame nor
// the native's marked; nothing could see them between their marking and the exit that
// pops them, and the room they take is checked instead. False, nothing
// changed, for anything else.
[[gnu::always_inline]] inline bool plan_branch_break(const plan_run& x, const pnode_t* branch,
                                                     const pnode_t* block, cell_t* slot,
                                                     const cell_t* code) {
    if (!(block->flags & plan::ONE_EXPRESSION)) return false;
    const pnode_t* b = plan::statements_of(block);
    if (b->kind() != plan::K_NATIVE || plan::argument_count(b) != 0 || b->probe()) return false;
    const cell_t* v = plan_expected(b);
    if (v == nullptr || type_of(v) != TYPE_native ||
        (v->data1 != BREAK_INDEX && v->data1 != CONTINUE_INDEX) || !short_ways ||
        slot + 8 >= stack::end || stack::ctop + 2 >= stack::cend)
        return false;
    call_frame_t* target = near_loop_frame(stack::ctop);
    if (target == nullptr) return false;
    plan::count(plan::C_NEAR_BREAK);
    *x.where = *nested_code(x, branch, code);
    x.where->data1 = static_cast<uint32_t>(block->pos);
    land_near(target, nullptr,
              v->data1 == BREAK_INDEX ? exits::THROW_BREAK : exits::THROW_CONTINUE);
    return true;
}

// A lane condition that is no two integers: a comparison its type answers
// quietly runs nothing either. Out of line, so that the integers' conditions
// pay nothing for it.
[[gnu::noinline]] bool condition_compared(const plan_run& x, const pnode_t* c, const cell_t* code,
                                          const cell_t* left, const cell_t* right, cell_t* out,
                                          bool* truthy) {
    if (!plan_lane_compare(x, c, code, left, right, out)) return false;
    *truthy = out->data1 != 0;
    return true;
}

// conditional_quiet past its condition, taken (truthy) into the callee's
// slot's first argument (v the callee, first the first branch's node), its
// frame not marked.
template <bool chain>
[[gnu::always_inline]] inline bool
conditional_taken(const plan_run& x, const pnode_t* n, const cell_t* code, int32_t end, bool infix,
                  cell_t* slot, const cell_t* v, const pnode_t* first, bool truthy, int32_t* next) {
    cell_t* args = slot + 1;
    bool either = plan::native_slot(n) == EITHER_INDEX;
    const pnode_t* last = first + (either ? 1 : 0);
    if (last->probe() && !(plan::wordref_flags_of(n) & plan::OWN_WORD_AFTER) &&
        op_probed(x, last, last, code, last->end)) [[unlikely]]
        return false;
    int32_t k = native_branch_taken(plan::native_slot(n), truthy);
    if (quiet_value<chain>(x, first, k, slot, args)) [[likely]] {
        *next = conditional_next(x, n, code, end, infix, last);
        return true;
    }
    const pnode_t* block = plan::block_of(x.head, first + k);
    if ((plan::wordref_flags_of(n) & plan::BODY_RETURN) &&
        plan_body_return(x, n, first + k, block, slot, code)) {
        // A return landed past the loops: the walk stops on the exit.
        *next = exits::pending ? n->end : end;
        return true;
    }
    if (plan_branch_break(x, first + k, block, slot, code)) {
        *next = n->end;
        return true;
    }
    *slot = *v;
    plan_mark(plan::wordref_of(n), slot);
    branch_cells(x, first, last, code, args + 1);
    stack::top_slot = args + (either ? 3 : 2);
    cell_t* r = plan_branch(x, block, args + 1 + k, code);
    *next = r == nullptr ? n->end : branch_value(x, n, code, end, infix, r);
    return true;
}

// plan_conditional when its condition is two integers the operators' lane
// computes, or a comparison plan_lane_compare answers, or (chain) a quiet
// chain computes: it runs nothing and can raise nothing. The condition is then
// taken before the conditional's frame is marked, into the cell that frame
// takes as its first argument, and a branch of one plain value is taken
// with no frame at all: nothing could see that frame between its marking
// and its end. The room the frame and its arguments take is checked first,
// so a full stack still raises where the conditional's own path would.
// False, having changed nothing anybody reads, when the condition is not of
// that kind now. (A leaf condition: conditional_leaf.)
template <bool chain = false>
[[gnu::always_inline]] inline bool conditional_quiet(const plan_run& x, const pnode_t* n,
                                                     const cell_t* code, int32_t end, bool infix,
                                                     int32_t* next) {
    const pnode_t* c = plan::condition_of(n);
    cell_t* slot = stack::top_slot;
    if (slot + 5 >= stack::end || stack::ctop >= stack::cend) [[unlikely]]
        return false;
    const cell_t* v = plan_expected(n);
    if (v == nullptr) [[unlikely]]
        return false;
    check_native_stack();
    cell_t* args = slot + 1;
    bool truthy;
    if constexpr (chain) {
        // A number or a logic!, which the condition's check lets through.
        if (!plan_quiet_chain(x, c, code, args)) return false;
        truthy = logic::truthy(args);
        return conditional_taken<true>(x, n, code, end, infix, slot, v, c + plan::size_of(c),
                                       truthy, next);
    }
    // A local compared with a literal, the common condition, read with no
    // test of the sources.
    uint32_t sources = c->value.data1;
    // (Read before its kind is known: the raw aux.)
    const cell_t* left = x.frame + plan::lane_left(c)->aux;
    const cell_t* right = &plan::lane_right(c)->value;
    if (sources != (plan::INFIX_LANE | plan::INFIX_RIGHT_LITERAL)) {
        left = plan_lane_operand(x, plan::lane_left(c), sources >> 2);
        right = plan_lane_operand(x, plan::lane_right(c), sources);
    }
    if (type_of(left) != TYPE_integer || type_of(right) != TYPE_integer) [[unlikely]] {
        if (!condition_compared(x, c, code, left, right, args, &truthy)) return false;
    } else {
        if (plan_expected(plan::lane_op(c)) == nullptr) [[unlikely]]
            return false;
        *args = *left;
        if (!fast_integers(static_cast<fast_op>(c->value.data2), args, integer::get(left),
                           integer::get(right), &truthy)) [[unlikely]]
            return false;
    }
    return conditional_taken<false>(x, n, code, end, infix, slot, v, plan::lane_end(c), truthy,
                                    next);
}

// plan_conditional when its condition is a call answered with nothing run
// (quiet_condition_value): taken as conditional_quiet takes a lane's, into
// the cell the conditional's frame takes as its first argument, with
// neither frame marked. The room the conditional's frame and the call's
// take is seen first. The walk's next position; -1, having changed
// nothing anybody reads, where the call has to run.
[[gnu::noinline]] int32_t conditional_call(const plan_run& x, const pnode_t* n, const cell_t* code,
                                           int32_t end, bool infix) {
    const pnode_t* c = plan::condition_of(n);
    cell_t* slot = stack::top_slot;
    if (!quiet_nest_room() || !call_summary::first_any_q(plan::callee_summary(plan::wordref_of(n))))
        return -1;
    const cell_t* v = plan_expected(n);
    if (v == nullptr) [[unlikely]]
        return -1;
    cell_t* args = slot + 1;
    const cell_t* r = quiet_condition_value(x, c, code, args, 2);
    if (r == nullptr) return -1;
    // A seldom type has its typeset read (and an unset is an error).
    uint8_t t = type_of(r);
    if (t != TYPE_logic && (((NOT_PLAIN | SELDOM_TYPES) >> (t & 63)) & 1)) return -1;
    if (r != args) *args = *r;
    plan::count(plan::C_CALL_CONDITION);
    int32_t next;
    if (!conditional_taken<false>(x, n, code, end, infix, slot, v, c + plan::size_of(c),
                                  logic::truthy(args), &next))
        return -1;
    return next;
}

}  // namespace

bool plan_quiet_branch_set(const plan_run& x, const pnode_t* block) {
    const pnode_t* e = plan::statements_of(block);
    if (plan::set_value(e)->probe() || !plan_quiet_set(x, e, nullptr)) return false;
    plan::count(plan::C_QUIET_BRANCH);
    return true;
}

// call_conditional with a planned condition and branches. The builder made
// `if` two arguments and `either` three, the branches blocks that only the
// last may have a word after (the others have a block after them).
[[gnu::noinline]] int32_t conditional_called(const plan_run& x, const pnode_t* n,
                                             const cell_t* code, int32_t pos, int32_t end,
                                             bool infix) {
    cell_t* slot = plan_push_callee(n);
    if (slot == nullptr) [[unlikely]]
        return plan_fallback(n, code, pos, end, infix);
    call_summary_t summary = plan::callee_summary(plan::wordref_of(n));
    // The condition's node, the walk on it with the guards read.
    bool computed = false;
    pos = plan_computing(x, plan::condition_of(n), code, pos + 1, end, &computed);
    if (!computed) {
        if (exits::pending) [[unlikely]]
            return pos;
        if ((!call_summary::first_any_q(summary) || seldom_q(stack::top_slot - 1)) &&
            argument_refused(slot, 0))
            return pos;
    } else if (!call_summary::first_any_q(summary) && argument_refused(slot, 0)) {
        return pos;
    }
    // The branches as the plan has them, while the walk is on the first:
    // pushing them runs nothing, so the guards read once serve them all.
    // The last branch ends the conditional's nodes.
    bool either = plan::native_slot(n) == EITHER_INDEX;
    const pnode_t* last = n + n->aux - 1;
    const pnode_t* first = last - (either ? 1 : 0);
    cell_t* top = stack::top_slot;
    // A condition the lane computed ran nothing: the walk is where the
    // builder put the first branch, under the guards read before it.
    if ((!computed && (first->pos != pos || !plan_holds(x))) || top + 3 >= stack::end ||
        (last->probe() && op_probed(x, last, last, code, last->end))) [[unlikely]]
        return conditional_rest(x, n, slot, code, pos, end, infix);
    // With one branch the second write lands above the top, unused.
    branch_cells(x, first, last, code, top);
    stack::top_slot = top + (either ? 2 : 1);
    cell_t* args = slot + 1;
    int32_t k = native_branch(plan::native_slot(n), args);
    if (k < 0) {
        args->header = TYPE_none;
        return conditional_value(x, n, code, end, infix, slot, args, last);
    }
    const pnode_t* block = plan::block_of(x.head, first + k);
    const cell_t* branch_code = args + 1 + k;
    // A branch of one value: run_node's leaf, its push and the result's
    // copy made one, nothing run (the stack's room checked above).
    if (const cell_t* value = plan_leaf_value(x, block)) [[likely]] {
        return conditional_value(x, n, code, end, infix, slot, value, last);
    }
    cell_t* r = plan_branch(x, block, branch_code, code);
    if (r == nullptr) [[unlikely]]
        return n->end;
    return branch_value(x, n, code, end, infix, r);
}

// A planned conditional whose condition is a leaf (a literal or a word)
// holding a plain value, taken as conditional_quiet takes a lane's, by a
// routine that calls none and takes two values, so that it saves almost no
// registers: what needs a call is left to its caller (quiet_t), and so is a
// native stack past its limit or a probe of a word with no entry (the
// conditional's own path raises or reads there). It does not know whether
// the conditional is an operand, which needs no lookahead after it.
[[gnu::noinline]] int32_t conditional_leaf(const plan_run& x, const pnode_t* n) {
    const pnode_t* c = plan::condition_of(n);
    if (stack::top_slot + 5 >= stack::end || stack::ctop >= stack::cend ||
        plan_expected(n) == nullptr || native_stack_low()) [[unlikely]]
        return QUIET_NOT;
    const pnode_t* first = plan::leaf_condition_branches(n);
    // The last branch ends the conditional's nodes; `if` has one.
    const pnode_t* last = n + n->aux - 1;
    // The last branch's probe reads the word the lookahead reads.
    int32_t done = QUIET_END;
    if (plan::wordref_flags_of(n) & plan::OWN_WORD_AFTER) {
        // The check of the conditional's own word read the probe's.
    } else if (!last->probe()) {
        if (n->probe()) done = QUIET_LOOKAHEAD;
    } else {
        // op_probed, but for the look-up of a word with no entry.
        uint32_t small = plan::probe_slot(last);
        const cell_t* v;
        if (last->flags & plan::PROBE_LOCAL) v = x.frame + small;
        else if (small != 0) [[likely]] v = plan_global(x, x.head + small);
        else return QUIET_NOT;
        if (type_of(v) == TYPE_op) [[unlikely]]
            return QUIET_NOT;
    }
    // A seldom type has its typeset read (and an unset is an error); a
    // logic!, the common condition, needs no test of the masks.
    const cell_t* condition = plan_leaf(x, c);
    if (condition == nullptr) [[unlikely]]
        return QUIET_NOT;
    uint8_t t = type_of(condition);
    if (t != TYPE_logic && (((NOT_PLAIN | SELDOM_TYPES) >> (t & 63)) & 1)) [[unlikely]]
        return QUIET_NOT;
    int32_t k = native_branch_taken(plan::native_slot(n), logic::truthy(condition));
    cell_t* slot = stack::top_slot;
    if (quiet_value(x, first, k, slot, condition)) [[likely]]
        return done;
    slot[1] = *condition;
    return QUIET_BRANCH + k;
}

// What conditional_leaf left to do (quiet_t), but for QUIET_END. The walk
// stands at the conditional's position (a node runs only there).
[[gnu::noinline]] int32_t conditional_after(const plan_run& x, const pnode_t* n, const cell_t* code,
                                            int32_t end, bool infix, int32_t quiet) {
    if (quiet == QUIET_LOOKAHEAD) return plan_lookahead(x, n, code, n->end, end);
    if (quiet == QUIET_NOT) [[unlikely]]
        return conditional_called(x, n, code, n->pos, end, infix);
    // A branch that is not one plain value: the frame marked over the
    // condition and the branches as the conditional's own path leaves it,
    // then the branch run.
    int32_t k = quiet - QUIET_BRANCH;
    cell_t* slot = stack::top_slot;
    cell_t* args = slot + 1;
    bool either = plan::native_slot(n) == EITHER_INDEX;
    const pnode_t* first = plan::leaf_condition_branches(n);
    const pnode_t* last = first + (either ? 1 : 0);
    // The callee: the 16 bytes its word was found holding.
    *slot = n->value;
    plan_mark(plan::wordref_of(n), slot);
    branch_cells(x, first, last, code, args + 1);
    stack::top_slot = args + (either ? 3 : 2);
    cell_t* r = plan_branch(x, plan::block_of(x.head, first + k), args + 1 + k, code);
    if (r == nullptr) [[unlikely]]
        return n->end;
    return branch_value(x, n, code, end, infix, r);
}

// A conditional of a call's condition that may take the quiet way
// (quiet_condition_q), that way first.
[[gnu::noinline]] int32_t conditional_call_node(const plan_run& x, const pnode_t* n,
                                                const cell_t* code, int32_t pos, int32_t end,
                                                bool infix) {
    int32_t next = conditional_call(x, n, code, end, infix);
    if (next >= 0) return next;
    return conditional_called(x, n, code, pos, end, infix);
}

// A conditional of a lane's condition, the quiet way first.
[[gnu::noinline]] int32_t conditional_lane(const plan_run& x, const pnode_t* n, const cell_t* code,
                                           int32_t pos, int32_t end, bool infix) {
    int32_t next;
    if (conditional_quiet(x, n, code, end, infix, &next)) [[likely]]
        return next;
    return conditional_called(x, n, code, pos, end, infix);
}

// A conditional of a quiet chain's condition, the quiet way first.
[[gnu::noinline]] int32_t conditional_chain(const plan_run& x, const pnode_t* n, const cell_t* code,
                                            int32_t pos, int32_t end, bool infix) {
    int32_t next;
    if (conditional_quiet<true>(x, n, code, end, infix, &next)) [[likely]]
        return next;
    return conditional_called(x, n, code, pos, end, infix);
}

// plan_conditional out of line, for a function's body, which a recursive
// call runs inline: there the lane's conditional, the common body, is
// called straight and the other kinds through this.
[[gnu::noinline]] int32_t conditional_body(const plan_run& x, const pnode_t* n, const cell_t* code,
                                           int32_t pos, int32_t end) {
    return plan_conditional(x, n, code, pos, end, false);
}

}  // namespace zuv::interpreter
