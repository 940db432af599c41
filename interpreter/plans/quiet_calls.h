// Calls of natives and actions that need no frame: the series actions that
// only read or move a position (length?, tail?, head?, index?, next, back,
// head, tail, skip, at) on a type whose entry is the series one, odd? and
// even? of an integer, zero? of a plain number and min and max of two
// integers. Their entries raise nothing, allocate nothing, call nothing and
// read no frame for such arguments, so nothing could tell the frame from
// its absence: the entry runs over the arguments where they stand, with the
// set-word's frame around it left out too (plan_quiet_set_native). Any other
// argument, and every other callee, takes the framed call, which raises
// what it raises there.
#pragma once

#include <cstdint>

#include "datatypes/actions.h"
#include "natives/ids.h"
#include "runtime/cell.h"

namespace zuv::interpreter {

constexpr uint64_t action_bit(int32_t act) { return uint64_t{1} << act; }
// The actions quiet_call may answer for.
constexpr uint64_t QUIET_ACTIONS =
    action_bit(ACT_length_q) | action_bit(ACT_tail_q) | action_bit(ACT_head_q) |
    action_bit(ACT_index_q) | action_bit(ACT_next) | action_bit(ACT_back) | action_bit(ACT_head) |
    action_bit(ACT_tail) | action_bit(ACT_skip) | action_bit(ACT_at) | action_bit(ACT_odd_q) |
    action_bit(ACT_even_q);
static_assert(ACT_length_q < 64 && ACT_tail_q < 64 && ACT_skip < 64 && ACT_at < 64,
              "the quiet actions' numbers fit one word of bits");

// Whether the callee is one whose calls quiet_call may answer: the test a
// call of any other pays.
[[gnu::always_inline]] inline bool quiet_callee_q(const cell_t* callee) {
    if (type_of(callee) == TYPE_action) {
        uint32_t act = callee->data1 + 1;
        return act < 64 && ((QUIET_ACTIONS >> act) & 1) != 0;
    }
    if (type_of(callee) != TYPE_native) return false;
    uint32_t slot = callee->data1;
    return slot == natives::slot_of(natives::id::zero_q) ||
           slot == natives::slot_of(natives::id::min) || slot == natives::slot_of(natives::id::max);
}

// The call of callee on the count arguments at args, each checked against
// its spec, made with no frame where it is quiet (above): its value left at
// args[0], the stack's top and arguments as they were. False, nothing done,
// for anything else.
[[gnu::noinline]] bool quiet_call(const cell_t* callee, int32_t count, cell_t* args);

}  // namespace zuv::interpreter
