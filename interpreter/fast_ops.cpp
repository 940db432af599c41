/*
 * Runs arithmetic, comparisons, block navigation and picks on the interpreter's argument stack,
 * answering common cases without a call and otherwise making the full call. The first part holds
 * the out-of-line helpers that fast_compute dispatches to: compare_values goes through the left
 * type's quiet compare, same_values through same?, and scalar_math through a type's quiet
 * arithmetic. Each writes its answer into the left cell only on success. The action routines try
 * fast_compute on a copy (or, in the "top" variants, on the last pushed cell). When that fails,
 * call_through_frame pushes the action or native, marks a native frame named by the word, pushes
 * copied operands and runs the checked call. Every path returns false or falls back while
 * general_path_only is set.
 */
#include "interpreter/fast_ops.h"

#include "datatypes/block.h"
#include "datatypes/date.h"
#include "datatypes/function.h"
#include "datatypes/logic.h"
#include "datatypes/money.h"
#include "datatypes/none.h"
#include "datatypes/pair.h"
#include "datatypes/quiet_math.h"
#include "datatypes/series.h"
#include "datatypes/time.h"
#include "datatypes/tuple.h"
#include "interpreter/interpreter.h"
#include "interpreter/plans/nodes.h"
#include "natives/values.h"
#include "runtime/exits.h"
#include "runtime/fire.h"
#include "runtime/stack.h"

namespace zuv::interpreter {

// Defined here but incremented only by the inline compares in the header, and only while
// plan::counting is set.
uint64_t quiet_char_compares = 0;
uint64_t quiet_date_compares = 0;
uint64_t quiet_float_compares = 0;

bool compare_values(fast_op f, cell_t* left, const cell_t* right) {
    uint8_t lt = type_of(left);
    // Types at or past TYPE_SLOTS have no table entry and take the false return, as do types whose
    // entry is null.
    action_fn::compare_t quiet = lt < TYPE_SLOTS ? quiet_compare_table[lt] : nullptr;
    if (quiet == nullptr || !plain_value_q(type_of(right)) || general_path_only) return false;
    // The fast_op comparisons follow the cmp codes in the same order, so this yields the cmp code:
    // FAST_LESSER (10) minus FAST_EQUAL (7) gives 3.
    int32_t op = f - FAST_EQUAL;
    // The compare takes its operands writable; it changes neither.
    cell_t r = *right;
    int32_t d = quiet(left, &r, op);
    // The type asks for the native's own call; left has not been written yet, so returning false
    // leaves it intact.
    if (d == actions::cmp::ASK_CALL) return false;
    bool truth;
    if (d == -2) {
        // Not comparable: unequal, and an ordering is the call's error.
        if (op >= actions::cmp::LESSER) return false;
        // This relies on the three equality codes coming before LESSER. An incomparable pair makes
        // equal? and strict-equal? false and not-equal? true.
        truth = op == actions::cmp::NOT_EQUAL;
    } else {
        truth = actions::truth_of(d, op);
    }
    // This is the only write to left, so every false return above leaves the operand as the caller
    // gave it.
    logic::make_at(left, truth);
    return true;
}

bool same_values(cell_t* left, const cell_t* right) {
    // A right value that an operator would call or refuse is left to the native's call, which
    // handles or raises for it.
    if (!plain_value_q(type_of(right)) || general_path_only) return false;
    logic::make_at(left, natives::same_q(left, right));
    return true;
}

modulo_way_t modulo_way;
empty_way_t empty_way;

bool empty_function_q(const cell_t* fn) {
    // A null entry means the hook was never installed, and then no function matches.
    return empty_way.entry != nullptr && type_of(fn) == TYPE_function &&
           routine::entry_at(function::code_of(fn)) == empty_way.entry;
}

bool modulo_op_q(const cell_t* op) {
    // Only an op! wrapping a function can be modulo; ops wrapping actions or natives are rejected
    // before the shared series is read.
    if (modulo_way.entry == nullptr || type_of(op) != TYPE_op ||
        op::wrapped_type(op) != TYPE_function)
        return false;
    // The op and the function share one more series (datatypes/op.h).
    const cell_t* code = function::more_far(op, function::MORE_CODE);
    // The code slot must hold an integer routine index whose entry is modulo's.
    return type_of(code) == TYPE_integer &&
           routine::entry_at(integer::get(code)) == modulo_way.entry;
}

bool scalar_math(fast_op f, cell_t* left, const cell_t* right) {
    int32_t code;
    // Only arithmetic fast ops have a math code. Comparisons, FAST_SAME, FAST_MODULO and FAST_NONE
    // return false before any type is read.
    switch (f) {
    case FAST_ADD: code = math_op::ADD; break;
    case FAST_SUBTRACT: code = math_op::SUBTRACT; break;
    case FAST_MULTIPLY: code = math_op::MULTIPLY; break;
    case FAST_DIVIDE: code = math_op::DIVIDE; break;
    case FAST_REMAINDER: code = math_op::REMAINDER; break;
    case FAST_AND: code = math_op::AND; break;
    case FAST_OR: code = math_op::OR; break;
    case FAST_XOR: code = math_op::XOR; break;
    default: return false;
    }
    if (general_path_only) return false;
    uint8_t lt = type_of(left);
    uint8_t rt = type_of(right);
    // A char and a logic! answer for themselves on the left only: a number
    // on the left with a char on the right is the number's arithmetic.
    if (lt == TYPE_char_) return char_::math_quiet(code, left, right);
    if (lt == TYPE_logic) return logic::math_quiet(code, left, right);
    // The type whose arithmetic answers: the left one's, but a number's and
    // a time's actions hand a sum with a date (a number's, any with these
    // types) to the right one's.
    uint8_t t = lt;
    // For example, integer 3 plus a money! value gives t = money, so money::math_quiet answers. A
    // time! plus a date! is answered by the date's math. Two integers reach the default and return
    // false.
    if (lt == TYPE_integer || lt == TYPE_float_ || (lt == TYPE_time && rt == TYPE_date)) t = rt;
    switch (t) {
    case TYPE_money: return money::math_quiet(code, left, right);
    case TYPE_pair: return pair::math_quiet(code, left, right);
    case TYPE_tuple: return tuple::math_quiet(code, left, right);
    case TYPE_time: return time::math_quiet(code, left, right);
    case TYPE_date: return date::math_quiet(code, left, right);
    default: return false;
    }
}

}  // namespace zuv::interpreter

