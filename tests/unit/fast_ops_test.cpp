// The fast-path routines give what the actions and natives give, in every
// variant: inline for integers, floats and blocks, through a call for the
// rest.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "console/launch.h"
#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/integer.h"
#include "datatypes/logic.h"
#include "datatypes/string.h"
#include "interpreter/fast_ops.h"
#include "interpreter/interpreter.h"
#include "lexer/lexer.h"
#include "molded.h"
#include "runtime/collector.h"
#include "runtime/exits.h"
#include "runtime/stack.h"
#include "startup/top_level.h"
#include "tests/unit/runtime_fixture.h"

namespace zuv {
namespace {

class FastOps : public testing::LibraryRuntime {
protected:
    void SetUp() override {
        testing::LibraryRuntime::SetUp();
        // Kept under everything the tests push; the compare_op_last variants write their logic
        // into stack::arguments, which this slot provides.
        stack::push(&none_value);  // a result slot for the "last" variants
    }

    // Reserves a stack slot marked unset and lets the lexer scan text into it. The code stays on
    // the stack until a caller moves top_slot back over it.
    static cell_t* load(const char* text) {
        cell_t* code = stack::push_slot();
        code->header = TYPE_unset;
        lexer::scan(code, reinterpret_cast<const uint8_t*>(text),
                    static_cast<int32_t>(std::strlen(text)), {}, nullptr, nullptr, nullptr,
                    nullptr);
        return code;
    }

    // The value of the one expression in text.
    static cell_t value_of(const char* text) {
        cell_t* code = load(text);
        // Evaluation leaves its result on top. That result is copied out before top_slot is moved
        // back to the slot load took, which drops both the code and the result.
        interpreter::eval(code, false);
        cell_t v = *stack::top();
        stack::top_slot = code;
        return v;
    }

    static std::string molded(const cell_t* v) {
        return zuv::test::molded(v, {.all = true, .flat = true});
    }

    // What body gives: the molded value it returns, or the error's id. The
    // stack is put back either way.
    template <typename F> static std::string outcome(F body) {
        // The top, the call frames and the arguments pointer are saved so that a body which pushes
        // or raises halfway is undone afterwards.
        cell_t* top = stack::top_slot;
        call_frame_t* ctop = stack::ctop;
        cell_t* args = stack::arguments;
        std::string r;
        try {
            cell_t v = body();
            r = molded(&v);
            // Mold shows no position: a series' index is part of its value.
            if (type_of(&v) == TYPE_block || type_of(&v) == TYPE_string)
                r += " at " + std::to_string(block::head_index(&v));
        } catch (const raised_error& e) {
            // Errors are compared by their numeric id only, so a fast path matches the action only
            // if it raises the same error.
            r = "error " + std::to_string(static_cast<int>(e.id));
        }
        stack::top_slot = top;
        stack::ctop = ctop;
        stack::arguments = args;
        // Pending exits are cleared so that an error in one case does not carry over into the
        // next.
        exits::pending = 0;
        return r;
    }

