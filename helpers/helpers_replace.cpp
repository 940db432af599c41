// replace's entry. The body's first step hands a string changed by a string
// or a char to the one-pass routine, and that is most calls in a user's
// loop: interpreted, the call's six arguments and refinements, its frame of
// locals and the `either` around the routine cost more than the routine's
// scan. The entry calls the routine as that step does; anything the routine
// refuses runs the whole body, which asks it again and goes on its own way.
#include <cstdint>
#include <cstring>

#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/logic.h"
#include "datatypes/routine.h"
#include "datatypes/series.h"
#include "datatypes/symbol.h"
#include "datatypes/word.h"
#include "helpers/helpers.h"
#include "helpers/helpers_frame.h"
#include "interpreter/interpreter.h"
#include "runtime/alloc.h"
#include "runtime/stack.h"

namespace zuv::helpers {

namespace {

// The body's word for the routine (bound in the library's context around
// replace, not the global one) and what it held when the entry was given:
// a call while it holds anything else runs the body. Unset type: the body
// is not the one the entry was written for.
cell_t routine_word{};
cell_t routine_held{};

bool word_named(const cell_t* c, uint8_t type, const char* name) {
    return type_of(c) == type &&
           symbol::resolve(word::symbol_of(c)) == symbol::resolve(symbol::make(name));
}

}  // namespace

void find_replace_layout(const cell_t* replace_fn) {
    routine_word.header = TYPE_unset;
    if (replace_fn == nullptr || type_of(replace_fn) != TYPE_function) return;
    const cell_t* body = function::more(replace_fn, function::MORE_BODY);
    if (type_of(body) != TYPE_block || block::abs_length(body) < 9) return;
    const cell_t* c = alloc::buffer(body->data2)->head_cell();
    // either replace-text series :pattern :value all case [series] [...]
    if (!word_named(c, TYPE_word, "either") || !word_named(c + 1, TYPE_word, "replace-text") ||
        !word_named(c + 2, TYPE_word, "series") || !word_named(c + 3, TYPE_get_word, "pattern") ||
        !word_named(c + 4, TYPE_get_word, "value") || !word_named(c + 5, TYPE_word, "all") ||
        !word_named(c + 6, TYPE_word, "case") || type_of(c + 7) != TYPE_block ||
        block::abs_length(c + 7) != 1 ||
        !word_named(alloc::buffer(c[7].data2)->head_cell(), TYPE_word, "series"))
        return;
    const cell_t* held = _context::get(c + 1);
    if (held == nullptr || type_of(held) != TYPE_routine) return;
    routine_held = *held;
    routine_word = c[1];
}

// series pattern value /all /deep /case: /deep is not the routine's (a
// string holds no lists).
void replace() {
    if (type_of(&routine_word) == TYPE_unset || !interpreter::short_ways ||
        !body_words_hold(body_words::replace))
        return run_body();
    // What the routine refuses at once goes to the body without its frame.
    const cell_t* call = stack::arguments;
    uint8_t pt = type_of(call + 1), vt = type_of(call + 2);
    if (type_of(call) != TYPE_string || (pt != TYPE_string && pt != TYPE_char_) ||
        (vt != TYPE_string && vt != TYPE_char_))
        return run_body();
    const cell_t* now = _context::get(&routine_word);
    if (now == nullptr || std::memcmp(now, &routine_held, sizeof(cell_t)) != 0) return run_body();
    bool done;
    {
        // call: the call's own frame (the routine's moves stack::arguments).
        // An error in the routine names it, as in the body.
        static const cell_t word = action_word("replace-text");
        scratch s(word);
        cell_t* result = s.push(call);
        s.push(call + 1);
        s.push(call + 2);
        s.push(call + 3);
        s.push(call + 5);
        series::routines::replace_text();
        done = logic::truthy(result);
    }
    if (!done) return run_body();
    routine::entry_replaces++;
    stack::keep();
}

}  // namespace zuv::helpers
