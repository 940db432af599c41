// The blocks natives take an expression at a time (any, all, case), run
// through the plans of blocks loops run (blocks.cpp): the same entry, the
// same frame, each expression its statement's node.

#include "interpreter/plans/runner.h"
#include "runtime/library_code.h"

namespace zuv::interpreter {

namespace {

// An expression of the operators' lane (two operands read where the builder
// found them) whose operation runs nothing: two integers the fast step
// computes, or a comparison the left type answers quietly. Its value is
// pushed with no <body> frame, since nothing could see one; the room the
// frame would take is checked first. False, nothing pushed, otherwise.
[[gnu::always_inline]] inline bool walk_lane(const plan_run& x, const pnode_t* n,
                                             const cell_t* code) {
    cell_t* top = stack::top_slot;
    if (top + 5 >= stack::end || stack::ctop >= stack::cend) [[unlikely]]
        return false;
    check_native_stack();
    uint32_t lane = n->value.data1;
    const cell_t* left = plan_lane_operand(x, plan::lane_left(n), lane >> 2);
    const cell_t* right = plan_lane_operand(x, plan::lane_right(n), lane);
    if (type_of(left) == TYPE_integer && type_of(right) == TYPE_integer) [[likely]] {
        if (plan_expected(plan::lane_op(n)) == nullptr ||
            (n->probe() && op_after(x, n, code, n->end)))
            return false;
        *top = *left;
        if (!fast_integers(static_cast<fast_op>(n->value.data2), top, integer::get(left),
                           integer::get(right)))
            return false;
    } else if (!plan_lane_compare(x, n, code, left, right, top)) {
        return false;
    }
    stack::top_slot = top + 1;
    return true;
}

// A call answered with nothing run (`empty? b`, `not tail? s`, `odd? i`),
// as a conditional's condition is (quiet_condition_value), its value
// pushed: no frame could see the call's. False, nothing pushed, otherwise.
// Out of line: the walk's other steps save no registers for it.
[[gnu::noinline]] bool walk_call(const plan_run& x, const pnode_t* n, const cell_t* code) {
    if (!quiet_condition_q(n) || !quiet_nest_room()) return false;
    cell_t* top = stack::top_slot;
    const cell_t* r = quiet_condition_value(x, n, code, top, 2);
    if (r == nullptr) return false;
    plan::count(plan::C_CALL_CONDITION);
    *top = *r;
    stack::top_slot = top + 1;
    return true;
}

// The quiet part of walk_step: the value of the expression at pos (node n,
// the walk on it and the plan holding) pushed with no frame when it runs
// nothing, and the position after it; 0, nothing pushed, when it has to
// run. Inline in walk_step, as it was before all and any took it apart.
[[gnu::always_inline]] inline int32_t walk_quiet(const plan_run& x, const pnode_t* n,
                                                 const cell_t* code, int32_t pos) {
    uint8_t kind = n->kind();
    if (kind == plan::K_LOCAL || kind == plan::K_WORD || kind == plan::K_LIT) {
        const cell_t* v = plan_leaf(x, n);
        if (v != nullptr && plain_value_q(type_of(v)) &&
            !(n->probe() && op_probed(x, n, n, code, pos + 1))) [[likely]] {
            stack::push(v);
            return pos + 1;
        }
    }
    if ((n->flags & plan::SIMPLE_INFIX) && (n->value.data1 & plan::INFIX_LANE) &&
        walk_lane(x, n, code))
        return n->end;
    // A pick of a block by an integer (`pick cols col`, `pick b i + 1`):
    // the cell it reaches, read with no frame.
    if (kind == plan::K_NATIVE && pick_call_q(n)) {
        if (const cell_t* r = quiet_picked(x, n, code, stack::top_slot)) {
            plan::count(plan::C_RUN);  // as the frameless pick counts its run
            plan::count(plan::C_QUIET_STEP_PICK);
            stack::push(r);
            return n->end;
        }
    } else if ((kind == plan::K_CALL || kind == plan::K_NATIVE) && walk_call(x, n, code)) {
        return n->end;
    }
    // A chain the operators compute with nothing run (a comparison of two
    // paths, numbers through several operators): no frame could see it
    // either. plan_quiet_chain sees the room first and answers false,
    // having run nothing, where the chain must run on its node.
    if ((n->flags & plan::QUIET_CHAIN) && plan_quiet_chain(x, n, code, stack::top_slot)) {
        plan::count(plan::C_QUIET_STEP);
        stack::top_slot++;
        return n->end;
    }
    return 0;
}

// walk_step's run of an expression in a <body> frame.
[[gnu::always_inline]] inline int32_t walk_framed(const plan_run& x, const pnode_t* n,
                                                  const cell_t* code, int32_t pos, int32_t end) {
    check_native_stack();
    stack::mark_interp_native(&body_word);
    pos = run_node(x, n, code, pos, end, false);
    if (exits::pending) [[unlikely]]
        return pos;
    stack::unwind();
    return pos;
}

// eval_next's expression at pos from its node n, the walk on it and the
// plan holding: a leaf holding a plain value with no operator after it, or
// an operator chain that runs nothing, pushed with no frame; anything else
// run in a <body> frame as eval_expression runs it there.
// Inline, as are its parts: each of the walk's and all and any's routines
// keeps a copy in its own lines, as the walk had before they shared it.
[[gnu::always_inline]] inline int32_t walk_step(const plan_run& x, const pnode_t* n,
                                                const cell_t* code, int32_t pos, int32_t end) {
    int32_t after = walk_quiet(x, n, code, pos);
    if (after == 0) after = walk_framed(x, n, code, pos, end);
    if (plan_probe_left(n, after)) [[unlikely]]
        return plan_walk_answer(code, after, end);
    return after;
}

}  // namespace

bool plan_probe_left(const pnode_t* n, int32_t after) {
    if (exits::pending) return false;
    const pnode_t* m = n + plan::size_of(n);
    if (m->pos != after) return false;
    constexpr uint32_t answers = plan::ANSWERS_PROBE | plan::REF_ANSWERS_PROBE;
    return ((m->flags & plan::ANSWERS_PROBE) || (m[1].flags & answers));
}

int32_t plan_walk_answer(const cell_t* code, int32_t pos, int32_t end) {
    if (!op_at(code, pos)) return pos;
    // The operators go on from the value the expression left, as eval_next
    // runs them after a leaf.
    cell_t left = *stack::top();
    stack::pop(1);
    check_native_stack();
    stack::mark_interp_native(&body_word);
    stack::push(&left);
    pos = infix_loop(code, pos, end, true);
    if (exits::pending) return pos;
    stack::unwind();
    return pos;
}

int32_t plan_walk_quiet(const plan_run& x, const pnode_t* n, const cell_t* code, int32_t pos) {
    return walk_quiet(x, n, code, pos);
}

int32_t plan_walk_framed(const plan_run& x, const pnode_t* n, const cell_t* code, int32_t pos,
                         int32_t end) {
    return walk_framed(x, n, code, pos, end);
}

int32_t plan_walk_step(const plan_run& x, const pnode_t* n, const cell_t* code, int32_t pos,
                       int32_t end) {
    return walk_step(x, n, code, pos, end);
}

expression_walk::expression_walk(const cell_t* code) : code_(code) {
    if (!short_ways || !plan::enabled || type_of(code) != TYPE_block) return;
    bool library = library_code::library_q(code->data2);
    if (!origin_fits(library)) return;
    // The entry of a plan that holds at the current stamp is taken here, as
    // run_loop_block takes it: a walk runs once a test of the native, and
    // of_block's call (and its stamp test's) cost as much as the rest of
    // the walk's set-up. Anything else is of_block's.
    plan::block_plan* e = plan::block_slot(code->data2);
    if (e->series == code->data2 && e->head == (code->data1 | (library ? plan::LIBRARY_KEY : 0)) &&
        e->plan != nullptr && static_cast<uint32_t>(e->plan->end) == plan::epoch &&
        e->plan->pos >= 0) [[likely]] {
        e->used = true;
        e->runs++;
    } else if ((e = plan::of_block(code, library)) == nullptr) {
        return;
    }
    cell_t* frame = block_plan_frame(e);
    if (frame == nullptr) return;
    entry_ = e;
    e->active++;
    head_ = e->plan;
    frame_ = frame;
    where_ = library ? &library_position : position;
    const pnode_t* block = plan::body_of(head_);
    node_ = plan::statements_of(block);
    end_ = block->end;
    plan::count(plan::C_RUN);
    if (plan::verify) [[unlikely]]
        plan::verify_plan(head_);
    // A plan's run: the guard byte clear (nothing is traced), and the
    // stamp's moves handed back at the end.
    outer_ = stamp::guard;
    stamp::guard = 0;
}

expression_walk::~expression_walk() {
    if (entry_ == nullptr) return;
    entry_->active--;
    stamp::guard |= outer_;
}

bool quiet_branch_value(const cell_t* code, cell_t* out) {
    // run_loop_block's entry: a user block run from user code, nothing
    // traced, its plan built and holding at the current stamp.
    if (!short_ways || !plan::enabled || tracing_anywhere() || type_of(code) != TYPE_block ||
        !origin_fits(false))
        return false;
    plan::block_plan* e = plan::block_slot(code->data2);
    if (e->series != code->data2 || e->head != code->data1 || e->plan == nullptr ||
        static_cast<uint32_t>(e->plan->end) != plan::epoch || e->plan->pos < 0)
        return false;
    const pnode_t* block = plan::body_of(e->plan);
    if (!(block->flags & plan::ONE_EXPRESSION)) return false;
    // No probe: the chain's lookahead, which reads the code, is not needed.
    const pnode_t* n = plan::statements_of(block);
    if ((n->flags & (plan::QUIET_CHAIN | plan::PROBE)) != plan::QUIET_CHAIN) return false;
    cell_t* frame = block_plan_frame(e);
    if (frame == nullptr) [[unlikely]]
        return false;
    if (plan::verify) [[unlikely]]
        plan::verify_plan(e->plan);
    // The chain's scratch is the stack above its top, where the run's frame
    // would go.
    cell_t* top = stack::top_slot;
    if (!plan_quiet_chain(plan_run{e->plan, frame, position}, n, nullptr, top)) return false;
    e->used = true;
    e->runs++;
    plan::count(plan::C_RUN);
    plan::count(plan::C_QUIET_BRANCH);
    *out = *top;
    return true;
}

int32_t expression_walk::next(int32_t pos) {
    const pnode_t* n = node_;
    if (n != nullptr && stamp::guard == 0) [[likely]] {
        // The native may step over expressions (case's branches): the
        // statements before pos are passed. K_END's position is negative.
        while (n->pos >= 0 && n->pos < pos) n += plan::size_of(n);
        if (n->pos == pos) [[likely]] {
            node_ = n + plan::size_of(n);
            plan::count(plan::C_STEP);
            return walk_step(plan_run{head_, frame_, where_}, n, code_, pos, end_);
        }
        node_ = n;
    }
    return eval_next(code_, pos, block::abs_length(code_), true);
}

}  // namespace zuv::interpreter
