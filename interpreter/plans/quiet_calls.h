// Calls of natives and actions that need no frame: the series actions that
// only read or move a position (length?, tail?, head?, index?, next, back,
// head, tail, skip, at) on a type whose entry is the series one, odd? and
// even? of an integer, find of a char in a bitset, zero? of a plain number
// and min and max of two integers or two floats. Their entries raise nothing, allocate nothing,
// call nothing and read no frame for such arguments, so nothing could tell the frame from its
// absence: the entry runs over the arguments where they stand, with the set-word's frame around it
// left out too (plan_quiet_set_native). Any other argument, and every other callee, takes the
// framed call, which raises what it raises there.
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
    action_bit(ACT_even_q) | action_bit(ACT_find);
static_assert(ACT_length_q < 64 && ACT_tail_q < 64 && ACT_skip < 64 && ACT_at < 64 && ACT_find < 64,
              "the quiet actions' numbers fit one word of bits");

// The natives quiet_call may answer for, by their slot's low six bits.
constexpr uint64_t QUIET_NATIVES = uint64_t{1} << (natives::slot_of(natives::id::zero_q) & 63) |
                                   uint64_t{1} << (natives::slot_of(natives::id::min) & 63) |
                                   uint64_t{1} << (natives::slot_of(natives::id::max) & 63);

// Whether the callee may be one whose calls quiet_call answers: the test a
// call of any other pays, a few instructions. Read by the number's low six
// bits, it says yes to a few others, which quiet_call refuses.
[[gnu::always_inline]] inline bool quiet_callee_q(const cell_t* callee) {
    uint8_t t = type_of(callee);
    if (t == TYPE_action) return ((QUIET_ACTIONS >> ((callee->data1 + 1) & 63)) & 1) != 0;
    return t == TYPE_native && ((QUIET_NATIVES >> (callee->data1 & 63)) & 1) != 0;
}

// The call of callee on the count arguments at args, each checked against
// its spec, made with no frame where it is quiet (above): its value left at
// args[0], the stack's top and arguments as they were. False, nothing done,
// for anything else.
[[gnu::noinline]] bool quiet_call(const cell_t* callee, int32_t count, cell_t* args);

}  // namespace zuv::interpreter
