// The arithmetic of char! and logic! that the operators compute with no
// frame (interpreter/fast_ops.h, scalar_math): each answers as its type's
// action does on the operands left and right, the result in left, for the
// cases that raise nothing; false, left unchanged, for the others, which
// the action answers. Apart from char.h and logic.h, which nearly every
// source includes, as only the fast paths call them.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace zuv {

namespace char_ {
// A char on the left, a char or an integer on the right (math_op codes):
// not a zero divisor, nor a result outside the code points.
bool math_quiet(int32_t code, cell_t* left, const cell_t* right);
}  // namespace char_

namespace logic {
// and~, or~ or xor~ of two logic! values.
bool math_quiet(int32_t code, cell_t* left, const cell_t* right);
}  // namespace logic

}  // namespace zuv