namespace zuv::actions {

namespace {

using interpreter::native_number::equal_q;

// The action of a math code, by its number.
int32_t math_action(int32_t op) {
    // Codes without an action, such as the unassigned 3 and 4, raise not_done rather than calling
    // a wrong action.
    switch (op) {
    case math::ADD: return ACT_add;
    case math::SUBTRACT: return ACT_subtract;
    case math::MULTIPLY: return ACT_multiply;
    case math::OR: return ACT_or_t;
    case math::AND: return ACT_and_t;
    case math::XOR: return ACT_xor_t;
    default: fire(err::not_done);
    }
}

// The comparison natives are numbered in the order equal?, not-equal?,
// strict-equal?, lesser?, greater?, lesser-or-equal?, greater-or-equal?.
uint32_t compare_native(int32_t op) {
    // This maps cmp order to native order. LESSER_EQUAL (code 4) takes offset 5, lesser-or-equal?,
    // and GREATER (code 5) takes offset 4, greater?.
    static constexpr uint32_t offsets[7] = {0, 1, 2, 3, 5, 4, 6};
    if (op < cmp::EQUAL || op > cmp::GREATER_EQUAL) fire(err::not_done);
    return equal_q + offsets[op];
}

int32_t nav_action(int32_t code) {
    // Slot 0 is never read, because the range check below admits only codes 1 to 8.
    static constexpr int32_t actions_by_code[9] = {0,          ACT_length_q, ACT_index_q,
                                                   ACT_head_q, ACT_tail_q,   ACT_next,
                                                   ACT_back,   ACT_head,     ACT_tail};
    if (code < nav::LENGTH_Q || code > nav::TAIL) fire(err::not_done);
    return actions_by_code[code];
}

// The fallback: the action or native (by table index) called in a native
// frame named by word on the operands, exactly as the interpreter calls it.
// The result is pushed and returned.
[[gnu::cold, gnu::noinline]] cell_t* call_through_frame(uint8_t type, uint32_t index,
                                                        const cell_t* word, const cell_t* a,
                                                        const cell_t* b) {
    // The start-up value table is indexed from zero. A missing entry raises not_done instead of
    // pushing a null callee.
    const cell_t* callee = interpreter::start_up_value(type, index);
    if (callee == nullptr) fire(err::not_done);
    // Copies first: the operands may live in buffers that the call moves.
    cell_t name = *word;
    cell_t first = *a;
    cell_t second;
    if (b != nullptr) second = *b;
    // The order matters: the callee slot first, then the frame marked with the copied name, then
    // one or two operands. run_checked is given the operand count.
    cell_t* slot = stack::push(callee);
    stack::mark_interp_native(&name);
    stack::push(&first);
    if (b != nullptr) stack::push(&second);
    {
        // The entry's error must unwind this call: it reads the result.
        exits::no_landing thrown;
        interpreter::run_checked(slot, b != nullptr ? 2 : 1);
    }
    // The call's result sits in the frame's argument slot. It is moved into the callee's slot, so
    // the stack ends exactly one cell above where it began.
    cell_t* result = stack::arguments;
    stack::unwind();
    *slot = *result;
    stack::top_slot = slot + 1;
    return slot;
}

cell_t* math_fallback(int32_t op, const cell_t* word, const cell_t* left, const cell_t* right) {
    // Action and native numbers count from one, while the tables count from zero; fast_op_of adds
    // the one back.
    return call_through_frame(TYPE_action, static_cast<uint32_t>(math_action(op) - 1), word, left,
                              right);
}

cell_t* compare_fallback(int32_t op, const cell_t* word, const cell_t* left, const cell_t* right) {
    return call_through_frame(TYPE_native, compare_native(op) - 1, word, left, right);
}

// Lets the _int variants pass an immediate right operand as a temporary integer! cell.
inline cell_t int_cell(int32_t v) { return cell_t{TYPE_integer, 0, static_cast<uint32_t>(v), 0}; }

inline cell_t* push_logic(bool truth) {
    cell_t* c = stack::push_slot();
    logic::make_at(c, truth);
    return c;
}

// The pushed result replaces the cell under it (the left operand).
inline cell_t* replace_top(cell_t* result) {
    // The fallback pushed its result just above the left operand. For example, with left at slot k
    // and the result at k+1, k ends holding the result and the top is k+1.
    cell_t* below = result - 1;
    *below = *result;
    stack::top_slot = result;
    return below;
}

}  // namespace

namespace {

// The fast operation of a routine's code, FAST_NONE for a code with none.
interpreter::fast_op math_fast(int32_t op) {
    using namespace interpreter;
    switch (op) {
    case math::ADD: return FAST_ADD;
    case math::SUBTRACT: return FAST_SUBTRACT;
    case math::MULTIPLY: return FAST_MULTIPLY;
    case math::OR: return FAST_OR;
    case math::AND: return FAST_AND;
    case math::XOR: return FAST_XOR;
    default: return FAST_NONE;
    }
}
interpreter::fast_op compare_fast(int32_t op) {
    // Codes outside the seven comparisons give FAST_NONE. Otherwise cmp code 3 gives FAST_EQUAL +
    // 3, which is FAST_LESSER.
    if (op < cmp::EQUAL || op > cmp::GREATER_EQUAL) return interpreter::FAST_NONE;
    return static_cast<interpreter::fast_op>(interpreter::FAST_EQUAL + op);
}

// The truth of left op right when both are integers.
bool compare_inline(int32_t op, const cell_t* left, const cell_t* right, bool* truth) {
    // fast_compute writes its logic! into a copy, so the caller's left operand is never touched,
    // whether it succeeds or fails.
    cell_t r = *left;
    if (interpreter::general_path_only || !interpreter::fast_compute(compare_fast(op), &r, right))
        return false;
    *truth = logic::get(&r);
    return true;
}

}  // namespace

// --- arithmetic ----------------------------------------------------------------

cell_t* math_op(int32_t op, const cell_t* word, const cell_t* left, const cell_t* right) {
    // Computed on a copy because left is const and may live outside the stack; only success pushes
    // it.
    cell_t r = *left;
    if (!interpreter::general_path_only && interpreter::fast_compute(math_fast(op), &r, right))
        return stack::push(&r);
    return math_fallback(op, word, left, right);
}

cell_t* math_op_int(int32_t op, const cell_t* word, const cell_t* left, int32_t right) {
    cell_t r = int_cell(right);
    return math_op(op, word, left, &r);
}

cell_t* math_op_top(int32_t op, const cell_t* word, const cell_t* right) {
    cell_t* left = stack::top_slot - 1;
    // In place: the last pushed cell becomes the result, and nothing is pushed.
    if (!interpreter::general_path_only && interpreter::fast_compute(math_fast(op), left, right))
        return left;
    // math_fallback copies the operands before pushing, which matters because left is itself a
    // stack cell here.
    return replace_top(math_fallback(op, word, left, right));
}

cell_t* math_op_top_int(int32_t op, const cell_t* word, int32_t right) {
    cell_t r = int_cell(right);
    return math_op_top(op, word, &r);
}

// --- comparison ----------------------------------------------------------------

cell_t* compare_op(int32_t op, const cell_t* word, const cell_t* left, const cell_t* right) {
    bool truth;
    if (compare_inline(op, left, right, &truth)) return push_logic(truth);
    return compare_fallback(op, word, left, right);
}

cell_t* compare_op_int(int32_t op, const cell_t* word, const cell_t* left, int32_t right) {
    cell_t r = int_cell(right);
    return compare_op(op, word, left, &r);
}

bool compare_op_flag(int32_t op, const cell_t* word, const cell_t* left, const cell_t* right,
                     bool invert) {
    bool truth;
    // The fallback pushes its logic!; its truth is read and the cell popped, so the stack is as it
    // was on either path.
    if (!compare_inline(op, left, right, &truth)) {
        truth = logic::truthy(compare_fallback(op, word, left, right));
        stack::pop(1);
    }
    // This acts as xor: invert turns lesser? into not-lesser? without a second comparison.
    return truth != invert;
}

bool compare_op_int_flag(int32_t op, const cell_t* word, const cell_t* left, int32_t right,
                         bool invert) {
    cell_t r = int_cell(right);
    return compare_op_flag(op, word, left, &r, invert);
}

bool compare_op_last(int32_t op, const cell_t* word, const cell_t* left, const cell_t* right) {
    bool truth = compare_op_flag(op, word, left, right, false);
    // Both paths leave the stack unchanged, so the frame's result slot is written directly.
    logic::make_at(stack::arguments, truth);
    return truth;
}

bool compare_op_last_int(int32_t op, const cell_t* word, const cell_t* left, int32_t right) {
    cell_t r = int_cell(right);
    return compare_op_last(op, word, left, &r);
}

cell_t* compare_op_top(int32_t op, const cell_t* word, const cell_t* right) {
    cell_t* left = stack::top_slot - 1;
    bool truth;
    if (compare_inline(op, left, right, &truth)) {
        logic::make_at(left, truth);
        return left;
    }
    return replace_top(compare_fallback(op, word, left, right));
}

cell_t* compare_op_top_int(int32_t op, const cell_t* word, int32_t right) {
    cell_t r = int_cell(right);
    return compare_op_top(op, word, &r);
}

// --- blocks ----------------------------------------------------------------------

cell_t* series_nav(int32_t code, const cell_t* word, const cell_t* series) {
    // Non-blocks, and every call under general_path_only, go through the navigation action itself.
    if (type_of(series) != TYPE_block || interpreter::general_path_only) [[unlikely]]
        return call_through_frame(TYPE_action, static_cast<uint32_t>(nav_action(code) - 1), word,
                                  series, nullptr);
    // As the actions do it, a position past the tail included.
    int32_t index = block::head_index(series);
    // used() >> 4 is taken as the cell count, as pick_inline takes it.
    int32_t total = static_cast<int32_t>(alloc::buffer(series->data2)->used() >> 4);
    cell_t r = *series;
    switch (code) {
    case nav::LENGTH_Q:
        // With total 5, index 2 gives 3, and index 7 (past the tail) gives 0. A negative index
        // counts as 0 and gives 5.
        integer::make_at(&r, index > total ? 0 : total - (index < 0 ? 0 : index));
        break;
    // index? counts from one: the head position, index 0, answers 1.
    case nav::INDEX_Q: integer::make_at(&r, index + 1); break;
    case nav::HEAD_Q: logic::make_at(&r, index == 0); break;
    case nav::TAIL_Q: logic::make_at(&r, index >= total); break;
    case nav::NEXT:
        // next stops at total and back stops at 0. For example, with index 5 and total 5, next
        // leaves the position at 5.
        if (index < total) block::set_head_index(&r, index + 1);
        break;
    case nav::BACK:
        if (index > 0) block::set_head_index(&r, index - 1);
        break;
    case nav::HEAD: block::set_head_index(&r, 0); break;
    case nav::TAIL: block::set_head_index(&r, total); break;
    default: fire(err::not_done);
    }
    // r is a copy of the series cell, so only its position or type differs from the operand.
    return stack::push(&r);
}

cell_t* path_pick(const cell_t* word, const cell_t* value, int32_t index) {
    // The inline pick yields none for index 0 and for positions outside the block; every other
    // type goes through path evaluation.
    if (type_of(value) == TYPE_block && !interpreter::general_path_only) [[likely]]
        return stack::push(pick_inline(value, index));
    return interpreter::pick_through_path(word, value, index);
}

}  // namespace zuv::actions