    static std::string evaluated(const std::string& text) {
        return outcome([&] { return value_of(text.c_str()); });
    }
};

// The pairs cover int32 overflow at both ends (2147483647 + 1, -2147483648 - 1, -2147483648 * -1),
// a product past int32 (65536 * 65536), and integer mixed with float. They also include a pair,
// strings, a string with an integer, and none on either side.
const char* const operands[][2] = {
    {"2147483647", "1"}, {"-2147483648", "1"}, {"-2147483648", "-1"}, {"65536", "65536"},
    {"7", "7"},          {"3", "-5"},          {"1", "1.5"},          {"1.5", "2.25"},
    {"1x2", "3"},        {"\"a\"", "\"b\""},   {"\"a\"", "1"},        {"#(none)", "1"},
    {"1", "#(none)"},
};

TEST_F(FastOps, MathVariantsGiveWhatTheActionGives) {
    const struct {
        int32_t op;
        const char* action;
    } ops[] = {{actions::math::ADD, "add"},
               {actions::math::SUBTRACT, "subtract"},
               {actions::math::MULTIPLY, "multiply"},
               {actions::math::AND, "and~"},
               {actions::math::OR, "or~"},
               {actions::math::XOR, "xor~"}};
    for (auto& o : ops) {
        // The same word cell is handed to every variant and every operand pair.
        cell_t word = value_of("'add");
        for (auto& p : operands) {
            // The expected outcome comes from running the action through the interpreter on the
            // same text, before the operands are made.
            std::string expected = evaluated(std::string(o.action) + " " + p[0] + " " + p[1]);
            SCOPED_TRACE(std::string(o.action) + " " + p[0] + " " + p[1]);
            cell_t left = value_of(p[0]);
            // Rooting keeps each operand alive while later evaluations may collect.
            collector::root_cell keep_left(&left);
            cell_t right = value_of(p[1]);
            collector::root_cell keep_right(&right);
            // math_op takes both operands. math_op_top takes the left one from the stack top,
            // which is pushed inside outcome so that outcome's restore pops it again.
            EXPECT_EQ(outcome([&] { return *actions::math_op(o.op, &word, &left, &right); }),
                      expected);
            EXPECT_EQ(outcome([&] {
                          stack::push(&left);
                          return *actions::math_op_top(o.op, &word, &right);
                      }),
                      expected);
            // The _int variants take the right operand as a raw int32, so they are only tried when
            // it is an integer.
            if (type_of(&right) != TYPE_integer) continue;
            int32_t r = integer::get(&right);
            EXPECT_EQ(outcome([&] { return *actions::math_op_int(o.op, &word, &left, r); }),
                      expected);
            EXPECT_EQ(outcome([&] {
                          stack::push(&left);
                          return *actions::math_op_top_int(o.op, &word, r);
                      }),
                      expected);
        }
    }
}

TEST_F(FastOps, CompareVariantsGiveWhatTheNativeGives) {
    const char* natives[] = {"equal?",           "not-equal?", "strict-equal?",    "lesser?",
                             "lesser-or-equal?", "greater?",   "greater-or-equal?"};
    cell_t word = value_of("'equal?");
    // op indexes the natives array as well, so the cmp codes from EQUAL to GREATER_EQUAL must
    // follow the array's order.
    for (int32_t op = actions::cmp::EQUAL; op <= actions::cmp::GREATER_EQUAL; op++) {
        for (auto& p : operands) {
            std::string expected = evaluated(std::string(natives[op]) + " " + p[0] + " " + p[1]);
            SCOPED_TRACE(std::string(natives[op]) + " " + p[0] + " " + p[1]);
            cell_t left = value_of(p[0]);
            collector::root_cell keep_left(&left);
            cell_t right = value_of(p[1]);
            collector::root_cell keep_right(&right);
            auto as_logic = [](bool b) {
                cell_t c;
                logic::make_at(&c, b);
                return c;
            };
            EXPECT_EQ(outcome([&] { return *actions::compare_op(op, &word, &left, &right); }),
                      expected);
            EXPECT_EQ(outcome([&] {
                          stack::push(&left);
                          return *actions::compare_op_top(op, &word, &right);
                      }),
                      expected);
            EXPECT_EQ(outcome([&] {
                          return as_logic(
                              actions::compare_op_flag(op, &word, &left, &right, false));
                      }),
                      expected);
            // Inverted: the opposite truth, and nothing left on the stack.
            cell_t* top = stack::top_slot;
            // With true, compare_op_flag gives the opposite truth, so negating it must match the
            // native. The unchanged top_slot shows the call left nothing on the stack.
            std::string inverted = outcome([&] {
                return as_logic(!actions::compare_op_flag(op, &word, &left, &right, true));
            });
            EXPECT_EQ(inverted, expected);
            EXPECT_EQ(stack::top_slot, top);
            EXPECT_EQ(outcome([&] {
                          // compare_op_last writes its logic into the stack::arguments slot and
                          // returns the same truth, which the inner check compares.
                          bool b = actions::compare_op_last(op, &word, &left, &right);
                          EXPECT_EQ(logic::get(stack::arguments), b);
                          return *stack::arguments;
                      }),
                      expected);
            if (type_of(&right) != TYPE_integer) continue;
            int32_t r = integer::get(&right);
            EXPECT_EQ(outcome([&] { return *actions::compare_op_int(op, &word, &left, r); }),
                      expected);
            EXPECT_EQ(outcome([&] {
                          return as_logic(actions::compare_op_int_flag(op, &word, &left, r, false));
                      }),
                      expected);
            EXPECT_EQ(outcome([&] {
                          actions::compare_op_last_int(op, &word, &left, r);
                          return *stack::arguments;
                      }),
                      expected);
            EXPECT_EQ(outcome([&] {
                          stack::push(&left);
                          return *actions::compare_op_top_int(op, &word, r);
                      }),
                      expected);
        }
    }
}

TEST_F(FastOps, NavigationAtTheEndsGivesWhatTheActionGives) {
    // Indexed by the nav code. Entry 0 is never read, because the loop starts at LENGTH_Q.
    const char* actions_by_code[] = {nullptr, "length?", "index?", "head?", "tail?",
                                     "next",  "back",    "head",   "tail"};
    // A block at its head, inside, at its tail; a string takes the action.
    const char* series[] = {"[1 2 3]", "next [1 2 3]", "tail [1 2 3]",
                            "[]",      "next \"ab\"",  "#(none)"};
    cell_t word = value_of("'next");
    for (int32_t code = actions::nav::LENGTH_Q; code <= actions::nav::TAIL; code++) {
        for (const char* s : series) {
            std::string text = std::string(actions_by_code[code]) + " " + s;
            SCOPED_TRACE(text);
            std::string expected = evaluated(text);
            cell_t v = value_of(s);
            collector::root_cell keep(&v);
            EXPECT_EQ(outcome([&] { return *actions::series_nav(code, &word, &v); }), expected);
        }
    }
}

TEST_F(FastOps, PicksGiveWhatPathEvaluationGives) {
    const char* values[] = {"[1 2 3]", "next [1 2 3]", "tail [1 2 3]", "\"abc\"", "1x2", "#(none)"};
    // 0, -1 and 4 (past three items) are included, so out-of-range picks must also agree with path
    // evaluation.
    const int32_t indexes[] = {0, -1, 1, 2, 3, 4};
    cell_t word = value_of("'v");
    for (const char* v : values) {
        for (int32_t i : indexes) {
            // Builds text such as "v: [1 2 3] v/-1": v is set and then picked through a path in a
            // single evaluation.
            std::string text = std::string("v: ") + v + " v/" + std::to_string(i);
            SCOPED_TRACE(text);
            std::string expected = evaluated(text);
            cell_t value = value_of(v);
            collector::root_cell keep(&value);
            EXPECT_EQ(outcome([&] { return *actions::path_pick(&word, &value, i); }), expected);
        }
    }
}

// The plans' integer routine against the general one it stands in for: the
// same value where it answers, and where it declines the general one either
// declines too (the action raises) or makes the float of the exact result.
TEST_F(FastOps, IntegerRoutineAgreesWithTheGeneralOne) {
    // Both int32 limits, their neighbours and ±65536, so sums, products and divisions overflow for
    // some pairs.
    const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -65536,   -7, -2, -1, 0, 1, 2, 3,
                              7,         65536,         INT32_MAX};
    using namespace interpreter;
    // Every fast_op code from FAST_NONE through FAST_MODULO is tried on every pair of values.
    for (int32_t code = FAST_NONE; code <= FAST_MODULO; code++) {
        auto f = static_cast<fast_op>(code);
        for (int32_t l : values) {
            for (int32_t r : values) {
                SCOPED_TRACE("op " + std::to_string(code) + ": " + std::to_string(l) + ", " +
                             std::to_string(r));
                cell_t general{};
                integer::make_at(&general, l);
                cell_t right;
                integer::make_at(&right, r);
                // fast_compute writes its result into the left cell in place and returns whether
                // it handled the pair.
                bool general_done = fast_compute(f, &general, &right);
                cell_t planned{};
                integer::make_at(&planned, l);
                bool truthy = false;
                // fast_integers gets the raw operands as well, and reports the result's truth
                // through truthy.
                bool planned_done = fast_integers(f, &planned, l, r, &truthy);
                if (planned_done) {
                    ASSERT_TRUE(general_done);
                    EXPECT_EQ(type_of(&planned), type_of(&general));
                    EXPECT_EQ(molded(&planned), molded(&general));
                    // The truth reported alongside the result must match the truthiness of the
                    // value written.
                    EXPECT_EQ(truthy, logic::truthy(&planned));
                } else {
                    // Declined: the left cell as it was, and nothing the
                    // general routine gives as an integer or a logic.
                    EXPECT_EQ(type_of(&planned), TYPE_integer);
                    EXPECT_EQ(integer::get(&planned), l);
                    if (general_done) {
                        // Where only the general routine answers, its answer must be a float, such
                        // as the exact value of an overflowing integer result.
                        EXPECT_EQ(type_of(&general), TYPE_float_);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace zuv
