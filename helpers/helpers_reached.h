// The global words a helper's body reaches, read from the body: an entry
// with no listed body_words set does the body's work only while each still
// holds what it held when the entries were given.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace zuv::helpers {

// Notes the words fn's body reaches (and the bodies of the functions it
// calls in the library's own contexts) with their values now; the set's
// number for reached_words_hold.
int32_t note_reached_words(const cell_t* fn);
bool reached_words_hold(int32_t set);
// Drops every set, before the entries are given again.
void forget_reached_words();

}  // namespace zuv::helpers
