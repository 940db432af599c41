// The turns of while, until, forever, loop, repeat, foreach and forall, written once
// for whoever runs their blocks: the natives (a loop_body per block) and a
// plan's loop node, which runs the blocks from the nested plans it holds
// (interpreter/plans/loops.cpp). A turn object has turn(), eval_here of its block into the
// current result slot (the loop frame's base).
//
// Every loop marks a loop frame (the target of break and continue) right
// above its own arguments and evaluates its body into that frame's base cell.
// After each evaluation the loop tests exits::pending once: zero goes on;
// continue and break are the loop's own (taken here); anything else (return,
// exit, throw) has already unwound past the loop frame and passes on.
#pragma once

#include <cstdint>

#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/datatype.h"
#include "datatypes/integer.h"
#include "datatypes/series.h"
#include "interpreter/interpreter.h"
#include "natives/natives.h"
#include "runtime/exits.h"
#include "runtime/fire.h"
#include "runtime/stack.h"

namespace zuv::natives {

enum class step { NEXT, CONTINUE, BREAK, PASS };

// The iteration check after a body: NEXT for nothing pending, CONTINUE for
// continue (a loop that tests after its body skips the test), BREAK for
// break, PASS for an exit that is not the loop's.
inline step after_body() {
    uint32_t p = exits::pending;
    if (p == 0) [[likely]]
        return step::NEXT;
    if (p == exits::THROW_CONTINUE) {
        exits::pending = 0;
        return step::CONTINUE;
    }
    if (p == exits::THROW_BREAK) {
        exits::pending = 0;
        return step::BREAK;
    }
    return step::PASS;
}

// Runs f, which runs user code: a body or condition, or a step of the loop
// whose change may call an object's change handler. Answers whether an exit
// is pending afterwards. A handler that breaks or throws ends the action
// that called it with exits::escape, and its exit is pending here as after
// any evaluation.
template <typename F> inline bool exit_after(F&& f) {
    try {
        interpreter::poll_interrupt();
        f();
    } catch (const exits::escape&) {
    }
    return exits::pending != 0;
}

// The check after a step of the loop that may call an object's change
// handler (setting the loop's words, removing the entries of remove-each):
// break or continue from the handler ends the loop, as break does; any other
// exit passes on. The exit unwound the frames to this loop's (the innermost)
// already: a loop further out that took it would read a frame that is gone.
inline step after_step() {
    if (exits::pending == 0) [[likely]]
        return step::NEXT;
    if (exits::pending == exits::THROW_BREAK || exits::pending == exits::THROW_CONTINUE) {
        exits::pending = 0;
        return step::BREAK;
    }
    return step::PASS;
}

// A step of the loop through exit_after and after_step.
template <typename F> inline step guarded_step(F&& f) {
    exit_after(f);
    return after_step();
}

// The same for a write of the loop's words once a turn, which a run of the
// body follows (and polls the interrupt).
template <typename F> inline step guarded_set(F&& f) {
    try {
        f();
    } catch (const exits::escape&) {
    }
    return after_step();
}

// Runs the loop's body once over the base: the iteration check of what it
// left pending (after_body).
template <class Turn> inline step run_body(cell_t* base, Turn& body) {
    stack::top_slot = base;
    if (!exit_after([&] { body.turn(); })) [[likely]]
        return step::NEXT;
    return after_body();
}

// A loop gives the position back once it ended by itself or by break, as
// a block eval runs does, once for all its runs of the body: an error later
// in the expression that ran it is near that expression. After an error or
// an exit it passes on, the position stays where that happened. The loop
// runs as f: an error thrown out of it skips the giving back, with no count
// of the exceptions in flight read at each start.
template <typename F> inline void giving_position_back(F&& f) {
    interpreter::nested_position kept{stack::interpreted_mark != 0};
    f();
    if (!exits::pending) kept.restore();
}

// Marks the loop frame above the arguments; its base starts unset (the
// value of a loop that runs no body).
inline cell_t* mark_loop(int32_t number, cell_t* first_free) {
    stack::top_slot = first_free;
    cell_t* base = stack::mark_loop(word_of(number));
    base->header = TYPE_unset;
    return base;
}

inline void result_none() {
    stack::arguments->header = TYPE_none;
    stack::keep();
}

// while's turns over its arguments (condition, body), inside its frame.
template <class Turn> inline void while_turns(Turn& test, Turn& body) {
    cell_t* base = mark_loop(id::while_, stack::arguments + 2);
    for (;;) {
        stack::top_slot = base;
        if (exit_after([&] { test.turn(); })) [[unlikely]] {
            if (exits::pending == exits::THROW_BREAK || exits::pending == exits::THROW_CONTINUE) {
                exits::pending = 0;
                fire(err::while_cond);
            }
            return;
        }
        if (!truthy_strict(base)) break;
        step s = run_body(base, body);
        if (s == step::BREAK) break;
        if (s == step::PASS) return;
    }
    stack::unwind();
    stack::arguments->header = TYPE_unset;
    stack::keep();
}

// until's turns over its argument (the body), inside its frame.
template <class Turn> inline void until_turns(Turn& body) {
    cell_t* base = mark_loop(id::until, stack::arguments + 1);
    for (;;) {
        step s = run_body(base, body);
        if (s == step::BREAK) break;
        if (s == step::PASS) return;
        if (s == step::CONTINUE) continue;
        if (truthy_strict(base)) break;
    }
    stack::unwind_last();
}

// forever's turns over its argument (the body), inside its frame.
template <class Turn> inline void forever_turns(Turn& body) {
    cell_t* base = mark_loop(id::forever, stack::arguments + 1);
    for (;;) {
        step s = run_body(base, body);
        if (s == step::BREAK) break;
        if (s == step::PASS) return;
    }
    stack::unwind_last();
}

// loop's turns over its arguments (count, body), inside its frame.
template <class Turn> inline void loop_turns(Turn& body) {
    cell_t* count = stack::arguments;
    int32_t n = loop_count_at(count);
    if (n < 1) {
        result_none();
        return;
    }
    cell_t* base = mark_loop(id::loop, count + 2);
    for (int32_t i = 0; i < n; i++) {
        step s = run_body(base, body);
        if (s == step::BREAK) break;
        if (s == step::PASS) return;
    }
    stack::unwind_last();
}

// repeat's turns over its arguments (word, count, body), inside its frame.
template <class Turn> inline void repeat_turns(Turn& body) {
    cell_t* word = stack::arguments;
    cell_t* counter = word + 1;
    int32_t n = loop_count_at(counter);
    if (n < 1) {
        result_none();
        return;
    }
    // The counter lives in its own cell: the body may set the word to
    // anything without changing the number of iterations.
    integer::make_at(counter, 1);
    cell_t* base = mark_loop(id::repeat, word + 3);
    cell_t* slot = word_frame_slot(word);
    for (;;) {
        if (slot != nullptr) {
            *slot = *counter;
        } else {
            step set = guarded_set([&] { _context::set(word, counter); });
            if (set == step::BREAK) break;
            if (set == step::PASS) return;
        }
        step s = run_body(base, body);
        if (s == step::BREAK) break;
        if (s == step::PASS) return;
        if (--n == 0) break;
        counter->data2 += 1;
    }
    stack::unwind_last();
}

// Above the arguments of foreach or remove-each at a (its words, series and
// body), the loop's own copy of the series, which it steps on, then of its
// words; returns the series' copy.
inline cell_t* push_state(cell_t* a) {
    stack::top_slot = a + 3;
    cell_t* state = stack::push(a + 1);
    stack::push(a);
    return state;
}

// foreach_next over a block of any kind for one word whose value lives at
// slot (one_word_slot): the element stored there straight.
inline bool block_step(cell_t* state, cell_t* slot) {
    int32_t i = block::head_index(state);
    if (i < 0) i = 0;
    if (i >= block::abs_length(state)) return false;
    cell_t v = *block::rs_abs_at(state, i);
    state->data1 = static_cast<uint32_t>(i + 1);
    *slot = v;
    return true;
}

// foreach's turns over its arguments (words, series, body), inside its
// frame.
template <class Turn> inline void foreach_turns(Turn& body) {
    cell_t* a = stack::arguments;
    // The loop steps on its own copy of the series: setting the variable
    // that held it does not change the iteration.
    cell_t* state = push_state(a);
    int32_t n = foreach_words(a, state);
    int32_t map_position = 0;
    cell_t* base = mark_loop(id::foreach, state + 2);
    if (cell_t* slot = one_word_slot(state, n)) {
        while (block_step(state, slot)) {
            step s = run_body(base, body);
            if (s == step::BREAK) break;
            if (s == step::PASS) return;
        }
        stack::unwind_last();
        return;
    }
    for (;;) {
        bool more = false;
        step set = guarded_set([&] { more = step_once(state, n, &map_position); });
        if (set == step::PASS) return;
        if (set == step::BREAK || !more) break;
        step s = run_body(base, body);
        if (s == step::BREAK) break;
        if (s == step::PASS) return;
    }
    stack::unwind_last();
}

// forall's turns over its arguments (word, body), inside its frame.
template <class Turn> inline void forall_turns(Turn& body) {
    cell_t* word = stack::arguments;
    cell_t* v = _context::get(word);
    uint8_t t = type_of(v);
    if (!series::series_q(t)) {
        cell_t fn = *word_of(id::forall);
        cell_t type;
        datatype::make_at(&type, t);
        cell_t w = *word;
        fire(err::expect_arg, &fn, &type, &w);
    }
    stack::top_slot = word + 2;
    cell_t* saved = stack::push(v);
    cell_t* base = mark_loop(id::forall, saved + 1);
    bool ended = false;
    step first = guarded_step([&] { ended = forall_next(word, saved, false); });
    if (first == step::PASS) return;
    if (first == step::BREAK) {
        stack::unwind_last();
        return;
    }
    while (!ended) {
        step done = run_body(base, body);
        if (done == step::BREAK) {
            // The word stays where the break left it.
            stack::unwind_last();
            return;
        }
        if (done == step::PASS) return;
        step s = guarded_step([&] { ended = forall_next(word, saved, true); });
        if (s == step::PASS) return;
        if (s == step::BREAK) {
            stack::unwind_last();
            return;
        }
    }
    if (guarded_step([&] { forall_end(word, saved); }) == step::PASS) return;
    stack::unwind_last();
}

}  // namespace zuv::natives
