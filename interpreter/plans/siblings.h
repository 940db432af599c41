// The plans of functions made afresh from one body (siblings.cpp): a
// function made by func, function, does or has inside a loop or another
// function gets the plan a sibling built, copied and moved onto its own
// body and frame, instead of building one of its own.
#pragma once

#include "interpreter/plans/nodes.h"
#include "runtime/cell.h"

namespace zuv::interpreter::plan {

// The plan of the function at slot copied from a sibling's (held in its
// more[MORE_PLAN], its body's blocks flagged planned); nullptr when no
// sibling's fits (the caller builds one). Only for a function that is no
// method copy. May allocate.
pnode_t* sibling_plan(const cell_t* slot);

// A plan just built for the function at slot (held in its more[MORE_PLAN]):
// offered to the functions made from the same body after it.
void offer_sibling(const cell_t* slot);

// Drops the offered plans (a runtime started again).
void forget_siblings();

}  // namespace zuv::interpreter::plan
