// One plan for the copies of one prototype method (shared.cpp): a copy
// whose body is the plan's, cell for cell but for the words bound to its own
// object and frame, runs the plan another copy built instead of a plan of
// its own (some 1 KB each, kept while the object lives).
#pragma once

#include "interpreter/plans/nodes.h"
#include "runtime/cell.h"

namespace zuv::interpreter::plan {

// The plan of a method copy at slot taken from another copy of the same
// method, held in its more[MORE_PLAN]; nullptr when none fits (the caller
// builds one). Only while plans are on, for user code.
const pnode_t* share_plan(const cell_t* slot);

// A plan just built for the copy at slot (its holder already in the copy's
// more[MORE_PLAN]): offered to the copies that reach their build after it,
// when nothing in it is the copy's own but what a run reads in the running
// copy's object and frame.
void offer_plan(const cell_t* slot, pnode_t* plan);

// Verify mode, at a run of a shared plan by the function at fn: its body
// is still the plan's (modulo its own object and frame); stops the process
// with a message otherwise.
void verify_shared(const pnode_t* head, const cell_t* fn);

// Verify mode, at a block of a shared plan (its K_BLOCK block) run for
// another copy than the one it was built for (code, the running copy's
// body or its paren or branch block at the same place): whether code is
// the plan's snapshot, its words bound to one object and one frame where
// the snapshot's are bound to the plan's own copy's.
bool shared_block_same(const pnode_t* head, const pnode_t* block, const cell_t* code);

// Drops the offered plans (a runtime started again).
void forget_shared();

}  // namespace zuv::interpreter::plan
