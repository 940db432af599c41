// A reactor's change handler that would do nothing, seen without calling it.
//
// Every field set of a reactor calls the library's `on-change*`, which asks
// whether the engine is being debugged and whether any relation was ever
// made on the field, and does nothing else when neither holds: a call of a
// Zuv function, a path walk and a map look-up for a field no reaction
// reads. The set asks the same two questions here first, reading the words
// of the handler's own body, and skips the call only when both answers are
// no and every word the body would call still holds what it held when the
// library noted the handler. Anything else (another body, a traced run, no
// short ways, a word rebound by the reactor's own fields) calls the
// handler as before.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace zuv::object {

// Notes the library's reactor handler (fn, a function!; anything else
// leaves the check off): its spec's node, which copies into new reactors
// share, and what its body's `if` and `select` words hold now.
void note_quiet_handler(const cell_t* fn);

// Whether fn is the noted handler or a copy of it, with short ways on.
bool noted_handler_q(const cell_t* fn);

// Whether calling handler (a function!) for a set of word would do
// nothing: it is the noted handler's shape, with debugging off and word in
// no relation.
bool quiet_change_q(const cell_t* handler, const cell_t* word);

// Whether obj's change handler is one quiet_change_q may find quiet (the
// noted handler's copy, short ways on): the cheap question before a store.
bool quiet_handler_q(const cell_t* obj);

// Whether the set just made of obj's field at index would call no handler
// or only a quiet one (obj an object!): fire_on_set would then do nothing.
bool quiet_set_q(const cell_t* obj, int32_t index);

// Calls skipped by quiet_change_q, for the plans' report: the route check.
extern uint64_t quiet_changes;

}  // namespace zuv::object
