// Function-body plans: building, guards, verify mode and counters (the
// layout is in interpreter/plans/nodes.h; the interpreter runs them).
#pragma once

#include <cstdint>

#include "interpreter/plans/nodes.h"
#include "runtime/alloc.h"
#include "runtime/cell.h"
#include "runtime/route_counts.h"
#include "runtime/stamp.h"

namespace zuv::interpreter::plan {

// Whether calls build and run plans (unless ZUV_PLANS is 0 or
// ZUV_NO_FAST_PATHS is set), whether every planned block the runner takes is
// checked against its snapshot (ZUV_PLAN_VERIFY), and whether the counters are kept and printed
// at exit (ZUV_PLAN_COUNTS).
extern bool enabled;
extern bool verify;
// ZUV_PLANS=eager: a plan is built at a function's first call.
extern bool eager;
using routes::counting;

// The modification stamp (runtime/stamp.h): a plan runs only while the
// stamp it was checked at is current.
using stamp::epoch;

// Reads the switches (interpreter::init).
void init();

// The plan a function's more[MORE_PLAN] block holds (cell 0 its externals
// handle, cell 1 its address, then one copy of each node value that refers
// to something, which keeps what the plan expects alive).
[[gnu::always_inline]] inline pnode_t* held_plan(const cell_t* more_plan) {
    const cell_t* c = alloc::buffer(more_plan->data2)->head_cell() + 1;
    return reinterpret_cast<pnode_t*>(uintptr_t{c->data1} | (uintptr_t{c->data2} << 32));
}

// The plan of the function at slot (a stable cell), nullptr when it has none
// to run now: its first call only counts, its second builds the plan (a
// method copied into an object from a prototype counts more calls first); a
// plan whose blocks were changed is dropped for good (marked so: its memory
// goes with the function).
const pnode_t* of_function(const cell_t* slot);

// Verify mode: the block's cells against the plan's snapshot; a difference
// under an unchanged stamp is a write path that forgot the stamp, and a plan
// run while tracing is a write of tracing that forgot the guard byte: either
// stops the process with a message.
void verify_block(const pnode_t* head, const pnode_t* block, const cell_t* code);
// Verify mode, on a plan just built: every node carries only the flags and
// fields kinds.def gives its kind (a K_WORDREF those its owner's wordref
// flags name); a fault stops the process with a message.
void verify_kinds(const pnode_t* head);
// verify_block on every block of a plan: a run checks them as it begins,
// since it takes blocks of one expression and leaves without the loop.
// owner: the values node a function's run reads its BOUND_OWNER words in
// (plan_run::owner), 0 for a run that has none; verify mode checks that
// each such word's context is that object, as its builder found it.
void verify_plan(const pnode_t* head, uint32_t owner = 0);

// ZUV_PLAN_DUMP: prints each plan as it is built (dump.cpp).
extern bool dumping;
void dump(const pnode_t* head);

// The plan of body (build.cpp): fn_ctx the context whose words the runner
// reads in its frame (NO_CONTEXT: none), fn the function planned (a none
// cell for a block a loop runs); nullptr when the body gives none. *keep
// takes the block holding the plan's handle and its nodes' values: the
// caller makes it reachable before anything else allocates.
constexpr node_t NO_CONTEXT = ~node_t{0};
pnode_t* build_body(const cell_t* body, node_t fn_ctx, const cell_t* fn, node_t* keep);
// The block that holds the plan (memory from lowrt::allocate, its nodes
// and snapshots in place), kept_count cells after its two left unset for
// the caller to fill with the values the plan's nodes refer to, before
// anything else allocates: build_body's last step, and a sibling's copy
// (siblings.cpp). Registers the plan, whose memory goes with the block. May
// collect.
node_t plan_holder(pnode_t* plan, int32_t kept_count);
// Whether every block of the plan is as its snapshot holds it.
bool blocks_unchanged(const pnode_t* head);
// Whether the plan holds at the current stamp (its blocks compared with
// their snapshots once the stamp moved); a plan whose blocks changed is
// dropped for good, marked so.
bool current(pnode_t* head);

// The plan of a block a loop runs (blocks.cpp), kept in a table by the
// block's series and head. The first run only counts (ZUV_PLANS=eager: it
// builds); the second builds. A plan keeps its block alive while runs use
// it: a collection drops the entries no run used since the one before.
struct block_plan {
    node_t series;  // 0: a free entry
    uint32_t head;  // the block cell's index word
    pnode_t* plan;  // nullptr until built
    node_t keep;  // the block that holds the plan (build_body)
    // The function context whose words the plan reads in the frame: that
    // context's values while the run starts (0: none).
    node_t ctx;
    uint32_t active;  // runs in progress: the entry stays while any walks it
    uint32_t runs;  // runs of this plan: whether a rebuild pays; before its
                    // build, the runs counted towards it
    uint32_t wait;  // the runs counted before the build (0: not yet known)
    bool used;  // run since the last collection
    bool refused;  // the builder gave no plan
};
constexpr int32_t BLOCK_TABLE_BITS = 9;
extern block_plan block_table[1 << BLOCK_TABLE_BITS];
// The one entry a block's series may have.
inline block_plan* block_slot(node_t series) {
    return &block_table[(series * 2654435761u) >> (32 - BLOCK_TABLE_BITS)];
}
// The entry of the block at code with a plan to run now; nullptr otherwise.
// library: a block of library code run from library code, whose entry is
// keyed apart (LIBRARY_KEY in its head word): a run from user code never
// finds its plan, nor a run from library code a user block's.
constexpr uint32_t LIBRARY_KEY = 1u << 31;
block_plan* of_block(const cell_t* code, bool library = false);
// Drops every entry (a runtime started again).
void forget_blocks();

// What the builder reads of a callee, and a run that meets another callee
// where the plan expected one: the call summary of its arguments cache
// (empty while it has none); whether run_function may take its body as it
// stands (a block, no compiled code, no trace flags); whether that body is
// library code.
call_summary_t summary_of(const cell_t* callee);
bool plain_function_q(const cell_t* fn);
bool library_body_q(const cell_t* fn);
// Whether the arguments cache of the function fn can be made with no error
// raised (a spec changed since the function was made may raise one, which
// its call raises then): no set-word but return:, and type blocks of
// datatypes, typesets and words holding one.
bool quiet_spec_q(const cell_t* fn);
// Makes the arguments cache of fn when it is a function with none yet
// whose spec is quiet (quiet_spec_q), as its first call would make it
// before taking any argument: whether it was made. A method copied into
// each object of a prototype has none until its first call, and a run
// meeting such a copy where the plan expected another copy can take the
// planned call once it has a summary to compare. May allocate.
bool summary_made(const cell_t* fn);

// Counters (only while `counting`). C_STEP: expressions of a native's block
// (any, all, case) run from their nodes (native_blocks.cpp); C_QUIET_STEP:
// those of them an operator chain computed with no frame; C_QUIET_BRANCH:
// case's branches of one such chain (quiet_branch_value), and
// conditionals' branches of one set-word stored with no frame
// (quiet_branch_set, conditionals.cpp). C_REPEATED:
// calls a repeated_call made by the plain call's way (calls.cpp);
// C_KEPT_FRAME: those of them made in the frame the call before left
// marked.
// C_QUIET_TO: calls of to made with no frame (runner.cpp). C_TURN: loop
// turns run from the plan their loop holds (loop_turns.cpp). C_LEAF_NATIVE:
// calls of natives of leaf arguments made by their short way
// (plan_native_leaves); C_READ_NATIVE: those of READ_ARGUMENTS (paths,
// lanes or picks among the arguments). C_PAREN_PATH: reads and sets of paths with paren
// elements made in place (plans/paths.cpp). C_QUIET_PATH: set-words whose
// value, a path read in place, was stored with no frame (plan_quiet_set).
// C_QUIET_SETPATH: set-paths whose value, a leaf, was taken with no frame
// (plan_set_path).
// C_QUIET_MODULO: `//` steps computed with no call (helpers::small_modulo).
// C_APPLIED: frames of `apply` filled from a function's call summary
// (fetch_applied in calls.cpp).
// C_TEXT_PICK: picks of a character from text, or a byte from binary, made
// with no frame (runner.cpp). C_HELPER_PICK: calls of the library's first
// to fifth and last (pick_helpers.h) answered with no frame
// (plan_call_pick). C_PART_PICK: picks of a field or byte of a date, time,
// pair or tuple by an integer made with no frame (picked_unit), a helper's
// among them.
// C_SCALAR_PART_SET: set-paths of a part of a date, time, pair or tuple
// made in the cell holding it (set_part_in_place), planned or not.
// C_LITERAL_BRANCH: switch branches of one literal given with nothing run
// (literal_block_value, eval.cpp).
// C_QUIET_MAP: calls of select, find and put on a map made with no frame
// (plan_map_leaves).
// C_QUIET_SET_PICK: set-words whose value, a pick of a block by an integer,
// was stored with no frame (plan_quiet_set); C_QUIET_STEP_PICK: expressions
// of a native's block, such a pick, read with no frame (native_blocks.cpp).
// C_SHAPE_FIELD: path elements bound to a field of an object of another
// shape than the one they were bound to, found in the cache of fields by
// shape (rebind_field), planned or not.
// C_OWNER_PLAN: plans built whose words bound to the method copy's object
// are read in the running copy's (BOUND_OWNER). C_SHARED: method copies that
// took another copy's plan instead of building one (shared.cpp).
// C_QUOTED_LEAVES: calls of natives with quoted arguments, all of them
// leaves, made by the leaf natives' way (plan_quoted_leaves).
// C_ALL_ANY: calls of all and any whose block ran from the caller's plan
// with no call of the native (all_any.cpp); C_ALL_ANY_QUIET: those of them
// that marked no frame, every expression taken with nothing run.
// C_CASE: calls of case run from the caller's plan (case_node.cpp);
// C_CASE_QUIET: those of them that marked no frame.

// C_LOOP_NODE: loops of while, until, forever and loop run by their plan node, and
// C_LOOP_NODE_TURN their turns run from the node's nested plans (loops.cpp).
// C_CACHE_MADE: arguments caches a run made for a callee met in place of
// the one the plan expected (summary_made), so that its call took the
// planned way. C_QUIET_GET_SET: set-words whose value, a get-word's, was
// stored with no frame (plan_quiet_set). C_QUIET_CALL: calls of natives
// and actions made with no frame (quiet_calls.h), a set-word's among them.
// C_SIBLING: plans of functions made afresh copied from a sibling made
// from the same body instead of built (siblings.cpp), counted in C_BUILD
// too. C_NEAR_RETURN: returns landed on their function's frame past loops'
// and natives' frames with no walk of the frames (return_fetched, planned
// or not). C_NEAR_BREAK: branches of `break` or `continue` alone that landed on their
// loop's frame with no frame of the conditional's or the break's marked
// (conditionals.cpp). C_HELPER_OPERAND: operator steps whose right operand,
// a pick helper's call, was read and computed with no frame of the
// operator's or the helper's (plan_helper_operand). C_CALL_CONDITION: calls
// answered with no frame (call_conditions.cpp) as a conditional's condition,
// then taken as a lane's, or as an expression of all's, any's or case's block.
enum counter : int32_t {
    C_BUILD,
    C_NOT_PLANNED,
    C_INVALID,
    C_RUN,
    C_STEP,
    C_QUIET_STEP,
    C_QUIET_BRANCH,
    C_REPEATED,
    C_QUIET_TO,
    C_TURN,
    C_LEAF_NATIVE,
    C_READ_NATIVE,
    C_PAREN_PATH,
    C_QUIET_PATH,
    C_QUIET_SETPATH,
    C_QUIET_MODULO,
    C_APPLIED,
    C_TEXT_PICK,
    C_PART_PICK,
    C_SCALAR_PART_SET,
    C_LITERAL_BRANCH,
    C_QUIET_MAP,
    C_QUIET_SET_PICK,
    C_QUIET_STEP_PICK,
    C_SHAPE_FIELD,
    C_OWNER_PLAN,
    C_SHARED,
    C_QUOTED_LEAVES,
    C_ALL_ANY,
    C_ALL_ANY_QUIET,
    C_CASE,
    C_CASE_QUIET,
    C_LOOP_NODE,
    C_LOOP_NODE_TURN,
    C_REFINED_CALL,
    C_KEPT_FRAME,
    C_HELPER_PICK,
    C_CACHE_MADE,
    C_QUIET_GET_SET,
    C_QUIET_CALL,
    C_SIBLING,
    C_NEAR_RETURN,
    C_NEAR_BREAK,
    C_HELPER_OPERAND,
    C_CALL_CONDITION,
    C_COUNT
};
extern uint64_t counters[C_COUNT];
extern uint64_t fallbacks[K_COUNT];
inline void count(counter c) {
    if (counting) [[unlikely]]
        counters[c]++;
}
inline void count_fallback(const pnode_t* n) {
    if (counting) [[unlikely]]
        fallbacks[n->kind()]++;
}

}  // namespace zuv::interpreter::plan
