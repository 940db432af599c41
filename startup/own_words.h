// The tools' own words. The console, help, the listings, completion and the
// tracers are Zuv code of the library that runs beside the user's code in
// the one global context: a user who defines append, mold, first or quit
// for their own use would otherwise change what the console does with every
// line (or stop it), and the tools would call the user's functions.
//
// A tool source calls `__own-words` at its top: the global words and the
// fields of `system` that the rest of that source defines are the tools'
// code. Once the last source has run (settle), the words in the bodies of
// those functions, and of the functions of those objects and of the objects
// nested in them, that name one of the library's functions, datatypes,
// typesets, objects, charsets or characters (or none, true, false) are bound
// to a context of the library's own that holds the value each had then. A
// library function those bodies call is held there as the tools' copy of it
// (frame, spec and body of its own), whose words are bound the same way, and
// so on for the functions it calls: a tool reaching `first` keeps the
// library's `pick` under it, while the library's `first` itself, which every
// other caller reaches, still calls the user's `pick`. So are the words of
// the type blocks in the specs of those functions and of the natives they
// name, which argument checks and help read. The tools' own code is bound in
// place, once per start, by a walk in C++; only the library functions they
// reach are copied.
//
// What keeps its binding: set-words and lit-words (what the code sets or
// names), words bound to a function's frame or an object, words with no
// such value when the library has started, and print, prin, write-stdout,
// os-info and quit-return, which stay the user's: callers take a tool's output,
// describe another machine or see the state at the process's end through them.
#pragma once

#include "runtime/alloc.h"

namespace zuv::own_words {

// The entry of the internal routine __own-words: marks the source that is
// running as a tool source (what it defines is noted when it ends).
void mark_source();

// Called after each library source: notes the functions and objects a
// marked source defined.
void source_ran();

// Called once the last source has run and the internal routines are gone:
// binds the noted code's words (see above).
void settle();

// The context the tools' words are bound to; 0 before settle, or when no
// source was marked.
node_t context();

}  // namespace zuv::own_words
