// The runs of calls whose callee is read at run time, not fixed when the
// plan was built: a function an argument or a local holds (HELD_CALL), a
// word rebound to another function of the same call summary, and the
// get-words (K_GETWORD) that hand such functions around.

#include "interpreter/plans/runner.h"

namespace zuv::interpreter {

namespace {

[[gnu::always_inline]] inline bool same_16(const cell_t* a, const cell_t* b) {
    return std::memcmp(a, b, sizeof(cell_t)) == 0;
}

// Whether a word holding v pushes it as it stands: a callable is called,
// unset and an operator raise.
bool plain_word_value_q(const cell_t* v) {
    uint8_t t = type_of(v);
    return !callable_q(t) && t != TYPE_unset && t != TYPE_op;
}

}  // namespace

// The call n made of fn, a function its word holds now in place of the one
// the plan expects: called as the planned call is when it takes the
// arguments the arguments' nodes were built for (so the same arguments end
// at the same places; its own locals pushed), as a plain call when it is
// one; never the plan's own way
// for a recursive call, which counts on the callee's plan being the running
// one. Anything else (another arity, refinements, a native, no function) is
// the interpreter's path, through plan_call_missed. A function not called
// before has its arguments cache made first, as its call would make it.
[[gnu::noinline]] int32_t plan_call_foreign(const plan_run& x, const pnode_t* n, const cell_t* code,
                                            int32_t pos, int32_t end, bool infix,
                                            const cell_t* fn) {
    const pnode_t* ref = plan::wordref_of(n);
    if (type_of(fn) != TYPE_function) [[unlikely]]
        return plan_call_missed(x, n, code, pos, end, infix);
    // Read once: making its cache may move the buffer that holds it.
    cell_t held = *fn;
    fn = &held;
    call_summary_t summary = plan::summary_of(fn);
    if (call_summary::bits(summary) == 0 && plan::summary_made(fn)) summary = plan::summary_of(fn);
    if (!call_summary::same_arguments(summary, plan::callee_summary(ref))) [[unlikely]]
        return plan_call_missed(x, n, code, pos, end, infix);
    // As the builder marks PLAIN_CALL: user code calling plain user code.
    bool plain =
        !plan::library_plan_q(x.head) && plan::plain_function_q(fn) && !plan::library_body_q(fn);
    stack::tops_t caller = stack::tops();
    check_native_stack();
    cell_t* slot = stack::push(fn);
    plan_mark(ref, slot);
    return plan_call_body<false, plan::CALL_ARGUMENTS, true, true>(x, n, code, pos, end, infix,
                                                                   caller, slot, plain);
}

// A call whose word no longer holds the callee the plan expects (a global
// word, read where its context's values live).
[[gnu::noinline]] int32_t plan_call_rebound(const plan_run& x, const pnode_t* n, const cell_t* code,
                                            int32_t pos, int32_t end, bool infix) {
    const pnode_t* ref = plan::wordref_of(n);
    const cell_t* v =
        alloc::buffer(static_cast<node_t>(plan::values_node(ref)))->head_cell() + ref->value.data3;
    return plan_call_foreign(x, n, code, pos, end, infix, v);
}

// A call of the function a word of the function's own holds (HELD_CALL):
// read in the frame, as eval_operand reads the word, and called as
// call_simple calls it while it is the function the plan expects.
[[gnu::noinline]] int32_t plan_held_call(const plan_run& x, const pnode_t* n, const cell_t* code,
                                         int32_t pos, int32_t end, bool infix) {
    const pnode_t* ref = plan::wordref_of(n);
    const cell_t* v = x.frame + ref->value.data3;
    if (!same_16(v, &n->value)) [[unlikely]]
        return plan_call_foreign(x, n, code, pos, end, infix, v);
    stack::tops_t caller = stack::tops();
    check_native_stack();
    cell_t* slot = stack::push(v);
    plan_mark(ref, slot);
    return plan_call_body<false>(x, n, code, pos, end, infix, caller, slot);
}

// A get-word (K_GETWORD), as eval_expression runs it: its word's value
// pushed whatever it is, then the lookahead. A word with no value to read
// here (unbound, a frame gone) is the interpreter's, which raises. The node
// also reads a method's `self` word, whose object it pushes as a word's
// plain value: a value that a word would call, or fail on, is the
// interpreter's.
[[gnu::noinline]] int32_t plan_get_word(const plan_run& x, const pnode_t* n, const cell_t* code,
                                        int32_t pos, int32_t end, bool infix) {
    const cell_t* v = n->aux >= 0                       ? x.frame + n->aux
                      : n->binding == plan::BOUND_OWNER ? plan_global(x, n)
                                                        : peek_value(&n->value);
    if (v == nullptr) [[unlikely]]
        v = _context::self_value_of(&n->value);
    if (v == nullptr || (type_of(&n->value) == TYPE_word && !plain_word_value_q(v))) [[unlikely]]
        return plan_fallback(n, code, pos, end, infix);
    check_native_stack();
    stack::push(v);
    if (!infix && n->probe() && op_probed(x, n, n, code, pos + 1)) [[unlikely]]
        return plan_infix_generic(code, pos + 1, end);
    return pos + 1;
}

}  // namespace zuv::interpreter
