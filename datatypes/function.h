// function!: user-defined functions.
//
// A function is a spec block (arguments, refinements, locals, return type,
// documentation), a body block and a context that holds the arguments and
// locals while it runs. The cell: word 1 the context node (whose self value
// holds a copy of this cell), word 2 the spec node (head always 0), word 3
// the "more" node: a series of six cells (MORE_*), read from its head (a
// function made with a new frame keeps them in the frame's own series, after
// the frame's two cells: word 3 is then word 1's node). A function of the
// library may also carry compiled code: an index into the table of C++ entry
// points (datatypes/routine.h) kept in more[MORE_CODE]; a call runs that
// instead of interpreting the body.
//
// The call frame of a function, as callers build it: the arguments in spec
// order; each refinement as a logic! (false when unused) followed by its
// arguments (none when unused); then /local as one more refinement slot
// (false) followed by one none per local word.
#pragma once

#include <cstdint>

#include "datatypes/action_types.h"
#include "datatypes/unset.h"
#include "runtime/alloc.h"
#include "runtime/cell.h"

namespace zuv::function {

// Header bits from the spec's attribute block.
constexpr uint32_t FLAG_NO_TRACE = 1u << 9;
constexpr uint32_t FLAG_TRACE = 1u << 10;

// The more series. Its first MORE_SHORT cells are every function's; the two
// after them only a function that runs compiled code or was wrapped by an
// op! has, so that a method copied into each of 50,000 objects carries four
// cells, not six. Those two are read through more_far (unset! when absent)
// and written through more_far_slot (which grows the series to its full
// length): their indices are of another type, so `more` refuses them.
constexpr int32_t MORE_COUNT = 6;
constexpr int32_t MORE_SHORT = 4;
constexpr int32_t MORE_BODY = 0;  // deep copy of the body, or none
// Cell 1: the arguments cache (interpreter/arguments_cache.cpp), read by index.
constexpr int32_t MORE_OWNER = 2;  // integer!: node of the object context it belongs to; else unset
// The interpreter's plan of the body (interpreter/plans/plans.h): unset before the
// first call, integer! the calls counted after it, then the plan's block (a fixed series), or
// none when the body has no plan.
constexpr int32_t MORE_PLAN = 3;
enum class far_cell : int32_t { code = 4, op = 5 };
constexpr far_cell MORE_CODE =
    far_cell::code;  // integer!: compiled body's entry index; unset when none
constexpr far_cell MORE_OP =
    far_cell::op;  // for a function wrapped by an op!: a copy of the function

inline node_t context_of(const cell_t* fn) { return fn->data1; }
inline node_t spec_node(const cell_t* fn) { return fn->data2; }
inline node_t more_node(const cell_t* fn) { return fn->data3; }
// A cell of the more series; valid until the next allocation.
inline cell_t* more(const cell_t* fn, int32_t index) {
    return alloc::buffer(fn->data3)->head_cell() + index;
}
// A cell past the short part; unset! when the series has not grown to it.
inline const cell_t* more_far(const cell_t* fn, far_cell which) {
    series_buffer_t* s = alloc::buffer(fn->data3);
    auto index = static_cast<int32_t>(which);
    return s->used() > index * 16 ? s->head_cell() + index : &unset_value;
}
// The same cell to write, the series grown to MORE_COUNT cells first (may
// allocate); valid until the next allocation.
cell_t* more_far_slot(const cell_t* fn, far_cell which);

// A method copied into an object from a prototype holds its body lazily
// until something reads or runs it (datatypes/method_body.h): the cell at
// MORE_BODY is then a function! cell (no body is one): word 1 the object's
// context, word 2 a block shared by every copy of the same body and never
// handed out, header bits 11 to 29 the number of the object's words the
// body binds to (the object may gain more later). The collector keeps both as it keeps a
// function's. Whatever reads a body takes body_of; code that finds the cell
// no block takes it for no body, never for the shared one.
constexpr uint32_t LAZY_BODY_SHIFT = 11;
constexpr uint32_t LAZY_BODY_MAX_WORDS = (1u << (30 - LAZY_BODY_SHIFT)) - 1;
inline bool lazy_body_q(const cell_t* fn) { return type_of(more(fn, MORE_BODY)) == TYPE_function; }
// The body cell (none when the function has no body), a lazy one copied and
// bound first. May allocate: fn is read before anything is.
cell_t* body_of(const cell_t* fn);

// The events a callback takes (a lexer, parse or trace callback): all, unless
// the function's body begins with a block of event words; then bit e for each
// event_symbols[e] (canonical symbol ids) that the block names.
uint32_t event_mask(const cell_t* fn, const int32_t* event_symbols, int32_t count, uint32_t all);
// The compiled body's entry index, 0 when the function has none.
int32_t code_of(const cell_t* fn);

// Builds a function on the argument stack (the pushed cell) and returns its
// context node. spec: a block cell (a head above 0 is replaced by a copy
// from there); body: a block cell or nullptr/none; ctx 0 makes a context from
// the spec and binds the body to it; code 0: no compiled body; object_ctx 0:
// no owning object.
node_t push(const cell_t* spec, const cell_t* body, node_t ctx, int32_t code, node_t object_ctx,
            uint32_t flags);

// Checks a spec block; returns its attribute flags (FLAG_TRACE, FLAG_NO_TRACE)
// or raises bad-func-def, invalid-type-spec or dup-vars. Never changes the
// spec.
uint32_t validate_spec(const cell_t* spec);

// Frame slots of the locals from index start of the spec series: 1 for
// /local plus one per word after it; without /local 0, or -1 when must_have.
int32_t count_locals(node_t spec, int32_t start, bool must_have);
// Pushes logic false then n - 1 nones (the /local slot and the locals).
void init_locals(int32_t n);
// For a call from C++ that has pushed the first `given` values of a frame:
// pushes the rest, one slot per word of the function's context ctx, false
// for a refinement (off) and none for the others (their arguments, locals).
void fill_frame(node_t ctx, int32_t given);

// For the function native: pushes and returns the block of locals collected
// from the body's set-words (and loop words), appending them to the spec
// after /local. The spec is changed in place (and cut at /extern).
cell_t* collect_words(cell_t* spec, cell_t* body);

// Actions.
cell_t* make(cell_t* proto, cell_t* spec, int32_t type);
cell_t* reflect(cell_t* value, int32_t field);
int32_t form(cell_t* value, cell_t* buffer, bool part, int32_t limit);
int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how);
int32_t compare(cell_t* value1, cell_t* value2, int32_t op);

// Registers function! (parent context!).
void init();

}  // namespace zuv::function
