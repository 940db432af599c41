// Operator chains of numbers computed with nothing run (QUIET_CHAIN).
//
// A chain whose operands are leaves, paths, parens of such a chain or leaf
// or of a pick of a block by an integer (two leaves) and, on the right of a
// step, square-root of a leaf or path or such a pick, and whose steps are
// fast operations or operators
// that stand for one (their right operand such a paren or root), computes what the
// chain's own run computes: fast_compute is what the fast steps and the
// called operators' in-place results use, and a float's math is its own.
// Nothing runs in it, so nothing could see the operators' frames or the
// parens' cells: the room they take, and the native stack, are seen to be
// there first, so that where they are not the chain's own run raises where
// it would.

#include <cmath>

#include "interpreter/plans/runner.h"

namespace zuv::interpreter {

namespace {

bool quiet_call(const plan_run& x, const pnode_t* m, cell_t* out);

// The cell the leaf or path m reads with nothing run, nullptr when it has
// none to read; k its kind, known to be one of those four. A part of a
// date, time, pair or tuple that a path reads is computed into part.
[[gnu::always_inline]] inline const cell_t* quiet_leaf(const plan_run& x, const pnode_t* m,
                                                       uint8_t k, cell_t* part) {
    if (k == plan::K_LOCAL) return x.frame + plan::frame_slot(m);
    if (k == plan::K_LIT) return &m->value;
    if (k == plan::K_PATH) return read_path_value(&m->value, part);
    return plan_word(x, m);
}

// The operands a chain computes with: numbers, and the values whose
// arithmetic fast_compute reaches directly (scalar_math), which answers
// false, for the chain's own run, where it cannot.
[[gnu::always_inline]] inline bool quiet_operand_q(uint8_t t) {
    return t == TYPE_integer || t == TYPE_float_ || t == TYPE_money || t == TYPE_pair ||
           t == TYPE_tuple || t == TYPE_time || t == TYPE_date;
}

// The operand m gives with nothing run (quiet_operand_q), into out; false,
// having run nothing, when it is anything else or needs anything run.
[[gnu::always_inline]] inline bool quiet_number(const plan_run& x, const pnode_t* m, cell_t* out) {
    // Parens of one leaf are walked into, not recursed into: the function is
    // always inlined, and a compiler may refuse recursive inlining. The
    // leaves are tested first, so that they pay nothing for the walk.
    uint8_t k = m->kind();
    const cell_t* v;
    for (;;) {
        if (k == plan::K_LOCAL) {
            v = x.frame + plan::frame_slot(m);
        } else if (k == plan::K_LIT) {
            v = &m->value;
        } else if (k == plan::K_PATH) {
            v = read_path_value(&m->value, out);
        } else if (k == plan::K_WORD) {
            v = plan_word(x, m);
        } else if (k == plan::K_NATIVE || k == plan::K_CALL) [[unlikely]] {
            return quiet_call(x, m, out);
        } else {
            // A paren (the builder gave no other kind the flag): its one
            // leaf, its one pick, or its chain; a chain of two leaves read
            // as the operators' lane reads them.
            const pnode_t* block = plan::block_of(x.head, m);
            if (block->flags & plan::ONE_LEAF) {
                m = plan::statements_of(block);
                k = m->kind();
                continue;
            }
            const pnode_t* c = plan::statements_of(block);
            if (c->kind() == plan::K_NATIVE || c->kind() == plan::K_CALL)
                return quiet_call(x, c, out);
            uint32_t lane = c->value.data1;
            if (!(c->flags & plan::SIMPLE_INFIX) || !(lane & plan::INFIX_LANE)) [[unlikely]]
                return quiet_chain_value(x, c, out);
            const cell_t* left = plan_lane_operand(x, plan::lane_left(c), lane >> 2);
            const cell_t* right = plan_lane_operand(x, plan::lane_right(c), lane);
            if (!quiet_operand_q(type_of(left)) || plan_expected(plan::lane_op(c)) == nullptr)
                [[unlikely]]
                return false;
            *out = *left;
            return fast_compute<true>(static_cast<fast_op>(c->value.data2), out, right);
        }
        break;
    }
    if (v == nullptr) [[unlikely]]
        return false;
    if (!quiet_operand_q(type_of(v))) [[unlikely]]
        return false;
    *out = *v;
    return true;
}

// A call of square-root on a leaf or path (the builder's quiet_root_q) into
// out, as the native computes it: the root of the number as a float, NaN
// for a negative one. False, having run nothing, where the word no longer
// holds the native or the argument is no integer or float (the call then
// runs, and checks it).
[[gnu::noinline]] bool quiet_root(const plan_run& x, const pnode_t* m, cell_t* out) {
    if (plan_expected(m) == nullptr) return false;
    const pnode_t* argument = plan::arguments_of(m);
    cell_t part;
    const cell_t* a = quiet_leaf(x, argument, argument->kind(), &part);
    uint8_t t = a == nullptr ? static_cast<uint8_t>(TYPE_unset) : type_of(a);
    if (t != TYPE_integer && t != TYPE_float_) return false;
    double d = t == TYPE_integer ? static_cast<double>(integer::get(a)) : cell::get_float(a);
    *out = cell_t{TYPE_float_, 0, 0, 0};
    cell::put_float(out, std::sqrt(d));
    return true;
}

// A call of pick on two leaves, a block and an integer (the builder's
// quiet_pick_q), into out: the number the action would reach, read as
// plan_pick_quiet reads it; or a nest of picks and pick helpers' calls
// (`1 + first b`, `1 + pick g pick p i`), read as quiet_picked reads it.
// False, having run nothing, where the word no longer holds the action, an
// operator follows a leaf, or the pick reaches no integer or float (the
// call then runs).
[[gnu::noinline]] bool quiet_pick(const plan_run& x, const pnode_t* m, cell_t* out) {
    const cell_t* r = nullptr;
    if (m->kind() == plan::K_NATIVE) {
        if (plan_expected(m) == nullptr) return false;
        r = picked_leaves(x, m);
    }
    // A nest: its arguments are no leaves.
    if (r == nullptr) r = quiet_picked(x, m, nullptr, out);
    if (r == nullptr) return false;
    uint8_t t = type_of(r);
    if (t != TYPE_integer && t != TYPE_float_) return false;
    *out = *r;
    return true;
}

// The call m, a square-root (a native) or a pick (an action) or a pick
// helper's (a function), into out.
[[gnu::always_inline]] inline bool quiet_call(const plan_run& x, const pnode_t* m, cell_t* out) {
    if (m->kind() == plan::K_CALL || type_of(&m->value) == TYPE_action)
        return quiet_pick(x, m, out);
    return quiet_root(x, m, out);
}

// A comparison of two leaves or paths (QUIET_COMPARE) into out: the logic!
// the operator gives, by the left type's quiet compare, when both operands
// are plain values the compare answers with nothing run (compare_values).
// False otherwise, having run nothing: the operator's own run answers, and
// raises where it would.
[[gnu::noinline]] bool quiet_compare(const plan_run& x, const pnode_t* n, cell_t* out) {
    const pnode_t* left = plan::infix_left(n);
    const pnode_t* s = left + plan::size_of(left);
    const pnode_t* r = plan::op_right(s);
    cell_t parts[2];
    const cell_t* a = quiet_leaf(x, left, left->kind(), &parts[0]);
    if (a == nullptr || !plain_value_q(type_of(a)) || plan_expected(s) == nullptr) return false;
    const cell_t* b = quiet_leaf(x, r, r->kind(), &parts[1]);
    if (b == nullptr) return false;
    *out = *a;
    return fast_compute<true>(static_cast<fast_op>(plan::fast_operation(s)), out, b);
}

// A chain of steps (not QUIET_COMPARE) into out.
[[gnu::noinline]] bool quiet_steps(const plan_run& x, const pnode_t* n, cell_t* out) {
    const pnode_t* left = plan::infix_left(n);
    if (!quiet_number(x, left, out)) return false;
    const pnode_t* s = left + plan::size_of(left);
    for (uint32_t k = plan::step_count(n); k > 0; k--) {
        const pnode_t* r = plan::op_right(s);
        auto f = static_cast<fast_op>(plan::fast_operation(s));
        if (f == FAST_NONE) f = static_cast<fast_op>(plan::operator_operation(plan::wordref_of(s)));
        cell_t right;
        if (plan_expected(s) == nullptr || !quiet_number(x, r, &right) ||
            !fast_compute(f, out, &right)) [[unlikely]]
            return false;
        s = r + plan::size_of(r);
    }
    return true;
}

}  // namespace

// The chain at n into out, its room and native stack seen to be there. Only
// the choice of way is made here, so that a comparison (a sort's comparator
// makes two a call) saves no registers for the steps' loop.
[[gnu::noinline]] bool quiet_chain_value(const plan_run& x, const pnode_t* n, cell_t* out) {
    if (n->flags & plan::QUIET_COMPARE) return quiet_compare(x, n, out);
    return quiet_steps(x, n, out);
}

bool quiet_paren_value(const plan_run& x, const pnode_t* paren, cell_t* out) {
    return quiet_number(x, paren, out);
}

}  // namespace zuv::interpreter
