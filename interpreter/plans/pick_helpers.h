// Functions whose body is a pick of their one argument: the library's
// `first` to `fifth` (`pick s 2`) and `last` (`pick s length? s`). A call of
// one from a plan, on a block, text or binary (or, for a pick of a constant
// index, a date, time, pair or tuple), takes the cell, character, byte or
// field the pick reaches with no frame (plan_call_pick); the builder marks such calls LEAF_PICK
// when it sees the body, and the run reads the body's cells again, so a function whose body was
// changed since runs as any other.
#pragma once

#include <cstdint>

#include "datatypes/actions.h"
#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/integer.h"
#include "datatypes/series.h"
#include "datatypes/word.h"
#include "runtime/alloc.h"
#include "runtime/cell.h"

namespace zuv::interpreter {

// Whether the word c of fn's body holds the action numbered act now.
[[gnu::always_inline]] inline bool holds_action_q(const cell_t* c, int32_t act) {
    if (type_of(c) != TYPE_word || c->data1 == 0) return false;
    const cell_t* v = _context::get(c);
    return type_of(v) == TYPE_action && static_cast<int32_t>(v->data1) + 1 == act;
}

// Whether the word c is fn's first argument.
[[gnu::always_inline]] inline bool first_argument_q(const cell_t* c, const cell_t* fn) {
    return type_of(c) == TYPE_word && c->data1 == function::context_of(fn) && c->data3 == 0;
}

// The first cell of fn's body when it is `pick s N` (count 3) or `pick s
// length? s` (count 4), its words holding the actions and s fn's argument;
// nullptr when the body is neither.
[[gnu::always_inline]] inline const cell_t* pick_body(const cell_t* fn, int32_t* count) {
    const cell_t* body = function::more(fn, function::MORE_BODY);
    if (type_of(body) != TYPE_block) return nullptr;
    series_buffer_t* b = alloc::buffer(body->data2);
    auto head = static_cast<int32_t>(body->data1);
    *count = (b->used() >> 4) - head;
    if (head < 0 || (*count != 3 && *count != 4)) return nullptr;
    const cell_t* c = b->head_cell() + head;
    if (!holds_action_q(c, ACT_pick) || !first_argument_q(c + 1, fn)) return nullptr;
    if (*count == 4 && (!holds_action_q(c + 2, ACT_length_q) || !first_argument_q(c + 3, fn)))
        return nullptr;
    return c;
}

// The index fn's body picks from its argument s (the block, text or binary
// the call is given): the integer of `pick s N`, the length of s for
// `pick s length? s`; 0 when the body is neither. Inline in the frameless
// call: out of line, its call saved four registers for some sixty
// instructions of checks.
[[gnu::always_inline]] inline int32_t picked_index(const cell_t* fn, const cell_t* s) {
    int32_t count;
    const cell_t* c = pick_body(fn, &count);
    if (c == nullptr) return 0;
    if (count == 3) return type_of(c + 2) == TYPE_integer ? integer::get(c + 2) : 0;
    if (s == nullptr) return 1;  // the builder's look: the shape is right
    series_buffer_t* sb = alloc::buffer(s->data2);
    auto units = static_cast<int32_t>(sb->used() >> 4);
    if (type_of(s) != TYPE_block) [[unlikely]] {
        // Text or binary: a length of its type's own is the call's to read.
        if (type_action_table[(type_of(s) << 8) + ACT_length_q - 1] !=
            reinterpret_cast<action_entry_t>(&series::length_q))
            return 0;
        units = static_cast<int32_t>(sb->used() >> series::shift_of(sb->unit()));
    }
    auto length = units - static_cast<int32_t>(s->data1);
    return length > 0 ? length : 0;
}

// The integer of a body `pick s N`; 0 for any other body, `pick s length?
// s` too (a value that is no series has a length of its type's own).
[[gnu::always_inline]] inline int32_t picked_constant(const cell_t* fn) {
    int32_t count;
    const cell_t* c = pick_body(fn, &count);
    if (c == nullptr || count != 3 || type_of(c + 2) != TYPE_integer) return 0;
    return integer::get(c + 2);
}

}  // namespace zuv::interpreter
