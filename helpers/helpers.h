// Library functions with compiled bodies.
//
// A few helpers of the library sit under the inner loops of ordinary programs: `attempt`, `sum`,
// `average`, `empty?`, `pad`, `rejoin`, `split`, `extract`, `replace`, `repend`, `mod`, `modulo`
// (the `//` operator), the short math names, `to-integer`, `to-float`, `to-string`, the tracer's
// `mold-part` and collector, the JSON codec's `to-json` and `load-json`, the CSV codec's `to-csv`
// and `load-csv`. They stay function! values made by their Zuv source, with that source's spec,
// help texts and body (what `source` and `help` show); once the sources have run, each gets a C++
// entry in its more series (function::MORE_CODE), and a call runs the entry instead of interpreting
// the body. The Zuv bodies stay the reference: an entry does what its body does with the same
// natives and actions underneath, and hands a case it does not take on (an overflow on the way, a
// delimiter that would never move the search on, text that is no JSON) to the body itself, in the
// same frame.
//
// Entries follow the routine protocol (datatypes/routine.h): the call frame
// from stack::arguments on, laid out as function.h describes and already
// checked against the spec; the result goes to stack::arguments.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace zuv::helpers {

// Gives each compiled helper still bound to its global word its entry. Run
// once, after the last library source.
void attach();

// Runs the interpreted body of the function being called (the callee cell
// just below the frame): the fallback of an entry.
void run_body();

// The global words a helper's body calls, for an entry that does the body's
// work only while each still holds what it held when the entries were
// given (a user's function under one of those names is called by the body,
// so the body runs then). The helpers not listed here are given behind the
// same check on the words read from their bodies (helpers_reached.h).
enum class body_words : int32_t {
    attempt,
    empty_q,
    mod,
    modulo,
    collect,
    keep,
    sum,
    average,
    extract,
    replace,
    count
};
bool body_words_hold(body_words which);

// modulo's result on two integers small enough that none of mod's sums can
// overflow, while the words of both bodies are the library's: into r, true.
// False for any other pair (a zero divisor too): the body answers those.
// quiet: asked by a plan's operator step, which runs no call (counted for
// the plans' report).
bool small_modulo(int32_t a, int32_t b, int32_t* r, bool quiet);

// empty?'s answer for data with no call made, where fn holds empty?'s
// entry and its body's words hold: into *empty, true. Only
// none and the values whose length the series or map entry reads are
// answered so, with nothing allocated, raised or moved; false, nothing
// done, for any other (the call answers it). Asked by the plans' frameless
// calls.
bool quiet_empty(const cell_t* fn, const cell_t* data, bool* empty);

// Entries, one file per family.
void attempt();
void empty_q();
void pad();
void rejoin();
void split();
void extract();
void replace();
void repend();
void collect();
void keep();  // given by collect's entry to each keep it makes
void cos();
void sin();
void tan();
void acos();
void asin();
void atan();
void atan2();
void sqrt();
void mod();
void modulo();
void sum();
void average();
void to_json();
void load_json();
void to_csv();
void load_csv();
void to_integer();
void to_float();
void to_string();
void mold_part();  // system/tools/tracers/mold-part
void collector();  // system/tools/tracers/data/collector

// Finds the routine replace's body opens with; without it replace runs its
// body.
void find_replace_layout(const cell_t* replace_fn);

// Finds where collect's body holds the statements its entry runs in two
// pieces; without them collect runs its body.
void find_collect_layout(const cell_t* collect_fn);

// Finds the words and functions the collector's entry works on, in the
// tracers object the library made.
void find_collector_words(const cell_t* tracers);

// mold-part's steps for the tracer's entries: the molded text goes to out (a
// cell the collector sees). False, with nothing done, for a part the entry
// leaves to the body.
bool mold_part_into(cell_t* out, const cell_t* value, int32_t part, bool only);

}  // namespace zuv::helpers
