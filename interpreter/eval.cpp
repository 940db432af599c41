// Evaluation of blocks and expressions: the block loops (eval, eval_here,
// run_in_place), one expression (eval_expression) and the short ways of
// the operand path that evaluate in place (parens, set-words). Calls and
// their arguments are in calls.cpp; the inline routines both use, the
// operand path and the infix lookahead among them, are in internal.h.

#include "datatypes/symbol.h"
#include "interpreter/internal.h"
#include "interpreter/plans/runner.h"
#include "runtime/collector.h"

namespace zuv::interpreter {

// --- blocks ----------------------------------------------------------------------------

namespace {

inline bool run_frame(const cell_t* code);
[[gnu::noinline, gnu::cold]] bool run_frame_from_other_origin(const cell_t* code, bool library) {
    code_origin origin(library);
    return run_frame(code);
}
[[gnu::noinline, gnu::cold]] cell_t* run_in_place_from_other_origin(const cell_t* code,
                                                                    bool library) {
    code_origin origin(library);
    return run_in_place(code);
}

// Runs the expressions of code (a cell that stays put and keeps its block
// alive) in the <body> frame just marked. Returns false when an exit is
// pending: its frames are unwound already. Otherwise the value is in the
// frame's result slot, the frame still marked.
inline bool run_frame(const cell_t* code) {
    bool library = library_code::library_q(code->data2);
    if (!origin_fits(library)) [[unlikely]]
        return run_frame_from_other_origin(code, library);
    int32_t head = block::head_index(code);
    int32_t end = block::abs_length(code);
    if (head < 0) head = 0;
    if (tracing) [[unlikely]]
        fire_event(event::ENTER, code, head, nullptr, nullptr);
    if (head >= end) [[unlikely]] {
        stack::set_last_keep(&unset_value);
    } else {
        // Library code runs as compiled code does: it leaves the position of
        // the user's code that called it, which an error then reports as near.
        // The whole position is set before each expression, since a call
        // evaluated in between left its own there; after an exit or error the
        // position stays where it happened, for a catcher's error to report.
        bool track = !library;
        int32_t pos = head;
        for (;;) {
            if (track) {
                *position = *code;
                position->data1 = static_cast<uint32_t>(pos);
            }
            pos = eval_expression(code, pos, end, false, false, false);
            if (exits::pending) [[unlikely]]
                return false;
            end = live_end(code, end);
            if (pos >= end) break;
            stack::clear_args();
        }
    }
    if (tracing) [[unlikely]]
        fire_event(event::EXIT, code, end, nullptr, stack::arguments);
    return true;
}

}  // namespace

void eval(const cell_t* block, bool keep) {
    // A block that ran to its end gives the position back, as a paren does:
    // an error later in the expression that ran it (`add do [3 - 1] none`)
    // is near that expression.
    nested_position kept(stack::interpreted_mark != 0);
    // The code cell rides on the stack under the frame: it keeps the block
    // alive and gives every position a cell that does not move.
    cell_t* code = stack::push(block);
    stack::mark_eval(&body_word);
    if (!run_frame(code)) return;
    kept.restore();
    // Pop the frame and the code cell under it.
    finish_call(code, !keep);
}

void eval_here(const cell_t* block) {
    if (tracing) [[unlikely]] {
        // Traces show the <body> frame's enter and exit events.
        eval(block, true);
        return;
    }
    cell_t* r = plan::enabled ? run_loop_block(block) : run_in_place<true>(block);
    if (r == nullptr) [[unlikely]]
        return;
    *stack::arguments = *r;
    stack::top_slot = stack::arguments + 1;
}

const cell_t* literal_block_value(const cell_t* block) {
    if (!short_ways || tracing_anywhere() || type_of(block) != TYPE_block ||
        stack::top_slot + 2 >= stack::end) [[unlikely]]
        return nullptr;
    series_buffer_t* b = alloc::buffer(block->data2);
    int32_t head = block::head_index(block);
    if (head < 0 || head + 1 != (b->used() >> 4)) return nullptr;
    const cell_t* c = b->head_cell() + head;
    if (!inert_q(type_of(c)) || !origin_fits((b->flags & series_flag::LIBRARY) != 0))
        return nullptr;
    plan::count(plan::C_LITERAL_BRANCH);
    return c;
}

cell_t* eval_branch_pushed(const cell_t* block) {
    if (tracing_anywhere() || !short_ways) [[unlikely]] {
        // Traces show the <body> frame's enter and exit events.
        eval(block, false);
        return exits::pending ? nullptr : stack::top();
    }
    nested_position kept(stack::interpreted_mark != 0);  // as eval's
    cell_t* r = plan::enabled ? run_loop_block(block) : run_in_place<true>(block);
    if (r == nullptr) [[unlikely]]
        return nullptr;
    kept.restore();
    return r;
}

void eval_paren_pushed(const cell_t* paren) {
    if (tracing || !plan::enabled) [[unlikely]] {
        // Traces show the <body> frame's enter and exit events.
        eval(paren, false);
        return;
    }
    // eval's frame and code cell, so that errors count the same frames; only
    // the run of the expressions differs.
    nested_position kept(paren);
    cell_t* code = stack::push(paren);
    stack::mark_eval(&body_word);
    cell_t* r = run_loop_block<TYPE_paren>(code);
    if (r == nullptr) [[unlikely]]
        return;
    kept.restore();
    finish_call(code, true, r);
}

namespace {

// The value of the leaf c at pos: itself where it stands for itself, a
// word's plain value; nullptr for anything that runs.
[[gnu::always_inline]] inline const cell_t* leaf_value(const cell_t* c) {
    uint8_t ct = type_of(c);
    const cell_t* v = inert_q(ct) ? c : ct == TYPE_word ? peek_value(c) : nullptr;
    return v != nullptr && plain_value_q(type_of(v)) ? v : nullptr;
}

}  // namespace

int32_t push_leaf(const cell_t* code, int32_t pos, int32_t end) {
    if (!short_ways) return 0;
    int32_t live = end;
    const cell_t* c = live_cells(code, &live) + pos;
    if (pos >= live) return 0;
    const cell_t* v = leaf_value(c);
    if ((v == nullptr && type_of(c) != TYPE_lit_word) || operator_follows(c, pos, live)) return 0;
    if (v != nullptr) stack::push(v);
    else cell::set_type(stack::push(c), TYPE_word);
    return pos + 1;
}

int32_t eval_next(const cell_t* code, int32_t pos, int32_t end, bool push) {
    // A value standing for itself, or a word holding a plain value: with no
    // operator after it, nothing runs and nothing can fail, so it needs no
    // frame (reduce, print, all, any and case meet many such leaves); with
    // one, the operators run from the value as eval_expression runs them.
    // A lit-word with no operator after it is its word, as it stands.
    if (short_ways && push) [[likely]] {
        int32_t live = end;
        const cell_t* c = live_cells(code, &live) + pos;
        if (pos < live) {
            uint8_t ct = type_of(c);
            if (const cell_t* v = leaf_value(c)) {
                if (!operator_follows(c, pos, live)) {
                    stack::push(v);
                    return pos + 1;
                }
                check_native_stack();
                stack::mark_interp_native(&body_word);
                stack::push(v);
                pos = infix_loop(code, pos + 1, end, true);
                if (exits::pending) return pos;
                stack::unwind();
                return pos;
            }
            // A lit-word, as in reduce ['key value ...].
            if (ct == TYPE_lit_word && !operator_follows(c, pos, live)) {
                cell::set_type(stack::push(c), TYPE_word);
                return pos + 1;
            }
        }
    }
    stack::mark_interp_native(&body_word);
    pos = eval_expression(code, pos, end, false, true, false);
    if (exits::pending) return pos;
    if (push) stack::unwind();
    else stack::unwind_last();
    return pos;
}

int32_t do_next(const cell_t* block) {
    cell_t code = *block;
    int32_t head = block::head_index(&code);
    int32_t end = block::abs_length(&code);
    if (head >= end) {
        stack::set_last(&unset_value);
        return head < 0 ? 0 : head;
    }
    cell_t* stable = stack::push(&code);
    int32_t pos = eval_next(stable, head, end, true);
    if (exits::pending) return pos;
    cell_t r = *stack::top();
    stack::pop(2);
    stack::set_last(&r);
    return pos;
}

// Runs code (a cell that stays put and keeps its block alive, below the top)
// in the current frame, with no <body> frame of its own: reports leave <body>
// out anyway. The values are pushed above the current top, one at a time;
// returns the last one's cell (the top's), or nullptr when an exit is
// pending. The same positions, errors and exits as run_frame's.
template <bool check_origin> cell_t* run_in_place(const cell_t* code) {
    series_buffer_t* b = alloc::buffer(code->data2);
    int32_t end = b->used() >> 4;
    int32_t pos = block::head_index(code);
    if (pos < 0) pos = 0;
    cell_t* base = stack::top_slot;
    if (pos >= end) [[unlikely]] {
        // A loop over an empty body evaluates nothing else: an interrupt
        // must reach it here.
        check_native_stack();
        stack::push_slot()->header = TYPE_unset;
        return base;
    }
    bool track = !(b->flags & series_flag::LIBRARY);
    if constexpr (check_origin) {
        if (!origin_fits(!track)) [[unlikely]]
            return run_in_place_from_other_origin(code, !track);
    }
    for (;;) {
        if (track) {
            *position = *code;
            position->data1 = static_cast<uint32_t>(pos);
        }
        pos = eval_operand(b->head_cell() + pos, end, code, pos, end, false);
        if (exits::pending) [[unlikely]]
            return nullptr;
        b = alloc::buffer(code->data2);
        int32_t live = b->used() >> 4;
        if (live < end) end = live;
        if (pos >= end) break;
        stack::top_slot = base;
    }
    return base;
}

template cell_t* run_in_place<false>(const cell_t* code);
template cell_t* run_in_place<true>(const cell_t* code);

// --- expressions --------------------------------------------------------------------

namespace {

// The trace hooks of eval_expression, out of its lines: they run only while
// a tracer is on.

// The fetch event of the cell at pos. Returns the cell there afterwards
// (the tracer may have moved the code), or nullptr when the tracer cut the
// code short before it: then the expression is gone.
[[gnu::cold, gnu::noinline]] const cell_t* trace_fetch(const cell_t* code, int32_t pos,
                                                       int32_t end) {
    fire_event(event::FETCH, code, pos, nullptr, cell_at(code, pos));
    if (pos >= live_end(code, end)) return nullptr;
    return cell_at(code, pos);
}

[[gnu::cold, gnu::noinline]] void trace_push(const cell_t* code, int32_t pos, const cell_t* value) {
    fire_event(event::PUSH, code, pos, nullptr, value);
}

[[gnu::cold, gnu::noinline]] void trace_set(const cell_t* code, int32_t pos,
                                            const cell_t* reference, const cell_t* value) {
    fire_event(event::SET, code, pos, reference, value);
}

// The expression event of a value left in the result slot.
[[gnu::cold, gnu::noinline]] void trace_expression(const cell_t* code, int32_t pos) {
    fire_event(event::EXPR, code, pos, nullptr, stack::arguments);
}

// A paren while tracing: eval's own frame is the paren's, so that the trace
// shows its enter and exit events. It keeps stores into the result slot,
// else the value is pushed in place of the code cell.
[[gnu::cold, gnu::noinline]] int32_t traced_paren(const cell_t* c, int32_t pos, bool push) {
    eval(c, !push);
    return exits::pending ? pos : pos + 1;
}

// The steps of eval_expression, one for each kind of cell. Each pushes the
// expression's value (push) or leaves it in the result slot, and returns the
// position after what it took; after a pending exit, where it stopped.

// A value as it stands, or the value a word or get-word holds.
[[gnu::always_inline]] inline int32_t emit_value(const cell_t* v, const cell_t* code, int32_t pos,
                                                 bool push) {
    emit(v, push);
    if (tracing) [[unlikely]]
        trace_push(code, pos, stack::top());
    return pos + 1;
}

// A lit-word or lit-path: the cell as the word or path (as) it quotes.
template <uint8_t as>
[[gnu::always_inline]] inline int32_t emit_quoted(const cell_t* c, const cell_t* code, int32_t pos,
                                                  bool push) {
    emit(c, push);
    cell_t* r = push ? stack::top() : stack::arguments;
    cell::set_type(r, as);
    if constexpr (as == TYPE_path) r->data3 = 0;
    if (tracing) [[unlikely]]
        trace_push(code, pos, r);
    return pos + 1;
}

// The value of a word that names no call: unset and operators are errors,
// left pending where a plain try takes them (eval_expression returns at
// once then, as its catch of a thrown one does).
[[gnu::always_inline]] inline int32_t emit_word_value(const cell_t* c, const cell_t* v,
                                                      const cell_t* code, int32_t pos, bool push) {
    uint8_t vt = type_of(v);
    if (vt == TYPE_unset || vt == TYPE_op) [[unlikely]] {
        cell_t w = *c;
        fire_or_pend(vt == TYPE_unset ? err::no_value : err::no_op_arg, &w);
        return pos;
    }
    return emit_value(v, code, pos, push);
}

// An issue, which stands for itself; one naming the system context before a
// block is refused.
[[gnu::always_inline]] inline int32_t emit_issue(const cell_t* c, const cell_t* code, int32_t pos,
                                                 int32_t end, bool push) {
    if (pos + 1 < live_end(code, end) && type_of(c + 1) == TYPE_block) {
        int32_t s = symbol::resolve(word::symbol_of(c));
        if (s == system_symbol || s == system_global_symbol) fire(err::zuv_system);
    }
    emit(c, push);
    return pos + 1;
}

// The call of v (callable), named by the word c: while nothing is traced,
// `return` and the callees of simple call summary take their short ways,
// the rest the general call.
[[gnu::always_inline]] inline int32_t call_named(const cell_t* v, const cell_t* c,
                                                 const cell_t* code, int32_t pos, int32_t end,
                                                 bool push) {
    uint8_t vt = type_of(v);
    if (short_ways) [[likely]] {
        if (vt == TYPE_native && v->data1 == RETURN_SLOT) [[unlikely]]
            return eval_return(v, c, code, pos + 1, end);
        // Its summary read without building the cache: nothing here may
        // allocate while v and c still point into buffers.
        const cell_t* cache = alloc::buffer(v->data3)->head_cell() + 1;
        if (type_of(cache) == TYPE_block && call_summary::simple_q(cached_summary(cache)) &&
            vt != TYPE_routine) [[likely]]
            return call_direct(vt, v, c, cached_summary(cache), code, pos + 1, end, push);
    }
    return eval_code(v, code, pos + 1, end, push, pos, false);
}

// A word: the call it names, or its value.
[[gnu::always_inline]] inline int32_t word_expression(const cell_t* c, const cell_t* code,
                                                      int32_t pos, int32_t end, bool push) {
    const cell_t* v = _context::get(c);
    if (callable_q(type_of(v))) return call_named(v, c, code, pos, end, push);
    return emit_word_value(c, v, code, pos, push);
}

// A native, action, function or routine value in the code: called, unless
// it is taken as a value (as_value).
[[gnu::always_inline]] inline int32_t callee_expression(const cell_t* c, const cell_t* code,
                                                        int32_t pos, int32_t end, bool push,
                                                        bool as_value) {
    if (!as_value) return eval_code(c, code, pos + 1, end, push, -1, false);
    emit(c, push);
    return pos + 1;
}

// A paren in the current frame: its cell rides on the stack while it runs
// (it keeps the block alive), then its value takes that cell's place (push)
// or the result slot's. Returns pos itself when an exit is pending.
[[gnu::always_inline]] inline int32_t paren_in_place(const cell_t* c, int32_t pos, bool push) {
    cell_t* held = stack::push(c);
    nested_position kept(c);
    cell_t* r = run_in_place(held);
    if (r == nullptr) [[unlikely]]
        return pos;
    kept.restore();
    cell_t* target = push ? held : stack::arguments;
    *target = *r;
    stack::top_slot = target + 1;
    return pos + 1;
}

[[gnu::always_inline]] inline int32_t paren_expression(const cell_t* c, int32_t pos, bool push) {
    if (tracing) [[unlikely]]
        return traced_paren(c, pos, push);
    return paren_in_place(c, pos, push);
}

// A path: a refined call in one pass while nothing is traced, else the walk.
[[gnu::always_inline]] inline int32_t path_expression(const cell_t* c, const cell_t* code,
                                                      int32_t pos, int32_t end, bool push) {
    cell_t path = *c;
    int32_t after = short_ways ? call_refined(&path, code, pos, end, push) : -1;
    return after >= 0 ? after : eval_path(&path, code, pos, end, false, false, push, false);
}

[[gnu::always_inline]] inline int32_t get_path_expression(const cell_t* c, const cell_t* code,
                                                          int32_t pos, int32_t end, bool push) {
    cell_t path = *c;
    return eval_path(&path, code, pos, end, false, true, push, false);
}

// A set-word and the expression after it, stored. The value has had its
// lookahead already: nothing follows in eval_expression but the expression
// event.
[[gnu::always_inline]] inline int32_t set_word_expression(const cell_t* c, const cell_t* code,
                                                          int32_t pos, int32_t end, bool push) {
    stack::mark_interp_native(c);
    stack::push(c);
    if (tracing) [[unlikely]]
        trace_push(code, pos, stack::arguments);
    if (pos + 1 >= live_end(code, end)) {
        cell_t w = *stack::arguments;
        fire(err::need_value, &w);
    }
    pos = eval_expression(code, pos + 1, end, false, true, false);
    if (exits::pending) return pos;
    if (tracing) [[unlikely]]
        trace_set(code, pos, stack::arguments, stack::arguments + 1);
    store_set_word();
    if (push) stack::unwind();
    else stack::unwind_last();
    if (tracing && !push) [[unlikely]]
        trace_expression(code, pos);
    return pos;
}

// A set-path and the expression after it, stored through the path walk; the
// same frame of the value and the same events as a set-word's.
[[gnu::always_inline]] inline int32_t set_path_expression(const cell_t* c, const cell_t* code,
                                                          int32_t pos, int32_t end, bool push) {
    cell_t path = *c;
    // Evaluating the value may drop the path from the code.
    collector::root_cell keep_path(&path);
    if (pos + 1 >= live_end(code, end)) fire(err::need_value, &path);
    stack::mark_interp_native(&set_path_word);
    pos = eval_expression(code, pos + 1, end, false, true, false);
    if (exits::pending) return pos;
    if (tracing) [[unlikely]]
        trace_set(code, pos, &path, stack::arguments);
    eval_path(&path, code, pos, end, true, false, true, false);
    if (exits::pending) return pos;
    if (push) stack::unwind();
    else stack::unwind_last();
    if (tracing && !push) [[unlikely]]
        trace_expression(code, pos);
    return pos;
}

// The infix lookahead after the value just pushed or left: only a word can
// be an operator, so most expressions stop at the first test.
[[gnu::always_inline]] inline int32_t infix_lookahead(const cell_t* code, int32_t pos, int32_t end,
                                                      bool push) {
    const cell_t* next = live_cells(code, &end) + pos;
    if (pos < end && type_of(next) == TYPE_word) return infix_loop(code, pos, end, push);
    return pos;
}

}  // namespace

int32_t eval_expression(const cell_t* code, int32_t pos, int32_t end, bool no_infix, bool push,
                        bool as_value) try {
    check_native_stack();
    // Fetch.
    const cell_t* c = cell_at(code, pos);
    if (tracing) [[unlikely]] {
        c = trace_fetch(code, pos, end);
        if (c == nullptr) [[unlikely]] {
            emit(&unset_value, push);
            return pos + 1;
        }
    }
    // The value, by the cell's type. Set-words and set-paths end the
    // expression: their value had its lookahead.
    switch (type_of(c)) {
    case TYPE_word: pos = word_expression(c, code, pos, end, push); break;
    case TYPE_set_word: return set_word_expression(c, code, pos, end, push);
    case TYPE_paren: pos = paren_expression(c, pos, push); break;
    case TYPE_lit_word: pos = emit_quoted<TYPE_word>(c, code, pos, push); break;
    case TYPE_get_word: pos = emit_value(_context::get(c), code, pos, push); break;
    case TYPE_issue: pos = emit_issue(c, code, pos, end, push); break;
    case TYPE_native:
    case TYPE_action:
    case TYPE_function:
    case TYPE_routine: pos = callee_expression(c, code, pos, end, push, as_value); break;
    case TYPE_op: fire(err::not_done);
    case TYPE_path: pos = path_expression(c, code, pos, end, push); break;
    case TYPE_lit_path: pos = emit_quoted<TYPE_path>(c, code, pos, push); break;
    case TYPE_set_path: return set_path_expression(c, code, pos, end, push);
    case TYPE_get_path: pos = get_path_expression(c, code, pos, end, push); break;
    default: pos = emit_value(c, code, pos, push); break;
    }
    // The infix lookahead, unless an exit is pending.
    if (!no_infix && !exits::pending) pos = infix_lookahead(code, pos, end, push);
    // The expression event.
    if (tracing && !push && !exits::pending) [[unlikely]]
        trace_expression(code, pos);
    return pos;
} catch (const raised_error& e) {
    // An error a plain try catches goes on from here as a pending exit: the
    // unwinder's walk ends at the nearest expression, not at the try.
    if (!e.as_exit) throw;
    exits::pending = exits::THROW_ERROR;
    return pos;
}

// A paren as eval_expression runs it while nothing is traced, its value
// pushed, with the lookahead after it unless it is an operator's operand
// (infix).
[[gnu::noinline]] int32_t eval_paren(const cell_t* c, const cell_t* code, int32_t pos, int32_t end,
                                     bool infix) {
    check_native_stack();
    int32_t after = paren_in_place(c, pos, true);
    if (after == pos || infix) return after;  // an exit is pending, or no lookahead
    return lookahead(code, after, end);
}

// A set-word with a value after it, as eval_expression runs it while nothing
// is traced: the word's frame, its value through the operand path, the store.
[[gnu::noinline]] int32_t eval_set_word(const cell_t* c, int32_t live, const cell_t* code,
                                        int32_t pos, int32_t end) {
    check_native_stack();
    stack::mark_interp_native(c);
    stack::push(c);
    pos = eval_operand(c + 1, live, code, pos + 1, end, false);
    if (exits::pending) return pos;
    store_set_word();
    stack::unwind();
    return pos;
}

// --- the infix lookahead's cold ways -------------------------------------------------

// The operator at pos once its fetch has been traced: the hook runs code
// that may move the block and the operator's context, so both are read
// again. nullptr when the word there no longer holds an operator.
[[gnu::cold, gnu::noinline]] const cell_t* traced_operator(const cell_t* code, int32_t pos,
                                                           int32_t* end, const cell_t** cells) {
    fire_event(event::FETCH, code, pos, nullptr, cell_at(code, pos));
    *cells = live_cells(code, end);
    if (pos >= *end || type_of(*cells + pos) != TYPE_word) return nullptr;
    const cell_t* v = peek_value(*cells + pos);
    return v != nullptr && type_of(v) == TYPE_op ? v : nullptr;
}

// The operator w (its fast-path code f) on the last pushed cell and the
// operand after w, through its routine, when that operand needs no
// evaluation: right is the cell itself, or the value of the word there.
// False when the operand must be evaluated: the call then takes the usual
// way.
[[gnu::noinline, gnu::cold]] bool fast_routine(fast_op f, const cell_t* op, const cell_t* w,
                                               const cell_t* right) {
    // The routines call what start-up defined (a runtime made without the
    // library has none of it).
    if (f >= FAST_REMAINDER || start_up_value(op::wrapped_type(op), op->data1) == nullptr)
        return false;
    if (type_of(w + 1) == TYPE_word) {
        uint8_t rt = type_of(right);
        if (callable_q(rt) || rt == TYPE_unset || rt == TYPE_op) return false;
    } else if (!inert_q(type_of(right))) {
        return false;
    }
    if (fast_math_q(f)) actions::math_op_top(actions::routine_code(f), w, right);
    else actions::compare_op_top(actions::routine_code(f), w, right);
    return true;
}

}  // namespace zuv::interpreter
