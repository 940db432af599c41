// The value of a conditional's condition that is a call answered with
// nothing run: a pick helper's or empty?'s call (LEAF_PICK) or a pick nest
// (quiet_nested), a quiet native of leaves (quiet_calls.h), and `not` of
// any of those, of a leaf or of a chain of numbers. The conditional then
// takes its branch as it takes a lane's (conditionals.cpp), with neither
// its frame nor the call's marked: nothing between their marking and their
// unwinding could see them.

#include "interpreter/plans/quiet_calls.h"
#include "interpreter/plans/runner.h"

namespace zuv::interpreter {

namespace {

// A call of a quiet native or action whose arguments are all leaves, made
// into out (two cells) as plan_quiet_set_native makes it: each argument
// read and checked against the callee's typeset, the entry run over them.
const cell_t* quiet_native_value(const plan_run& x, const pnode_t* c, cell_t* out) {
    constexpr uint32_t shapes = plan::LEAF_ARGUMENTS | plan::QUOTED_ARGS | plan::READ_ARGUMENTS;
    int32_t count = plan::argument_count(c);
    if ((plan::wordref_flags_of(c) & shapes) != plan::LEAF_ARGUMENTS || count > 2) return nullptr;
    const cell_t* fn = plan_expected(c);
    if (fn == nullptr || !quiet_callee_q(fn) || !quiet_leaf_arguments(x, c, fn, count, out) ||
        !quiet_call(fn, count, out))
        return nullptr;
    plan::count(plan::C_QUIET_CALL);
    return out;
}

// `not` of one argument, that argument read as a condition is (with one
// level of `not` fewer) or as a leaf or a chain of numbers.
const cell_t* quiet_not_value(const plan_run& x, const pnode_t* c, const cell_t* code, cell_t* out,
                              int32_t depth) {
    if (depth <= 0 || plan::argument_count(c) != 1 || plan_expected(c) == nullptr) return nullptr;
    const pnode_t* a = plan::arguments_of(c);
    uint8_t k = a->kind();
    const cell_t* v;
    if (k == plan::K_CALL || k == plan::K_NATIVE) {
        v = quiet_condition_value(x, a, code, out, depth - 1);
    } else if (a->flags & plan::QUIET_CHAIN) {
        v = plan_quiet_chain(x, a, code, out) ? out : nullptr;
    } else if (leaf_kind_q(k)) {
        v = leaf_call_argument(x, a);
    } else {
        // `not any [..]`, `not (..)`: their own nodes run them.
        return nullptr;
    }
    if (v == nullptr) return nullptr;
    logic::make_at(out, !logic::truthy(v));
    return out;
}

}  // namespace

const cell_t* quiet_condition_value(const plan_run& x, const pnode_t* c, const cell_t* code,
                                    cell_t* out, int32_t depth) {
    uint8_t k = c->kind();
    const cell_t* r;
    if (k == plan::K_CALL || pick_call_q(c)) {
        // Its own probe read in there.
        return quiet_nested(x, c, code, out, plan::QUIET_NEST);
    }
    if (k != plan::K_NATIVE) return nullptr;
    if (type_of(&c->value) == TYPE_native && c->value.data1 == NOT_INDEX)
        r = quiet_not_value(x, c, code, out, depth);
    else r = quiet_native_value(x, c, out);
    if (r == nullptr || (c->probe() && op_after(x, c, code, c->end))) return nullptr;
    return r;
}

}  // namespace zuv::interpreter
