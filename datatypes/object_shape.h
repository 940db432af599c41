// Shapes of objects made from a spec block.
//
// A function that builds its records with make object! [...] runs one spec
// block each time, and each object it makes has the same words. The table of
// the last object made from a block is remembered under the block, and the
// next object made from it shares that table, as long as the block's
// set-words are still the table's words in order: the block may have been
// changed since, and its node handed to another series. The same holds for
// objects made from one prototype by a spec that adds words to it
// (make proto [extra: ...]): each would otherwise copy the whole table.
#pragma once

#include "runtime/cell.h"

namespace zuv::object::shape {

// A new object context sharing the table remembered for spec (a block), or
// 0 when there is none or it no longer fits.
node_t context_for(const cell_t* spec);
// Remembers the table of ctx, made from spec, whose set-words it has just
// collected (before the body runs and may add others).
void remember(const cell_t* spec, node_t ctx);
// Objects made from a prototype by a spec block that adds words to it: the
// table remembered for spec on base (the prototype's table) when adding the
// spec's set-words to base gives its words still, else 0.
node_t extended_table(const cell_t* spec, node_t base);
// Remembers the table of ctx, made from spec on a prototype whose table is
// base, once the spec's set-words are added (before the spec runs).
void remember_extension(const cell_t* spec, node_t base, node_t ctx);
// Forgets everything (a new runtime's nodes mean something else).
void reset();

}  // namespace zuv::object::shape
