// The runner's nodes for blocks, calls, natives, operators, parens,
// set-words and returns (runner.h says what each unit runs).

#include "interpreter/plans/runner.h"

#include <cstring>

#include "datatypes/date.h"
#include "datatypes/map.h"
#include "datatypes/pair.h"
#include "datatypes/quiet_to.h"
#include "datatypes/time.h"
#include "datatypes/tuple.h"
#include "interpreter/plans/pick_helpers.h"
#include "interpreter/plans/quiet_calls.h"

namespace zuv::interpreter {

cell_t library_position{TYPE_none, 0, 0, 0};

// The interpreter's own path for the expression at pos.
[[gnu::noinline]] int32_t plan_fallback(const pnode_t* n, const cell_t* code, int32_t pos,
                                        int32_t end, bool infix) {
    plan::count_fallback(n);
    int32_t live = end;
    const cell_t* c = live_cells(code, &live) + pos;
    return eval_operand(c, live, code, pos, end, infix);
}

// The interpreter's lookahead and operator loop, out of the planned code.
[[gnu::noinline, gnu::cold]] int32_t plan_lookahead_generic(const cell_t* code, int32_t pos,
                                                            int32_t end) {
    return lookahead(code, pos, end);
}
[[gnu::noinline, gnu::cold]] int32_t plan_infix_generic(const cell_t* code, int32_t pos,
                                                        int32_t end) {
    return infix_loop(code, pos, end, true);
}
// The rest of a block that left its plan: run_in_place's loop from pos, the
// value of the expression just run on top.
[[gnu::noinline]] cell_t* plan_block_generic(const cell_t* code, int32_t pos, int32_t end,
                                             cell_t* base) {
    bool track = !library_code::library_q(code->data2);
    for (;;) {
        int32_t live = alloc::buffer(code->data2)->used() >> 4;
        if (live < end) end = live;
        if (pos >= end) return base;
        stack::top_slot = base;
        if (track) {
            *position = *code;
            position->data1 = static_cast<uint32_t>(pos);
        }
        pos = eval_operand(cell_at(code, pos), end, code, pos, end, false);
        if (exits::pending) [[unlikely]]
            return nullptr;
    }
}

// Whether the cell at pos is a word holding an operator now: the probe of a
// word the builder left no entry for (its context's values on the stack),
// out of line to keep the probe sites small.
[[gnu::noinline]] bool op_at(const cell_t* code, int32_t pos) {
    const cell_t* v = peek_value(cell_at(code, pos));
    return v != nullptr && type_of(v) == TYPE_op;
}

namespace {

// The statement before statement n in its planned block; nullptr for the
// first.
const pnode_t* statement_before(const pnode_t* head, const pnode_t* n) {
    for (int32_t i = 1; i < head->aux; i++) {
        const pnode_t* b = head + i;
        if (b->kind() != plan::K_BLOCK) continue;
        const pnode_t* before = nullptr;
        for (const pnode_t* s = plan::statements_of(b); s->kind() != plan::K_END;
             s += plan::size_of(s)) {
            if (s == n) return before;
            before = s;
        }
    }
    return nullptr;
}

}  // namespace

// Statement n, at pos, whose first read answers the probe the statement
// before it left out (ANSWERS_PROBE), found the word there holding an
// operator: that statement's value is the operator's left operand, and the
// operator loop goes on as after the probe. Nothing ran since that
// statement's value was made: it is still at the top (the base), or, for a
// word of the function's own context, which the block's loop takes without
// a push, read again as it was. Position: the statement's, as the probe
// would have left it.
[[gnu::noinline, gnu::cold]] int32_t plan_answer(const plan_run& x, const pnode_t* n,
                                                 const cell_t* code, int32_t pos, int32_t end) {
    const pnode_t* before = statement_before(x.head, n);
    if (before == nullptr) [[unlikely]]
        return plan_fallback(n, code, pos, end, false);
    if (before->kind() == plan::K_LOCAL) stack::push(x.frame + plan::frame_slot(before));
    else stack::top_slot++;
    x.where->data1 = static_cast<uint32_t>(before->pos);
    return infix_loop(code, pos, end, true);
}

// A call's or a native's statement n whose guard failed: plan_answer's
// case when its read answers a probe (REF_ANSWERS_PROBE), else the
// interpreter's path.
[[gnu::noinline, gnu::cold]] int32_t plan_call_missed(const plan_run& x, const pnode_t* n,
                                                      const cell_t* code, int32_t pos, int32_t end,
                                                      bool infix) {
    if (!infix && (plan::wordref_flags_of(n) & plan::REF_ANSWERS_PROBE) && op_at(code, pos))
        return plan_answer(x, n, code, pos, end);
    return plan_fallback(n, code, pos, end, infix);
}

// The arguments after the first, whose node is a.
[[gnu::noinline]] int32_t plan_later_arguments(const plan_run& x, const pnode_t* a, cell_t* slot,
                                               int32_t count, call_summary_t summary,
                                               const cell_t* code, int32_t pos, int32_t end) {
    for (int32_t i = 1; i < count; i++) {
        a += plan::size_of(a);
        pos = plan_argument(x, a, slot, i, code, pos, end, false, false);
        if (exits::pending) [[unlikely]]
            return pos;
        if (check_needed(summary, stack::top_slot - 1) && argument_refused(slot, i)) [[unlikely]]
            return pos;
    }
    return pos;
}

namespace {

// A body's set-word of LITERAL_LEAD at n, pos, not taken: the position
// on it, and the rest of the block on the interpreter's path.
[[gnu::noinline, gnu::cold]] cell_t* plan_lead_left(const plan_run& x, const pnode_t* n,
                                                    const cell_t* code, int32_t pos, int32_t end,
                                                    cell_t* base) {
    *x.where = *code;
    x.where->data1 = static_cast<uint32_t>(pos);
    pos = plan_fallback(n, code, pos, end, false);
    if (exits::pending) [[unlikely]]
        return nullptr;
    return plan_block_generic(code, pos, end, base);
}

}  // namespace

// The rest of a branch block after its one node ended before the block's
// end (a stamp moved while it ran): as run_planned goes on from there.
[[gnu::noinline]] cell_t* plan_branch_rest(const pnode_t* block, const cell_t* code, int32_t pos,
                                           int32_t end, cell_t* base) {
    end = live_end(code, end);
    if (pos >= end) return base;
    plan::count_fallback(block);
    return plan_block_generic(code, pos, end, base);
}

[[gnu::noinline]] cell_t* plan_branch_held(const plan_run& x, const pnode_t* block,
                                           const cell_t* code) {
    return plan_nested_run(x, block, code, plan_nested_position(x));
}

// run_function and run_self where the position names a block other than
// the caller's code: held as a root while the body runs (nothing else may
// hold that block).
[[gnu::noinline]] const cell_t* run_plain_held(const cell_t* fn, const pnode_t* p,
                                               const cell_t* body) {
    return run_function_body<true, false>(fn, p, body,
                                          nested_position(stack::interpreted_mark != 0));
}
[[gnu::noinline]] const cell_t* run_self_held(const plan_run& x, cell_t* slot) {
    return run_self_body<false>(x, slot, plan_nested_position(x));
}

// A call of a function that is not the plan's own or not plain: the
// general run, out of plan_call's lines.
[[gnu::noinline]] const cell_t* run_other_function(const cell_t* slot) {
    return run_function(slot);
}

// A call marked LIBRARY_CALL: run_function for a plain callee whose body
// is library code.
[[gnu::noinline]] const cell_t* run_library_function(const cell_t* slot) {
    return run_function<true, true>(slot);
}

// plan_call, apart for a recursive call (self) and any other: neither
// keeps the other's values in its registers.
template <bool self>
[[gnu::noinline]] int32_t plan_call_of(const plan_run& x, const pnode_t* n, const cell_t* code,
                                       int32_t pos, int32_t end, bool infix) {
    stack::tops_t caller = stack::tops();
    cell_t* slot = plan_push_callee(n);
    if (slot == nullptr) [[unlikely]]
        return plan_call_rebound(x, n, code, pos, end, infix);
    return plan_call_body<self>(x, n, code, pos, end, infix, caller, slot);
}

template int32_t plan_call_of<true>(const plan_run& x, const pnode_t* n, const cell_t* code,
                                    int32_t pos, int32_t end, bool infix);
template int32_t plan_call_of<false>(const plan_run& x, const pnode_t* n, const cell_t* code,
                                     int32_t pos, int32_t end, bool infix);

namespace {

// Whether a pick of the series v is the series action's look at one unit of
// text (a character) or binary (a byte): what its type's pick does unchanged.
[[gnu::always_inline]] inline bool unit_pick_q(const cell_t* v) {
    uint8_t t = type_of(v);
    return (string::any_string_q(t) || t == TYPE_binary) &&
           type_action_table[(t << 8) + ACT_pick - 1] ==
               reinterpret_cast<action_entry_t>(&series::pick);
}

// Whether the pick of a date, time, pair or tuple v is its type's own:
// picked by an integer, the field or byte it gives is the one the path of
// that integer reads (scalar_part), which answers false where the pick
// raises.
[[gnu::always_inline]] inline bool part_pick_q(const cell_t* v) {
    uint8_t t = type_of(v);
    action_entry_t own;
    if (t == TYPE_date) own = reinterpret_cast<action_entry_t>(&date::pick);
    else if (t == TYPE_time) own = reinterpret_cast<action_entry_t>(&time::pick);
    else if (t == TYPE_pair) own = reinterpret_cast<action_entry_t>(&pair::pick);
    else if (t == TYPE_tuple) own = reinterpret_cast<action_entry_t>(&tuple::pick);
    else return false;
    return type_action_table[(t << 8) + ACT_pick - 1] == own;
}

// The end of a frameless pick of text or binary (unit_pick_q): the
// character or byte at index written to out as the action's element_at
// makes it; false, nothing done, for an index outside (the action's none).
// Of a date, time, pair or tuple (part_pick_q): the field or byte the path
// of that index reads; false, nothing done, where the pick raises.
// Out of line: a block's pick saves no registers for it.
[[gnu::noinline]] bool picked_unit(const cell_t* v, int32_t index, cell_t* out) {
    if (!string::any_string_q(type_of(v)) && type_of(v) != TYPE_binary) {
        cell_t selector{};
        integer::make_at(&selector, index);
        if (!scalar_part(v, &selector, out)) return false;
        plan::count(plan::C_RUN);
        plan::count(plan::C_PART_PICK);
        return true;
    }
    int64_t at = static_cast<int64_t>(series::head_index(v)) + index + (index < 0 ? 0 : -1);
    series_buffer_t* s = alloc::buffer(v->data2);
    uint32_t unit = s->unit();
    if (index == 0 || at < 0 || at >= (s->used() >> series::shift_of(unit))) return false;
    const uint8_t* p = s->head_ptr() + static_cast<size_t>(at) * unit;
    plan::count(plan::C_RUN);
    plan::count(plan::C_TEXT_PICK);
    *out = type_of(v) == TYPE_binary ? cell_t{TYPE_integer, 0, *p, 0}
                                     : cell_t{TYPE_char_, 0, string::get_char(p, unit), 0};
    return true;
}

// The cell the helper fn's body picks from the block arg (helper_picked):
// nullptr where fn's typeset refuses a block or the pick falls outside.
[[gnu::always_inline]] inline const cell_t* helper_block_picked(const cell_t* fn,
                                                                const cell_t* arg) {
    const cell_t* more = alloc::buffer(fn->data3)->head_cell();
    if (type_of(more + 1) != TYPE_block ||
        !typeset::has_q(alloc::buffer(more[1].data2)->head_cell(), TYPE_block))
        return nullptr;
    int32_t index = picked_index(fn, arg);
    if (index == 0) return nullptr;
    const cell_t* r = actions::pick_inline(arg, index);
    if (r == &none_value) return nullptr;
    plan::count(plan::C_RUN);
    plan::count(plan::C_HELPER_PICK);
    return r;
}

// The value of a LEAF_PICK call (helper_picked) whose leaf argument a holds
// arg, neither a block nor what fn's typeset refuses, written to out: the
// character or byte of text or binary, as the frameless pick of text pushes
// it, the field or byte of a date, time, pair or tuple a constant index
// reaches. Out of line: a block's call saves no registers for it.
[[gnu::noinline]] bool helper_unit_picked(const cell_t* fn, const cell_t* arg, cell_t* out) {
    const cell_t* more = alloc::buffer(fn->data3)->head_cell();
    bool unit = unit_pick_q(arg);
    if ((!unit && !part_pick_q(arg)) || type_of(more + 1) != TYPE_block ||
        !typeset::has_q(alloc::buffer(more[1].data2)->head_cell(), type_of(arg)))
        return false;
    int32_t index = unit ? picked_index(fn, arg) : picked_constant(fn);
    if (index == 0 || !picked_unit(arg, index, out)) return false;
    plan::count(plan::C_HELPER_PICK);
    return true;
}

// The value of a LEAF_PICK call of empty? (helpers::quiet_empty), written
// to out as a logic, arg checked against its typeset as the call checks it.
// False, nothing done, where the call's way answers. Out of line: a pick's
// call saves no registers for it.
[[gnu::noinline]] bool helper_emptied(const cell_t* fn, const cell_t* arg, cell_t* out) {
    const cell_t* more = alloc::buffer(fn->data3)->head_cell();
    bool empty;
    if (type_of(more + 1) != TYPE_block ||
        !typeset::has_q(alloc::buffer(more[1].data2)->head_cell(), type_of(arg)) ||
        empty_way.quiet == nullptr || !empty_way.quiet(fn, arg, &empty))
        return false;
    logic::make_at(out, empty);
    // No run counted: empty?'s compiled entry runs no plan of its body,
    // where the pick helpers' bodies are counted as the runs they stand for.
    plan::count(plan::C_HELPER_PICK);
    return true;
}

// What the helper fn gives for arg: the cell its body's pick reaches (a
// unit or field written to out), or empty?'s logic (written to out);
// nullptr where neither answers.
[[gnu::always_inline]] inline const cell_t* helper_value(const cell_t* fn, const cell_t* arg,
                                                         cell_t* out) {
    if (type_of(arg) == TYPE_block) {
        if (const cell_t* r = helper_block_picked(fn, arg)) [[likely]]
            return r;
    } else if (helper_unit_picked(fn, arg, out)) {
        return out;
    }
    return helper_emptied(fn, arg, out) ? out : nullptr;
}

[[gnu::always_inline]] inline const cell_t* helper_picked(const plan_run& x, const pnode_t* n,
                                                          const cell_t* fn, cell_t* out,
                                                          const cell_t* code, int32_t depth);

// helper_picked for a call whose argument a is a nest of calls read with
// nothing run (quiet_nested), where the room their frames take is there:
// the helper's pick of the block the nest gives, or of the text or binary
// (`first first legs`: its character, written to out). Out of line: the
// call of a leaf saves no registers for it.
[[gnu::noinline]] const cell_t* helper_nested(const plan_run& x, const pnode_t* a, const cell_t* fn,
                                              cell_t* out, const cell_t* code, int32_t depth) {
    cell_t inner;
    const cell_t* arg = quiet_nest_room() ? quiet_nested(x, a, code, &inner, depth - 1) : nullptr;
    if (arg == nullptr) return nullptr;
    return helper_value(fn, arg, out);
}

// What the call n of fn, marked LEAF_PICK, of a library function whose body
// picks from its argument (pick_helpers.h), gives for a block, text or
// binary by a leaf with no operator after the leaf: the cell the body's
// pick would reach (text's character or binary's byte written to out).
// Nothing the call would run can be seen: library code leaves the position
// alone, the pick of such a series by an integer (and the length it may
// read) calls nothing and raises nothing, and the argument is checked
// against the callee's typeset as the call checks it. nullptr, nothing
// done, for anything else and for a pick outside the series (the call's
// way answers it). The caller saw fn held and the room the call takes.
[[gnu::always_inline]] inline const cell_t* helper_picked(const plan_run& x, const pnode_t* n,
                                                          const cell_t* fn, cell_t* out,
                                                          const cell_t* code, int32_t depth) {
    const pnode_t* a = plan::arguments_of(n);
    uint8_t kind = a->kind();
    const cell_t* arg = nullptr;
    if (kind == plan::K_LOCAL) arg = x.frame + plan::frame_slot(a);
    else if (kind == plan::K_LIT) arg = &a->value;
    else if (kind == plan::K_WORD) arg = plan_word_peek(x, a);
    else [[unlikely]]
        // A nest (`first first b`), its probe read with it.
        return helper_nested(x, a, fn, out, code, depth);
    if (arg == nullptr) return nullptr;
    if (a->probe() && !no_op_probed(x, a, a)) return nullptr;
    return helper_value(fn, arg, out);
}

// A call marked LEAF_PICK (helper_picked), its value pushed where the callee
// would have been, with no frame. False, nothing done, where helper_picked
// finds nothing and where a stack would be short of the room the call takes
// (the call's way raises there).
[[gnu::always_inline]] inline bool plan_call_pick(const plan_run& x, const pnode_t* n) {
    const cell_t* fn = plan_expected(n);
    if (fn == nullptr) [[unlikely]]
        return false;
    check_native_stack();
    // The callee's frame with its argument, then pick's with its two.
    if (stack::top_slot + 8 >= stack::end || stack::ctop + 2 >= stack::cend ||
        caller_tracing_request >= 0) [[unlikely]]
        return false;
    const cell_t* r = helper_picked(x, n, fn, stack::top_slot, nullptr, plan::QUIET_NEST);
    if (r == nullptr) return false;
    *stack::top_slot++ = *r;
    return true;
}

// Whether nothing but a leaf's or call's probe stands between node n's
// value and what follows it: no operator after it. Where code is nullptr (a
// chain's operand, whose run has no block at hand), a probe that would have
// to read the code counts as an operator: the framed way then answers.
[[gnu::always_inline]] inline bool no_op_after(const plan_run& x, const pnode_t* n,
                                               const cell_t* code) {
    if (!n->probe()) return true;
    if (code != nullptr) return !op_after(x, n, code, n->end);
    return no_op_probed(x, n, plan::probe_holder(n));
}

// A call of pick of two arguments (pick_call_q), each a leaf or a nest
// (quiet_nested) and the index a chain of numbers as well: the cell the
// pick reaches, a unit of text or binary and a part of a date, time, pair
// or tuple written to out, as the frameless pick reads them. The block's
// nest is read into a cell of its own, so that out takes the index.
const cell_t* quiet_pick_nest(const plan_run& x, const pnode_t* v, const cell_t* code, cell_t* out,
                              int32_t depth) {
    if (plan::argument_count(v) != 2 || plan_expected(v) == nullptr) return nullptr;
    const pnode_t* a = plan::arguments_of(v);
    cell_t inner;
    const cell_t* block = leaf_argument(x, a);
    if (block == nullptr && !leaf_kind_q(a->kind()))
        block = quiet_nested(x, a, code, &inner, depth - 1);
    if (block == nullptr) return nullptr;
    uint8_t t = type_of(block);
    if (t != TYPE_block && !unit_pick_q(block) && !part_pick_q(block)) return nullptr;
    a += plan::size_of(a);
    const cell_t* index = leaf_argument(x, a);
    if (index == nullptr) {
        if (a->flags & plan::QUIET_CHAIN) {
            if (quiet_chain_value(x, a, out) && no_op_after(x, a, code)) index = out;
        } else if (a->kind() == plan::K_NATIVE && pick_call_q(a) && quiet_pick_leaf_shape_q(a) &&
                   leaf_kind_q(plan::arguments_of(a)[1].kind())) {
            // A pick of two leaves, the commonest nest (`pick g pick p i`),
            // read in line.
            if (plan_expected(a) != nullptr) index = picked_leaves(x, a);
            if (index == &none_value || (index != nullptr && !no_op_after(x, a, code)))
                index = nullptr;
        } else if (!leaf_kind_q(a->kind())) {
            index = quiet_nested(x, a, code, out, depth - 1);
        }
    }
    if (index == nullptr || type_of(index) != TYPE_integer) return nullptr;
    int32_t k = integer::get(index);
    if (t != TYPE_block) return picked_unit(block, k, out) ? out : nullptr;
    const cell_t* r = actions::pick_inline(block, k);
    return r == &none_value || type_of(r) == TYPE_unset ? nullptr : r;
}

}  // namespace

const cell_t* quiet_nested(const plan_run& x, const pnode_t* a, const cell_t* code, cell_t* out,
                           int32_t depth) {
    if (depth <= 0) return nullptr;
    const cell_t* r;
    if (a->kind() == plan::K_CALL) {
        const cell_t* fn;
        if (!(plan::wordref_flags_of(a) & plan::LEAF_PICK) || (fn = plan_expected(a)) == nullptr)
            return nullptr;
        r = helper_picked(x, a, fn, out, code, depth);
    } else if (a->kind() == plan::K_NATIVE && pick_call_q(a)) {
        r = quiet_pick_nest(x, a, code, out, depth);
    } else {
        return nullptr;
    }
    if (r == nullptr || !no_op_after(x, a, code)) return nullptr;
    return r;
}

// The set-word n of a call marked LEAF_PICK, with no operator after the
// call: nothing runs between the set-word's frame and its unwinding but the
// frameless call, so the value plan_call_pick pushes is stored with no
// frame, once the room the set-word's frame and the call's take is seen
// (a short stack raises where the framed way would). False, nothing
// changed, for anything else: an unset cell is the set-word's error.
bool plan_quiet_set_helper(const plan_run& x, const pnode_t* n) {
    const pnode_t* v = plan::set_value(n);
    if (v->probe() || stack::top_slot + 10 >= stack::end || stack::ctop + 3 >= stack::cend)
        [[unlikely]]
        return false;
    cell_t* slot = plan_set_slot(x, n);
    if (slot == nullptr || !plan_call_pick(x, v)) return false;
    cell_t* top = stack::top_slot - 1;
    if (type_of(top) == TYPE_unset) [[unlikely]] {
        stack::top_slot = top;
        return false;
    }
    *slot = *top;
    return true;
}

namespace {

// A call marked LEAF_BODY or LEAF_PICK: its short way, else the call's.
[[gnu::noinline]] int32_t plan_call_leaf_body(const plan_run& x, const pnode_t* n,
                                              const cell_t* code, int32_t pos, int32_t end,
                                              bool infix) {
    if ((plan::wordref_flags_of(n) & plan::LEAF_PICK) ? plan_call_pick(x, n) : plan_call_leaf(x, n))
        [[likely]]
        return n->end;
    return plan_call_of<false>(x, n, code, pos, end, infix);
}

}  // namespace

// plan_call for a call that is not recursive: a test and a jump, out of the
// lines of the callers plan_call is inline in (there the test made the
// recursive call's path spill more).
[[gnu::noinline]] int32_t plan_call_other(const plan_run& x, const pnode_t* n, const cell_t* code,
                                          int32_t pos, int32_t end, bool infix) {
    uint32_t flags = plan::wordref_flags_of(n);
    if (flags & (plan::LEAF_BODY | plan::LEAF_PICK | plan::HELD_CALL)) {
        if (flags & plan::HELD_CALL) return plan_held_call(x, n, code, pos, end, infix);
        return plan_call_leaf_body(x, n, code, pos, end, infix);
    }
    return plan_call_of<false>(x, n, code, pos, end, infix);
}

namespace {

// A native of two arguments that stands for a fast operation (FAST_NATIVE),
// its callee pushed at slot: its arguments' nodes run in line (a call
// dispatched straight), each checked as the interpreter's fetch does, then
// two integers computed in place as run_plain_entry computes them.
[[gnu::always_inline]] inline int32_t plan_native_fast(const plan_run& x, const pnode_t* n,
                                                       cell_t* slot, const cell_t* code,
                                                       int32_t pos, int32_t end) {
    // Every such operation's arguments take integer!: an integer needs no
    // typeset read.
    // True when the argument is refused, its error pending.
    auto refused = [n, slot](int32_t i) {
        const cell_t* v = stack::top_slot - 1;
        return type_of(v) != TYPE_integer &&
               check_needed(plan::callee_summary(plan::wordref_of(n)), v) &&
               argument_refused(slot, i);
    };
    // The first argument's node, the walk on it with the guards read.
    const pnode_t* a = plan::arguments_of(n);
    pos = a->kind() == plan::K_CALL ? plan_call(x, a, code, pos, end, false)
                                    : run_node(x, a, code, pos, end, false);
    if (exits::pending || refused(0)) [[unlikely]]
        return pos;
    a += plan::size_of(a);
    if (a->pos != pos || !plan_holds(x)) [[unlikely]]
        pos = fetch_normal(slot, 1, code, pos, end, false);
    else if (a->kind() == plan::K_CALL) pos = plan_call(x, a, code, pos, end, false);
    else pos = run_node(x, a, code, pos, end, false);
    if (exits::pending || refused(1)) [[unlikely]]
        return pos;
    if (tracing) [[unlikely]]
        fire_resumed_call(slot, code, pos);
    cell_t* left = stack::arguments;
    const cell_t* right = left + 1;
    if (type_of(left) == TYPE_integer && type_of(right) == TYPE_integer &&
        fast_integers(fast_op_of(type_of(slot), slot->data1), left, integer::get(left),
                      integer::get(right))) [[likely]]
        stack::top_slot = left + 1;
    else run_simple_entry(type_of(slot), slot, 2);
    return pos;
}

}  // namespace

namespace {

// Whether the native node n's call may be made with no frame: its word
// still holds the action, no tracer can see the call, and both stacks have
// the room the call would take (so that it raises where it would).
[[gnu::always_inline]] inline bool frameless_q(const pnode_t* n) {
    return short_ways && caller_tracing_request < 0 && plan_expected(n) != nullptr &&
           stack::top_slot + 8 < stack::end && stack::ctop + 2 < stack::cend;
}

// The block leaf a frameless pick or poke (the native node n) takes, under
// frameless_q; nullptr where the call is the action's: a poke's block that
// tells its owner or the stamp of its changes (owned or planned) included.
// A pick takes text and binary as well (unit_pick_q).
[[gnu::always_inline]] inline const cell_t* frameless_block(const plan_run& x, const pnode_t* n,
                                                            bool poked) {
    if (!frameless_q(n)) [[unlikely]]
        return nullptr;
    const cell_t* block = leaf_argument(x, plan::arguments_of(n));
    if (block == nullptr) return nullptr;
    if (type_of(block) != TYPE_block)
        return !poked && (unit_pick_q(block) || part_pick_q(block)) ? block : nullptr;
    if (poked && series::owned_q(block)) return nullptr;
    return block;
}

// The value of a frameless pick: the cell at index of the block (or the
// unit of text or binary) written to out; false, nothing done, for an index
// outside (the action answers it).
[[gnu::always_inline]] inline bool picked(const cell_t* block, const cell_t* index, cell_t* out) {
    if (type_of(block) != TYPE_block) [[unlikely]]
        return picked_unit(block, integer::get(index), out);
    const cell_t* r = actions::pick_inline(block, integer::get(index));
    if (r == &none_value) return false;
    plan::count(plan::C_RUN);
    *out = *r;
    return true;
}

// The end of a frameless pick: its value (picked) pushed where the callee
// would have been.
[[gnu::always_inline]] inline bool push_picked(const cell_t* block, const cell_t* index) {
    if (!picked(block, index, stack::top_slot)) return false;
    stack::top_slot++;
    return true;
}

// The end of a frameless poke: value stored at index k of the block and
// pushed where the callee would have been; false, nothing done, for an
// index outside (the action's error).
[[gnu::always_inline]] inline bool push_poked(const cell_t* block, int32_t k, const cell_t* value) {
    int64_t at = int64_t{block->data1} + k + (k < 0 ? 0 : -1);
    series_buffer_t* b = alloc::buffer(block->data2);
    if (k == 0 || at < 0 || at >= (b->used() >> 4)) return false;
    cell_t stored = *value;
    b->head_cell()[at] = stored;
    plan::count(plan::C_RUN);
    *stack::top_slot++ = stored;
    return true;
}

// A chain of numbers (QUIET_CHAIN) given as an argument of a frameless
// pick or poke, computed into out with nothing run; nullptr where it would
// have to run something.
[[gnu::always_inline]] inline const cell_t* chain_argument(const plan_run& x, const pnode_t* a,
                                                           const cell_t* code, cell_t* out) {
    if (!(a->flags & plan::QUIET_CHAIN) || !plan_quiet_chain(x, a, code, out)) return nullptr;
    return out;
}

// Whether the argument node a of a frameless pick or poke, not a leaf, may
// be read with nothing run (quiet_argument): a chain of numbers, a path or
// a pick of a block leaf (`pick g pick p i`, a permutation's entry).
[[gnu::always_inline]] inline bool quiet_shape_q(const pnode_t* a) {
    if (a->flags & plan::QUIET_CHAIN) [[likely]]
        return true;
    return a->kind() == plan::K_PATH || leaf_pick_q(a);
}

// A path argument (K_PATH) read in place to a plain value, with no
// operator after it; nullptr where the path would have to run (a native
// stack to check included: the path's own run checks it).
[[gnu::always_inline]] inline const cell_t* path_argument(const plan_run& x, const pnode_t* a,
                                                          const cell_t* code, cell_t* out) {
    if (native_stack_low()) [[unlikely]]
        return nullptr;
    const cell_t* v = read_path_value(&a->value, out);
    if (v == nullptr || !plain_value_q(type_of(v)) || (a->probe() && op_after(x, a, code, a->end)))
        return nullptr;
    return v;
}

// path_argument out of line, for the frameless pick and poke, whose chains
// of numbers save no registers for it.
[[gnu::noinline]] const cell_t* path_argument_apart(const plan_run& x, const pnode_t* a,
                                                    const cell_t* code, cell_t* out) {
    return path_argument(x, a, code, out);
}

// An argument of a frameless pick or poke read with nothing run: a leaf, a
// path read in place, a nested pick, or a chain of numbers (`i + 1`)
// computed into out, *end then moved to where the chain or the pick ends;
// nullptr for anything else.
[[gnu::always_inline]] inline const cell_t*
quiet_argument(const plan_run& x, const pnode_t* a, const cell_t* code, cell_t* out, int32_t* end) {
    const cell_t* v = leaf_argument(x, a);
    if (v != nullptr) [[likely]]
        return v;
    // A chain first: the commoner, which the path's test should not cost.
    if (a->flags & plan::QUIET_CHAIN) {
        *end += a->end - a->pos - 1;
        return chain_argument(x, a, code, out);
    }
    if (leaf_pick_q(a)) {
        *end += a->end - a->pos - 1;
        return quiet_picked(x, a, code, out);
    }
    return a->kind() == plan::K_PATH ? path_argument_apart(x, a, code, out) : nullptr;
}

// The rest of a frameless pick (plan_pick_leaves) whose index, the node a
// after the block leaf, is not a leaf: a chain of numbers computed, a path
// or a nested pick read with nothing run (`pick b i + 1`, `pick b p/:i`,
// `pick b pick p i`). The position
// after the call, 0 and nothing done where the chain or path would have to
// run something or gives no integer inside the block. Out of line: the
// leaves' run saves no registers for it.
[[gnu::noinline]] int32_t plan_pick_chain(const plan_run& x, const pnode_t* a, const cell_t* block,
                                          const cell_t* code) {
    // Not a leaf: the caller read it.
    const cell_t* index =
        (a->flags & plan::QUIET_CHAIN) ? chain_argument(x, a, code, stack::top_slot)
        : a->kind() == plan::K_PATH    ? path_argument_apart(x, a, code, stack::top_slot)
                                       : quiet_picked(x, a, code, stack::top_slot);
    if (index == nullptr || type_of(index) != TYPE_integer) return 0;
    return push_picked(block, index) ? a->end : 0;
}

// A frameless pick (plan_pick_leaves) whose block is no leaf but a nest of
// calls read with nothing run (`pick pick grid r c`: quiet_picked), its
// value pushed where the callee would have been; the position after the
// call, 0 and nothing done where anything would have to run. Out of line:
// the leaves' run saves no registers for it.
[[gnu::noinline]] int32_t plan_pick_nest(const plan_run& x, const pnode_t* n, const cell_t* code) {
    if (!quiet_nest_q(n, plan::QUIET_NEST)) return 0;
    const cell_t* r = quiet_picked(x, n, code, stack::top_slot);
    if (r == nullptr) return 0;
    *stack::top_slot++ = *r;
    plan::count(plan::C_RUN);
    return n->end;
}

// The rest of a frameless poke (plan_poke_leaves) on the block leaf given,
// from its index's node a, where the index or the value is not a leaf: each
// a leaf, a chain of numbers computed or a path read with nothing run
// (quiet_argument). As plan_pick_chain.
[[gnu::noinline]] int32_t plan_poke_chain(const plan_run& x, const pnode_t* a, const cell_t* block,
                                          const cell_t* code) {
    cell_t* top = stack::top_slot;
    int32_t end = a->pos + 2;
    const cell_t* index = quiet_argument(x, a, code, top, &end);
    if (index == nullptr || type_of(index) != TYPE_integer) return 0;
    int32_t k = integer::get(index);
    const cell_t* value = quiet_argument(x, a + plan::size_of(a), code, top + 1, &end);
    if (value == nullptr) return 0;
    return push_poked(block, k, value) ? end : 0;
}

// A call of pick on two arguments, a block leaf and an integer inside it (a
// leaf, or a chain of numbers: plan_pick_chain), while the word still holds
// the action and no tracer can see the call (frameless_block): the cell the
// action would reach, pushed where the callee would have been, with no
// frame. Nothing the call runs could be seen: the arguments pass its checks,
// and the pick calls nothing, raises nothing and allocates nothing before
// its cell is copied.
// The position after the call (at pos), 0 and nothing done for anything
// else (an index outside the block included: the action answers it) and
// where a stack would be short of the room the call takes, so that it
// raises where it would.
[[gnu::noinline]] int32_t plan_pick_leaves(const plan_run& x, const pnode_t* n, const cell_t* code,
                                           int32_t pos) {
    const cell_t* block = frameless_block(x, n, false);
    if (block == nullptr)
        return leaf_kind_q(plan::arguments_of(n)->kind()) ? 0 : plan_pick_nest(x, n, code);
    const pnode_t* a = plan::arguments_of(n);
    a += plan::size_of(a);
    const cell_t* index = leaf_argument(x, a);
    if (index == nullptr) [[unlikely]]
        return quiet_shape_q(a) ? plan_pick_chain(x, a, block, code) : 0;
    if (type_of(index) != TYPE_integer) return 0;
    return push_picked(block, index) ? pos + 3 : 0;
}

// A call of poke on three arguments, a block leaf, an integer inside it and
// any value (the index and the value leaves, or chains of numbers:
// plan_poke_chain), under plan_pick_leaves' conditions: the value stored in
// place and pushed where the callee would have been, with no frame; the
// position after the call, or 0. An index outside the block is the
// action's (its error).
[[gnu::noinline]] int32_t plan_poke_leaves(const plan_run& x, const pnode_t* n, const cell_t* code,
                                           int32_t pos) {
    const cell_t* block = frameless_block(x, n, true);
    if (block == nullptr) return 0;
    const pnode_t* a = plan::arguments_of(n);
    a += plan::size_of(a);
    const cell_t* index = leaf_argument(x, a);
    const cell_t* value = leaf_argument(x, a + plan::size_of(a));
    // Chains, paths or picks among them; any other call or a paren as an
    // argument is the action's, which plan_poke_chain answers with 0.
    if (index == nullptr || value == nullptr) [[unlikely]]
        return plan_poke_chain(x, a, block, code);
    if (type_of(index) != TYPE_integer) return 0;
    return push_poked(block, integer::get(index), value) ? pos + 4 : 0;
}

// The rest of a frameless to (plan_to_leaves) whose value, the node s, is a
// chain of numbers (`to integer! n / base`): computed with nothing run where
// the converted value will stand, then converted in place. The position
// after the call, 0 and nothing done where the chain would have to run
// something or the conversion is the action's (which computes it again: it
// ran nothing). Out of line: the leaves' run saves no registers for it.
[[gnu::noinline]] int32_t plan_to_chain(const plan_run& x, const pnode_t* n, const pnode_t* s,
                                        const cell_t* type, const cell_t* code) {
    // Before the chain: its parens take room above the top.
    if (!frameless_q(n)) return 0;
    const cell_t* spec = chain_argument(x, s, code, stack::top_slot);
    if (spec == nullptr) return 0;
    cell_t computed = *spec;
    if (!quiet_to::convert(type, &computed, stack::top_slot)) return 0;
    stack::top_slot++;
    plan::count(plan::C_QUIET_TO);
    return s->end;
}

// A call of to on two leaves, a datatype! and a number or character it
// converts quietly (quiet_to::convert), while the word still holds the action
// and no tracer can see the call (frameless_q): the value the action would
// give, pushed where the callee would have been, with no frame. The value
// may be a chain of numbers as well (plan_to_chain). The position after the
// call, 0 and nothing done for anything else.
[[gnu::noinline]] int32_t plan_to_leaves(const plan_run& x, const pnode_t* n, const cell_t* code,
                                         int32_t pos) {
    // The datatype's word first, read alone: a conversion to any other type
    // is left at once, before the probes of the leaves.
    const pnode_t* a = plan::arguments_of(n);
    if (a->kind() != plan::K_WORD) return 0;
    const cell_t* type = plan_word(x, a);
    if (type == nullptr || !quiet_to::target_q(type)) return 0;
    if (leaf_argument(x, a) == nullptr) return 0;
    const pnode_t* s = a + plan::size_of(a);
    const cell_t* spec = leaf_argument(x, s);
    if (spec == nullptr) [[unlikely]]
        return (s->flags & plan::QUIET_CHAIN) ? plan_to_chain(x, n, s, type, code) : 0;
    if (!frameless_q(n) || !quiet_to::convert(type, spec, stack::top_slot)) return 0;
    stack::top_slot++;
    plan::count(plan::C_QUIET_TO);
    return pos + 3;
}

// Whether the native node n calls the action act with count arguments.
[[gnu::always_inline]] inline bool action_call_q(const pnode_t* n, int32_t act, int32_t count) {
    return type_of(&n->value) == TYPE_action && n->value.data1 + 1 == static_cast<uint32_t>(act) &&
           plan::argument_count(n) == count;
}

// call_native with planned arguments: any native node.
[[gnu::noinline]] int32_t plan_native_general(const plan_run& x, const pnode_t* n,
                                              const cell_t* code, int32_t pos, int32_t end,
                                              bool infix) {
    if (type_of(&n->value) == TYPE_action) {
        int32_t after = action_call_q(n, ACT_pick, 2)   ? plan_pick_leaves(x, n, code, pos)
                        : action_call_q(n, ACT_poke, 3) ? plan_poke_leaves(x, n, code, pos)
                        : action_call_q(n, ACT_to, 2)   ? plan_to_leaves(x, n, code, pos)
                                                        : 0;
        if (after != 0) {
            pos = after;
            if (infix) return pos;
            return plan_lookahead(x, n, code, pos, end);
        }
    }
    cell_t* slot = plan_push_callee(n);
    if (slot == nullptr) [[unlikely]]
        return plan_call_missed(x, n, code, pos, end, infix);
    if (plan::wordref_flags_of(n) & (plan::FAST_NATIVE | plan::QUOTED_ARGS)) {
        if (plan::wordref_flags_of(n) & plan::QUOTED_ARGS)
            return plan_native_quoted(x, n, slot, code, pos, end, infix);
        pos = plan_native_fast(x, n, slot, code, pos + 1, end);
        return plan_native_done(x, n, slot, code, pos, end, infix);
    }
    auto count = plan::argument_count(n);
    pos = plan_arguments(x, plan::arguments_of(n), slot, count,
                         plan::callee_summary(plan::wordref_of(n)), code, pos + 1, end);
    if (exits::pending) [[unlikely]]
        return pos;
    // A routine runs as eval_code runs one: its entry, no native's.
    uint8_t t = type_of(slot);
    if (tracing) [[unlikely]]
        fire_resumed_call(slot, code, pos);
    if (t == TYPE_routine) call_routine(slot);
    else run_simple_entry(t, slot, count);
    return plan_native_done(x, n, slot, code, pos, end, infix);
}

// A call of select or find (two arguments) or put (three) on a map, its
// arguments read above the top at args (plan_native_leaves), made with no
// frame where the map's quiet ways answer it (a word, text or integer key
// found, or its value stored over: nothing raised or called, nothing
// allocated but a found text key's copy, which goes to slot; the map and
// key are leaves' values, held where the leaves are), its result where the
// callee would have been. False, nothing done, for
// anything else (a tracer asking for its caller's frames included).
[[gnu::noinline]] bool plan_map_leaves(const cell_t* callee, int32_t count, const cell_t* args,
                                       cell_t* slot) {
    if (type_of(callee) != TYPE_action || caller_tracing_request >= 0) return false;
    uint32_t act = callee->data1 + 1;
    bool done;
    if (count == 2 && act == ACT_select) done = map::quiet_select(args, args + 1, slot);
    else if (count == 2 && act == ACT_find) done = map::quiet_find(args, args + 1, slot);
    else if (count == 3 && act == ACT_put && map::quiet_put(args, args + 1, args + 2)) {
        *slot = args[2];
        done = true;
    } else done = false;
    if (!done) return false;
    stack::top_slot = slot + 1;
    plan::count(plan::C_QUIET_MAP);
    return true;
}

// An argument of a READ_ARGUMENTS call that is not a leaf, read with
// nothing run: a path read in place to a plain value, two integers the
// operators' lane computes into out, or a pick of a leaf by a leaf or a
// quiet chain read into out as the frameless pick reads it
// (plan_pick_leaves). nullptr, out maybe
// written and nothing else done,
// where anything would have to run, the value is no plain one or an
// operator follows: the general way then runs the call.
[[gnu::noinline]] const cell_t* read_call_value(const plan_run& x, const pnode_t* a,
                                                const cell_t* code, cell_t* out) {
    const cell_t* v;
    uint8_t kind = a->kind();
    if (kind == plan::K_PATH) return path_argument(x, a, code, out);
    if (kind == plan::K_INFIX) {
        uint32_t lane = a->value.data1;
        const cell_t* left = plan_lane_operand(x, plan::lane_left(a), lane >> 2);
        const cell_t* right = plan_lane_operand(x, plan::lane_right(a), lane);
        *out = *left;  // the header the result keeps
        if (type_of(left) != TYPE_integer || type_of(right) != TYPE_integer ||
            plan_expected(plan::lane_op(a)) == nullptr ||
            !fast_integers(static_cast<fast_op>(a->value.data2), out, integer::get(left),
                           integer::get(right)))
            return nullptr;
        v = out;
    } else {
        // A nest of calls (`pick pick grid r c`, `first b`): each call's
        // value in place of its frame.
        if (!quiet_pick_leaf_shape_q(a)) [[unlikely]]
            return quiet_picked(x, a, code, out);
        // The probe first: the pick counts its run.
        const cell_t* block = frameless_block(x, a, false);
        if (block == nullptr || (a->probe() && op_after(x, a, code, a->end))) return nullptr;
        const pnode_t* i = plan::arguments_of(a) + 1;
        const cell_t* index = leaf_argument(x, i);
        if (index == nullptr) index = chain_argument(x, i, code, out);
        if (index == nullptr || type_of(index) != TYPE_integer || !picked(block, index, out))
            return nullptr;
        return out;
    }
    if (a->probe() && op_after(x, a, code, a->end)) return nullptr;
    return v;
}

// A native node marked LEAF_ARGUMENTS, at pos: its arguments read with
// nothing run and checked against the callee's types before anything is
// pushed, written above the top where they will stand, then the callee,
// its frame and the arguments made the stack's at once, and the entry run
// as run_entry runs it (the builder left out the callees run_simple_entry
// treats apart). Nothing the general way does between pushing the callee
// and running the entry can be seen when every argument is a leaf holding a
// plain value its entry takes: no tracer (the guard byte was read zero),
// no position moved, no allocation. A literal needs no check: the builder
// saw the callee take it, and the callee is the same cell. Anything else
// (the word holding another value, a stack short of the room the call
// takes, a word holding no plain value, an operator after a leaf, an
// argument refused, the general path asked for) goes to
// plan_native_general with nothing done, which raises what it raises.
// reads: a node marked READ_ARGUMENTS, whose arguments that are not leaves
// read_call_value reads, each where it will stand.
// quiet: the callee is one quiet_calls.h may answer for (quiet_callee_q),
// whose calls try that first; the others' way has no test of it.
template <bool reads, bool quiet = false>
[[gnu::noinline]] int32_t plan_native_leaves(const plan_run& x, const pnode_t* n,
                                             const cell_t* code, int32_t pos, int32_t end,
                                             bool infix) {
    const cell_t* v = plan_expected(n);
    int32_t count = plan::argument_count(n);
    cell_t* slot = stack::top_slot;
    if (v == nullptr || !leaf_call_room(slot, count)) [[unlikely]]
        return plan_native_general(x, n, code, pos, end, infix);
    check_native_stack();
    call_summary_t summary = plan::callee_summary(plan::wordref_of(n));
    // The callee's types: its cache, made once, is the cell's.
    const cell_t* types = alloc::buffer(alloc::buffer(v->data3)->head_cell()[1].data2)->head_cell();
    const pnode_t* a = plan::arguments_of(n);
    cell_t* args = slot + 1;
    for (int32_t i = 0; i < count; i++, a += reads ? plan::size_of(a) : 1) {
        const cell_t* value;
        if (!reads || leaf_kind_q(a->kind())) value = leaf_call_argument(x, a);
        else value = read_call_value(x, a, code, args + i);
        if (value == nullptr || (a->kind() != plan::K_LIT && check_needed(summary, value) &&
                                 !typeset::has_q(types + i, type_of(value)))) [[unlikely]]
            return plan_native_general(x, n, code, pos, end, infix);
        args[i] = *value;
    }
    constexpr plan::counter counted = reads ? plan::C_READ_NATIVE : plan::C_LEAF_NATIVE;
    if (type_of(args) == TYPE_map && plan_map_leaves(v, count, args, slot)) {
        // Still a leaf native call, made shorter.
        plan::count(counted);
        pos = reads ? n->end : pos + 1 + count;
        return infix ? pos : plan_lookahead(x, n, code, pos, end);
    }
    // A quiet callee's call on such arguments (quiet_calls.h), with no
    // frame (a tracer asking for its caller's frames sees the framed one).
    if (quiet && caller_tracing_request < 0 && quiet_call(v, count, args)) {
        *slot = *args;
        stack::top_slot = slot + 1;
        plan::count(counted);
        plan::count(plan::C_QUIET_CALL);
        pos = reads ? n->end : pos + 1 + count;
        return infix ? pos : plan_lookahead(x, n, code, pos, end);
    }
    // Past the last argument: the node's end where an argument took more
    // than its cell.
    return run_leaf_call(x, n, v, slot, count, counted, code, reads ? n->end : pos + 1 + count, end,
                         infix);
}

}  // namespace

// call_native with planned arguments: a test and a jump to either way,
// neither of which saves registers for the other.
[[gnu::noinline]] int32_t plan_native(const plan_run& x, const pnode_t* n, const cell_t* code,
                                      int32_t pos, int32_t end, bool infix) {
    uint32_t leaves = plan::wordref_flags_of(n) &
                      (plan::LEAF_ARGUMENTS | plan::QUOTED_ARGS | plan::READ_ARGUMENTS);
    if (leaves == plan::LEAF_ARGUMENTS) [[likely]] {
        // The callee the builder saw: another one met takes the general way.
        if (quiet_callee_q(&n->value))
            return plan_native_leaves<false, true>(x, n, code, pos, end, infix);
        return plan_native_leaves<false>(x, n, code, pos, end, infix);
    }
    // The general way's calls (pick, poke, calls of calls) pay no more
    // tests than before the reading way came.
    if (leaves == 0) return plan_native_general(x, n, code, pos, end, infix);
    if (leaves == plan::READ_ARGUMENTS) {
        // A quiet callee's argument read in place (`find cs pick t i`,
        // `length? first b`) leaves its call as quiet as a leaf's.
        if (quiet_callee_q(&n->value))
            return plan_native_leaves<true, true>(x, n, code, pos, end, infix);
        return plan_native_leaves<true>(x, n, code, pos, end, infix);
    }
    if (leaves == (plan::LEAF_ARGUMENTS | plan::QUOTED_ARGS)) {
        int32_t after = plan_quoted_leaves(x, n, code, pos, end, infix);
        if (after != 0) return after;
    }
    return plan_native_general(x, n, code, pos, end, infix);
}

namespace {

template <bool path = false>
[[gnu::always_inline]] inline int32_t plan_paren_call_of(const plan_run& x, const pnode_t* n,
                                                         const cell_t* code, int32_t pos,
                                                         int32_t end, bool infix);
template <bool paths = false>
[[gnu::always_inline]] inline int32_t plan_paren_inline(const plan_run& x, const pnode_t* n,
                                                        const cell_t* code, int32_t pos,
                                                        int32_t end, bool infix);
[[gnu::always_inline]] inline int32_t plan_paren_call(const plan_run& x, const pnode_t* n,
                                                      const cell_t* code, int32_t pos, int32_t end,
                                                      bool infix);

int32_t plan_paren_operand(const plan_run& x, const pnode_t* n, const cell_t* code, int32_t pos,
                           int32_t end);

// call_infix with a planned right operand, its callee and left operand
// pushed at slot (the top above them). f: the operation the operator
// stands for on the fast paths. Every such operation's arguments take
// integer!, so an integer operand needs no typeset read, and two integers
// are computed in place as run_simple_entry computes them.
[[gnu::always_inline]] inline int32_t plan_call_infix(const plan_run& x, const pnode_t* r,
                                                      cell_t* slot, const pnode_t* ref, fast_op f,
                                                      const cell_t* code, int32_t pos,
                                                      int32_t end) {
    // The header made by the builder (a plan runs for user code: the
    // interpreted mark is set).
    plan_mark(ref, slot);
    // The callee's call summary as far as the checks read it (the builder
    // kept its one bit they test), read where it is needed: computed ahead,
    // it lives across the right operand.
    auto checks = [ref] {
        return call_summary::simple(2, 0, (ref->flags & plan::OPERATOR_ANY_TYPES) != 0, false,
                                    false);
    };
    cell_t* left = slot + 1;
    bool integers = f != FAST_NONE && type_of(left) == TYPE_integer;
    if (!integers && check_needed(checks(), left)) {
        node_t cache = alloc::buffer(slot->data3)->head_cell()[1].data2;
        if (arg_refused(slot, 0, alloc::buffer(cache)->head_cell(), left)) return pos;
    }
    // The right operand's node starts right after the operator's, whose
    // position and guards its caller read: pushing the callee, its left
    // operand and the frame ran nothing.
    // A call or a paren, the right operands of most called operators, is
    // dispatched straight: run_node's kind chain tests the leaves first.
    if (r->kind() == plan::K_CALL) pos = plan_call(x, r, code, pos, end, true);
    else if (r->kind() == plan::K_PAREN && (r->flags & plan::PAREN_CALL))
        pos = plan_paren_call(x, r, code, pos, end, true);
    else if (r->kind() == plan::K_PAREN) pos = plan_paren_operand(x, r, code, pos, end);
    else if (r->kind() == plan::K_FIELDCALL) pos = plan_field_call(x, r, code, pos, end, true);
    else pos = plan_argument(x, r, slot, 1, code, pos, end, true, true);
    if (exits::pending) [[unlikely]]
        return pos;
    const cell_t* right = stack::top_slot - 1;
    if (tracing) [[unlikely]]
        fire_resumed_call(slot, code, pos);
    // An addition, the commonest, is tested before the operations' table.
    bool both = integers && type_of(right) == TYPE_integer;
    if (!both ||
        !((f == FAST_ADD ? fast_integers(FAST_ADD, left, integer::get(left), integer::get(right))
                         : fast_integers(f, left, integer::get(left), integer::get(right))) ||
          fast_compute<true>(f, left, right))) {
        if (check_needed(checks(), right) && argument_refused(slot, 1)) return pos;
        // Operands of other types (chars, floats, texts, a number and a
        // float...) the fast operation computes as the entry would, once
        // both are seen to be the entry's.
        if (both || f == FAST_NONE || general_path_only || !fast_compute<true>(f, left, right)) {
            run_simple_entry(type_of(slot), slot, 2);
            if (exits::pending) return pos;
        }
    }
    if (tracing) [[unlikely]]
        finish_resumed(slot, true, stack::arguments, code, pos);
    else finish_planned(slot);
    return pos;
}

// A paren as an operator's right operand: no lookahead after it.
[[gnu::noinline]] int32_t plan_paren_operand(const plan_run& x, const pnode_t* n,
                                             const cell_t* code, int32_t pos, int32_t end) {
    return plan_paren_inline(x, n, code, pos, end, true);
}

// A called operator's step (its K_OP at s) whose right operand is a paren
// of one leaf (r), when both operands are integers its fast operation
// computes: the result in the left operand's cell, the position as the
// paren's run gives it back. Nothing could see the operator's frame or the
// paren's cell: the room they take is checked instead, so a full stack
// raises where the operator's own path would. False, having changed
// nothing, otherwise.
[[gnu::always_inline]] inline bool plan_quiet_operator(const plan_run& x, const pnode_t* s,
                                                       const pnode_t* r) {
    auto f = static_cast<fast_op>(plan::operator_operation(plan::wordref_of(s)));
    cell_t* l = stack::top_slot - 1;
    const pnode_t* block = plan::block_of(x.head, r);
    if (f == FAST_NONE || type_of(l) != TYPE_integer || !(block->flags & plan::ONE_LEAF))
        return false;
    const cell_t* right = plan_leaf(x, plan::statements_of(block));
    // The callee's cell, the paren's and its value above the left operand.
    if (right == nullptr || type_of(right) != TYPE_integer || l + 4 >= stack::end ||
        stack::ctop >= stack::cend)
        return false;
    check_native_stack();
    if (!fast_integers(f, l, integer::get(l), integer::get(right))) return false;
    return true;
}

// A called operator's step (its K_OP at s) whose right operand r is the
// call of a pick helper (LEAF_PICK, tested by the caller, so that a call of
// any other function pays no call: `c = first s`, `n + last b`): the
// helper's value read with no frame (plan_call_pick) and the operator's fast
// operation computed on it, the result in the left operand's cell, with
// neither the operator's frame nor the helper's made. The room both frames
// take is checked first, so a full stack raises where the framed way would.
// The read ran nothing: where the operation declines the operands, its
// value is dropped and the framed way runs the step whole. False, having
// changed nothing, otherwise (tracing sees the framed way's calls).
[[gnu::noinline]] bool plan_helper_operand(const plan_run& x, const pnode_t* s, const pnode_t* r) {
    auto f = static_cast<fast_op>(plan::operator_operation(plan::wordref_of(s)));
    if (f == FAST_NONE || tracing || general_path_only) return false;
    // The operator's callee and frame below the helper's.
    cell_t* l = stack::top_slot - 1;
    if (stack::top_slot + 12 >= stack::end || stack::ctop + 3 >= stack::cend) return false;
    if (!plan_call_pick(x, r)) return false;
    const cell_t* right = l + 1;
    bool done = type_of(l) == TYPE_integer && type_of(right) == TYPE_integer
                    ? fast_integers(f, l, integer::get(l), integer::get(right))
                    : f != FAST_MODULO && fast_compute<true>(f, l, right);
    stack::top_slot = l + 1;
    if (done) plan::count(plan::C_HELPER_OPERAND);
    return done;
}

}  // namespace

// An operator chain: the left operand, then each step as the lookahead
// takes it (infix_loop); a step off the plan hands the rest of the chain to
// infix_loop.
[[gnu::noinline]] int32_t plan_infix(const plan_run& x, const pnode_t* n, const cell_t* code,
                                     int32_t pos, int32_t end) {
    if ((n->flags & plan::QUIET_CHAIN) && plan_quiet_chain(x, n, code, stack::top_slot)) {
        stack::top_slot++;
        return n->end;
    }
    const pnode_t* left = plan::infix_left(n);
    if (left->kind() == plan::K_LIT) check_native_stack();  // as eval_expression does
    // A paren on the left, as in (f a) + ..., runs here: one C++ frame less.
    if (left->kind() == plan::K_PAREN) pos = plan_paren_inline<true>(x, left, code, pos, end, true);
    else pos = run_node(x, left, code, pos, end, true);
    if (exits::pending) [[unlikely]]
        return pos;
    const pnode_t* s = left + plan::size_of(left);
    // A chain has one step at least; the next step's node is found only when
    // there is one.
    for (uint32_t k = plan::step_count(n);;) {
        if (s->pos != pos || !plan_holds(x)) [[unlikely]]
            return plan_infix_generic(code, pos, end);
        const cell_t* v = plan_expected(s);
        if (v == nullptr) [[unlikely]] {
            plan::count_fallback(s);
            return plan_infix_generic(code, pos, end);
        }
        const pnode_t* r = plan::op_right(s);
        if (plan::fast_operation(s) != FAST_NONE) {
            const cell_t* right = &r->value;
            cell_t part;  // a part of a date, pair... that the path reads
            if (r->kind() == plan::K_LOCAL) right = x.frame + plan::frame_slot(r);
            else if (r->kind() == plan::K_WORD) right = plan_word_peek(x, r);
            else if (r->kind() == plan::K_PATH) right = plan_path_operand(r, &part);
            cell_t* l = stack::top_slot - 1;
            auto f = static_cast<fast_op>(plan::fast_operation(s));
            bool integers = right != nullptr && type_of(l) == TYPE_integer &&
                            type_of(right) == TYPE_integer &&
                            fast_integers(f, l, integer::get(l), integer::get(right));
            if (!integers && (right == nullptr || !fast_compute<true>(f, l, right))) [[unlikely]] {
                plan::count_fallback(s);
                return plan_infix_generic(code, pos, end);
            }
            pos = s->end;
        } else if (r->kind() == plan::K_PAREN && plan_quiet_operator(x, s, r)) {
            pos = r->pos + 1;
        } else if (r->kind() == plan::K_CALL && (plan::wordref_flags_of(r) & plan::LEAF_PICK) &&
                   plan_helper_operand(x, s, r)) {
            pos = r->end;
        } else {
            // The callee under its left operand: the operator's native or
            // action, its header made by the builder. The builder saw its
            // call summary simple, of two arguments, which the same cell
            // keeps.
            cell_t* l = stack::push_slot() - 1;
            l[1] = l[0];
            l[0] = *v;
            l[0].header = static_cast<uint32_t>(s->end);
            pos =
                plan_call_infix(x, r, l, plan::wordref_of(s),
                                static_cast<fast_op>(plan::operator_operation(plan::wordref_of(s))),
                                code, pos + 1, end);
            if (exits::pending) return pos;
        }
        if (--k == 0) break;
        s = r + plan::size_of(r);
    }
    if (pos != n->end || !plan_holds(x)) [[unlikely]]
        return plan_infix_generic(code, pos, end);
    if (n->probe() && op_after(x, n, code, pos)) [[unlikely]]
        return plan_infix_generic(code, pos, end);
    return pos;
}

namespace {

// eval_paren with a planned paren. paths: a paren of a call through a path
// (PAREN_PATH_CALL) runs its call straight too.
template <bool paths>
[[gnu::always_inline]] inline int32_t plan_paren_inline(const plan_run& x, const pnode_t* n,
                                                        const cell_t* code, int32_t pos,
                                                        int32_t end, bool infix) {
    if (n->flags & plan::PAREN_CALL) return plan_paren_call(x, n, code, pos, end, infix);
    check_native_stack();
    const pnode_t* block = plan::block_of(x.head, n);
    cell_t* held = stack::top_slot;
    // A paren of one plain leaf: its value where the paren's cell would ride,
    // nothing run, once the room that run takes (the cell and the value) is
    // seen to be there.
    const cell_t* value = plan_leaf_value(x, block);
    if (value != nullptr && held + 2 < stack::end) {
        *held = *value;
    } else {
        // Tested where no leaf was found, so that a paren of a leaf or a
        // call does not pay for it.
        if (paths && (n->flags & plan::PAREN_PATH_CALL))
            return plan_paren_call_of<true>(x, n, code, pos, end, infix);
        held = stack::push(nested_code(x, n, code));
        cell_t* r = plan_branch(x, block, held, code);
        if (r == nullptr) [[unlikely]]
            return pos;
        *held = *r;
    }
    stack::top_slot = held + 1;
    return infix ? pos + 1 : plan_lookahead(x, n, code, pos + 1, end);
}

// A paren of one call (PAREN_CALL, PAREN_PATH_CALL: path):
// plan_paren_inline's run of it, the call's node run straight, with no walk
// through the kinds or the block's shape. held: the paren's cell, pushed.
template <bool path = false, class Kept>
[[gnu::always_inline]] inline int32_t
plan_paren_call_run(const plan_run& x, const pnode_t* n, const cell_t* code, int32_t pos,
                    int32_t end, bool infix, cell_t* held, const Kept& kept) {
    const pnode_t* block = plan::block_of(x.head, n);
    int32_t at = block->pos;
    *x.where = *held;
    x.where->data1 = static_cast<uint32_t>(at);
    cell_t* base = held + 1;
    const pnode_t* call = plan::statements_of(block);
    at = path ? plan_path_call(x, call, held, at, block->end, false)
              : plan_call(x, call, held, at, block->end, false);
    if (exits::pending) [[unlikely]]
        return pos;
    if (at < block->end) [[unlikely]] {
        base = plan_branch_rest(block, held, at, block->end, base);
        if (base == nullptr) return pos;
    }
    kept.restore();
    *held = *base;
    stack::top_slot = held + 1;
    return infix ? pos + 1 : plan_lookahead(x, n, code, pos + 1, end);
}
template <bool path = false>
[[gnu::noinline]] int32_t plan_paren_call_held(const plan_run& x, const pnode_t* n,
                                               const cell_t* code, int32_t pos, int32_t end,
                                               bool infix, cell_t* held) {
    return plan_paren_call_run<path>(x, n, code, pos, end, infix, held, plan_nested_position(x));
}
template <bool path>
[[gnu::always_inline]] inline int32_t plan_paren_call_of(const plan_run& x, const pnode_t* n,
                                                         const cell_t* code, int32_t pos,
                                                         int32_t end, bool infix) {
    check_native_stack();
    cell_t* held = stack::push(nested_code(x, n, code));
    plan_kept_position kept(x);
    if (kept.foreign(code)) [[unlikely]]
        return plan_paren_call_held<path>(x, n, code, pos, end, infix, held);
    return plan_paren_call_run<path>(x, n, code, pos, end, infix, held, kept);
}
[[gnu::always_inline]] inline int32_t plan_paren_call(const plan_run& x, const pnode_t* n,
                                                      const cell_t* code, int32_t pos, int32_t end,
                                                      bool infix) {
    return plan_paren_call_of<false>(x, n, code, pos, end, infix);
}

}  // namespace

[[gnu::noinline]] int32_t plan_paren(const plan_run& x, const pnode_t* n, const cell_t* code,
                                     int32_t pos, int32_t end, bool infix) {
    return plan_paren_inline(x, n, code, pos, end, infix);
}

// A function's body of LITERAL_LEAD (the guards read): its set-words of
// literals stored as the block loop stores a run of them (nothing pushed,
// nothing run, so the position is stored once, at the last expression),
// then that expression run as a block of one expression runs it. A
// set-word the quiet store does not take (no room, an operator after its
// value) sends the rest of the block to the interpreter's path.
[[gnu::noinline]] cell_t* plan_lead_body(const plan_run& x, const pnode_t* block,
                                         const cell_t* code) {
    if (plan::verify) [[unlikely]]
        plan::verify_block(x.head, block, code);
    const pnode_t* n = plan::statements_of(block);
    int32_t pos = block->pos;
    int32_t end = block->end;
    cell_t* base = stack::top_slot;
    if (native_stack_low()) [[unlikely]] {
        // The position the block loop holds when it checks.
        *x.where = *code;
        x.where->data1 = static_cast<uint32_t>(pos);
        native_stack_exceeded();
    }
    // plan_set_literal's tests, the room once: nothing is pushed before
    // the last expression.
    if (stack::top_slot + 2 >= stack::end || stack::ctop >= stack::cend) [[unlikely]]
        return plan_lead_left(x, n, code, pos, end, base);
    do {
        const pnode_t* v = plan::set_value(n);
        if (v->probe() && op_probed(x, v, v, code, v->pos + 1)) [[unlikely]]
            return plan_lead_left(x, n, code, pos, end, base);
        x.frame[n->value.data3] = v->value;
        pos = n->end;
        n += 2;
    } while ((n->flags & plan::SET_LITERAL) && n->end < end);
    return plan_last_run<true>(x, block, n, code, pos, end, base);
}

// The value at top, computed with nothing run, stored by the set-word n as
// plan_quiet_set stores it.
[[gnu::noinline]] bool plan_quiet_stored(const plan_run& x, const pnode_t* n, cell_t* top) {
    cell_t* slot = plan_set_slot(x, n);
    if (slot == nullptr) [[unlikely]]
        return false;
    *slot = *top;
    stack::top_slot = top + 1;
    return true;
}

// A set-word and return: the code of eval_set_word and eval_return with
// planned contents.
[[gnu::noinline]] int32_t plan_other(const plan_run& x, const pnode_t* n, const cell_t* code,
                                     int32_t pos, int32_t end, bool infix) {
    switch (n->kind()) {
    case plan::K_SET: {
        check_native_stack();
        if (plan_quiet_set(x, n, code)) return n->end;
        return plan_set_framed(x, n, code, pos, end);
    }
    case plan::K_RETURN: {
        // eval_return with a planned argument.
        const cell_t* v = plan_expected(n);
        if (v == nullptr) [[unlikely]]
            return plan_fallback(n, code, pos, end, infix);
        cell_t* slot = stack::push(v);
        plan_mark(plan::wordref_of(n), slot);
        pos = plan_argument(x, plan::arguments_of(n), slot, 0, code, pos + 1, end, false, true);
        if (exits::pending) [[unlikely]]
            return pos;
        return_fetched(slot, plan::callee_summary(plan::wordref_of(n)));
        return pos;
    }
    case plan::K_PATH: return plan_path(x, n, code, pos, end, infix);
    case plan::K_SETPATH: return plan_set_path(x, n, code, pos, end);
    case plan::K_PARENPATH: return plan_paren_path(x, n, code, pos, end, infix);
    case plan::K_ALLANY: return plan_all_any(x, n, code, pos, end, infix);
    case plan::K_CASE:
    case plan::K_CASE_ALL: return plan_case(x, n, code, pos, end, infix);
    default: return plan_fallback(n, code, pos, end, infix);
    }
}

namespace {

// The end of left op right off the lane, its operands read and plain and
// its operator the one expected: computed in place or by the operator loop.
int32_t plan_simple_infix_compute(const plan_run& x, const pnode_t* n, const cell_t* left,
                                  const cell_t* right, const cell_t* code, int32_t end) {
    const pnode_t* s = plan::lane_op(n);
    stack::push(left);
    if (!fast_compute<true>(static_cast<fast_op>(plan::fast_operation(s)), stack::top_slot - 1,
                            right)) [[unlikely]] {
        plan::count_fallback(s);
        return plan_infix_generic(code, s->pos, end);
    }
    int32_t pos = n->end;
    if (n->probe() && op_after(x, n, code, pos)) [[unlikely]]
        return plan_infix_generic(code, pos, end);
    return pos;
}

}  // namespace

// left op right with two leaves and an operator computed in place, as
// eval_operand and infix_loop take it. Nothing runs between reading the
// operands and computing, so the guards are read before the push.
[[gnu::noinline]] int32_t plan_simple_infix_rest(const plan_run& x, const pnode_t* n,
                                                 const cell_t* code, int32_t pos, int32_t end) {
    const pnode_t* s = plan::lane_op(n);
    if (plan::lane_left(n)->kind() == plan::K_LIT) check_native_stack();  // as eval_expression does
    const cell_t* left = plan_leaf(x, plan::lane_left(n));
    const cell_t* op = plan_expected(s);
    const cell_t* right = plan_leaf(x, plan::lane_right(n));
    if (left == nullptr || !plain_value_q(type_of(left)) || right == nullptr || op == nullptr)
        [[unlikely]]
        return plan_fallback(n, code, pos, end, false);
    return plan_simple_infix_compute(x, n, left, right, code, end);
}

// The lane's operands when they are not integers both (or their sum,
// difference or product does not fit): as plan_simple_infix_rest goes on
// from reading them.
[[gnu::noinline]] int32_t plan_simple_infix_other(const plan_run& x, const pnode_t* n,
                                                  const cell_t* code, int32_t pos, int32_t end) {
    const pnode_t* s = plan::lane_op(n);
    const cell_t* left = plan_lane_operand(x, plan::lane_left(n), n->value.data1 >> 2);
    const cell_t* right = plan_lane_operand(x, plan::lane_right(n), n->value.data1);
    if ((plan::lane_left(n)->flags & plan::ANSWERS_PROBE) && type_of(left) == TYPE_op) [[unlikely]]
        return plan_answer(x, n, code, pos, end);
    if (!plain_value_q(type_of(left)) || plan_expected(s) == nullptr) [[unlikely]]
        return plan_fallback(n, code, pos, end, false);
    return plan_simple_infix_compute(x, n, left, right, code, end);
}

// left op (leaf), the step a called operator (INFIX_PAREN): plan_infix's
// run of it when both operands are integers its fast operation computes, as
// plan_quiet_operator takes it, with no walk through the chain: the result
// pushed, the position as the paren's run gives it back. The room the
// operator's frame, its callee's cell and the paren's run take is checked
// first, so a full stack raises on plan_infix's path as it would there.
// Anything else goes to plan_infix, nothing having changed. (It does not
// say it computed, as plan_simple_infix does: a flag whose address leaves
// the inlined lanes would live in memory in each of them.)
[[gnu::noinline]] int32_t plan_paren_lane(const plan_run& x, const pnode_t* n, const cell_t* code,
                                          int32_t pos, int32_t end) {
    const pnode_t* block = plan::block_of(x.head, plan::lane_right(n));
    const cell_t* left = plan_leaf(x, plan::lane_left(n));
    const cell_t* right = plan_leaf(x, plan::statements_of(block));
    cell_t* top = stack::top_slot;
    if (left == nullptr || right == nullptr || type_of(left) != TYPE_integer ||
        type_of(right) != TYPE_integer || top + 4 >= stack::end || stack::ctop >= stack::cend ||
        plan_expected(plan::lane_op(n)) == nullptr) [[unlikely]]
        return plan_infix(x, n, code, pos, end);
    // The paren's own check, which also stands for a literal left operand's.
    check_native_stack();
    *top = *left;
    if (!fast_integers(static_cast<fast_op>(n->value.data2), top, integer::get(left),
                       integer::get(right))) [[unlikely]]
        return plan_infix(x, n, code, pos, end);
    stack::top_slot = top + 1;
    pos = n->end;
    if (n->probe()) {
        bool op = (n->flags & plan::PROBE_LOCAL)
                      ? type_of(reinterpret_cast<const cell_t*>(
                            reinterpret_cast<const char*>(x.frame) + n->value.data3)) == TYPE_op
                      : op_probed(x, n, plan::wordref_of(plan::lane_op(n)), code, pos);
        if (op) [[unlikely]]
            return plan_infix_generic(code, pos, end);
    }
    return pos;
}

namespace {

// A literal, a word of the function's own context or a paren of one plain
// leaf as a statement of a block, taken when it is all the statement is: a
// plain value with no operator after it (the word probed after it reads as
// run_node's probe does). Pushed only when kept, as the block's last
// statement: no later statement reads the others' values. False, having
// pushed nothing, for anything else.
[[gnu::always_inline]] inline bool plan_quiet_leaf(const plan_run& x, const pnode_t* n,
                                                   const cell_t* code, int32_t pos, bool keep) {
    uint8_t kind = n->kind();
    const cell_t* v;
    if (kind == plan::K_LOCAL) {
        v = x.frame + plan::frame_slot(n);
        if (!plain_value_q(type_of(v))) return false;
    } else if (kind == plan::K_LIT) {
        v = &n->value;
    } else if (kind == plan::K_PAREN) {
        // As plan_paren_inline takes it, the room the paren's run takes seen
        // to be there.
        const pnode_t* block = plan::block_of(x.head, n);
        v = plan_leaf_value(x, block);
        if (v == nullptr || stack::top_slot + 2 >= stack::end) return false;
        if (n->probe() && op_probed(x, n, n, code, pos + 1)) return false;
        check_native_stack();
        if (keep) *stack::top_slot++ = *v;
        return true;
    } else {
        return false;
    }
    if (n->probe()) {
        if (op_probed(x, n, n, code, pos + 1)) return false;
        // eval_operand hands a literal with a word after it to
        // eval_expression, which checks the depth.
        if (kind == plan::K_LIT) check_native_stack();
    }
    if (keep) stack::push(v);
    return true;
}

}  // namespace

// Statements that are leaves taken with nothing run (plan_quiet_leaf), from
// n on, each followed by the next statement's node at the next position:
// the node of the first that is not, or nullptr once the block's last
// statement was one, its value pushed. Out of line, where its loop keeps
// its few values in registers.
[[gnu::noinline]] const pnode_t* plan_quiet_run(const plan_run& x, const pnode_t* n,
                                                const cell_t* code, int32_t end) {
    for (int32_t pos = n->pos;; pos++, n++) {
        bool last = pos + 1 >= end;
        if (!plan_quiet_leaf(x, n, code, pos, last)) return n;
        if (last) return nullptr;
        x.where->data1 = static_cast<uint32_t>(pos + 1);
    }
}

namespace {

// The plan of a library function's body, run from code of either origin:
// as run_in_place<true> runs the body, with the calls mark and the tracing
// state of library code while it runs. Its position is a cell of its own
// (plan_run::where): the user code's stays where that code left it.
[[gnu::noinline]] cell_t* run_library_plan(const pnode_t* head, const cell_t* body) {
    auto run = [head, body] {
        plan::count(plan::C_RUN);
        if (plan::verify) [[unlikely]]
            plan::verify_plan(head);
        plan_start x(head, stack::arguments, &library_position);
        // run_function found nothing traced, and the calls mark changed
        // nothing the guard byte holds.
        return run_planned(x, plan::body_of(head), body, true, &library_position);
    };
    if (origin_fits(true)) return run();
    code_origin origin(true);
    return run();
}

}  // namespace

// A plan run_planned_body does not run inline: a library function's, or a
// user function's called from library code (which the interpreter runs).
[[gnu::noinline]] cell_t* run_planned_elsewhere(const pnode_t* head, const cell_t* body) {
    const pnode_t* block = plan::body_of(head);
    if (body->data2 != block->value.data2 || body->data1 != block->value.data1 ||
        !plan::library_plan_q(head)) [[unlikely]]
        return run_in_place<true>(body);
    return run_library_plan(head, body);
}

}  // namespace zuv::interpreter
