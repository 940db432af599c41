// The word tables of functions' frames, shared by the functions made from
// one spec (frame_tables.cpp).
#pragma once

#include "runtime/cell.h"

namespace zuv::frame_tables {

// The frame context of a function made from spec (a block at its head):
// on the table a function of the same spec was given, when its words are
// still the spec's, else on a table of its own, remembered for the next.
// May collect.
node_t make_frame(const cell_t* spec);

// Forgets the remembered tables (a runtime started again).
void reset();

}  // namespace zuv::frame_tables
