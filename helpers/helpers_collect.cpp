// collect and the keep each call of it makes. collect's entry runs its own
// body in two pieces: the statements that make the buffer and the object
// holding keep, then, from `do` on, the rest in collect's own frame as a
// body runs (so a user's error, break, return or throw inside the collected
// code travels as it did). Between the two it gives the new keep an entry
// of its own: keep is a new function on every call, and run through its
// body each call planned it anew and paid a refined call, `either` and
// `append` per kept value.
#include <cstdint>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/integer.h"
#include "datatypes/logic.h"
#include "datatypes/object.h"
#include "datatypes/routine.h"
#include "datatypes/series.h"
#include "datatypes/symbol.h"
#include "datatypes/word.h"
#include "helpers/helpers.h"
#include "helpers/helpers_frame.h"
#include "interpreter/interpreter.h"
#include "runtime/alloc.h"
#include "runtime/exits.h"
#include "runtime/stack.h"

namespace zuv::helpers {

namespace {

inline cell_t* arg(int32_t i) { return stack::arguments + i; }

// The canonical symbols the entries compare, found once.
struct symbols_t {
    int32_t ctx = 0, make = 0, do_ = 0, keep = 0, buffer = 0;
};
symbols_t sym;

int32_t canonical(const char* name) { return symbol::resolve(symbol::make(name)); }

bool word_q(const cell_t* c, int32_t type, int32_t canonical_symbol) {
    return type_of(c) == type &&
           symbol::resolve(static_cast<int32_t>(c->data2)) == canonical_symbol;
}

// Where collect's body runs the caller's code (its `do`); 0 when the body
// is not the one the entry was written for.
struct collect_layout_t {
    int32_t do_at = 0;
    int32_t keep_code = 0;
};
collect_layout_t layout;

// keep's body, `either only [append/only buffer :value] [append buffer :value] :value`:
// the word `buffer` of its second block, or nullptr. A body not yet made
// (datatypes/method_body.h) is read in its template.
const cell_t* buffer_word(const cell_t* fn) {
    const cell_t* body = function::more(fn, function::MORE_BODY);
    cell_t shared;
    if (function::lazy_body_q(fn)) {
        block::init_value(&shared, TYPE_block, body->data2);
        body = &shared;
    }
    if (type_of(body) != TYPE_block || block::abs_length(body) != 5) return nullptr;
    const cell_t* plain = alloc::buffer(body->data2)->head_cell() + 3;
    if (type_of(plain) != TYPE_block || block::abs_length(plain) != 3) return nullptr;
    const cell_t* word = alloc::buffer(plain->data2)->head_cell() + 1;
    return word_q(word, TYPE_word, sym.buffer) ? word : nullptr;
}

// The value keep appends to: that of the word `buffer` of its body, or, for
// a body not yet made, of the word its binding will give it (the object's,
// unless keep's frame holds the word too); nullptr when there is none.
const cell_t* buffer_of(const cell_t* fn) {
    const cell_t* word = buffer_word(fn);
    if (word == nullptr) return nullptr;
    if (!function::lazy_body_q(fn)) return _context::get(word);
    const cell_t* lazy = function::more(fn, function::MORE_BODY);
    auto words = static_cast<int32_t>((lazy->header & ~FLAG_NEW_LINE) >> function::LAZY_BODY_SHIFT);
    int32_t symbol = word::symbol_of(word);
    if (_context::find_word(function::context_of(fn), symbol, true) >= 0) return nullptr;
    int32_t index = _context::find_word(lazy->data1, symbol, true);
    if (index < 0 || index >= words) return nullptr;
    return _context::value_at(lazy->data1, index);
}

}  // namespace

void find_collect_layout(const cell_t* collect_fn) {
    layout = {};
    sym = {canonical("ctx"), canonical("make"), canonical("do"), canonical("keep"),
           canonical("buffer")};
    if (collect_fn == nullptr || type_of(collect_fn) != TYPE_function) return;
    const cell_t* body = function::more(collect_fn, function::MORE_BODY);
    if (type_of(body) != TYPE_block) return;
    int32_t n = block::abs_length(body);
    const cell_t* cells = alloc::buffer(body->data2)->head_cell();
    // unless collected [..]  ctx: make object! [..]
    // do bind copy/deep/types body any-block! ctx  either ..
    if (n != 17 || !word_q(cells + 3, TYPE_set_word, sym.ctx) ||
        !word_q(cells + 4, TYPE_word, sym.make) || !word_q(cells + 7, TYPE_word, sym.do_))
        return;
    layout.do_at = 7;
    layout.keep_code = routine::add_entry(keep);
}

// body /into collected /local ctx
void collect() {
    const cell_t* fn = stack::arguments - 1;
    // A trace shows the position of the body the library runs: all of it runs.
    if (layout.do_at == 0 || !interpreter::short_ways || !body_words_hold(body_words::collect))
        return run_body();
    // Library code gives back the position of the user code that called it.
    interpreter::nested_position kept(stack::interpreted_mark != 0);
    // The code cell rides on the stack above the frame, where it stays put.
    cell_t* code = stack::push(function::more(fn, function::MORE_BODY));
    {
        // The buffer and the object: nothing a caller gave runs here.
        static const cell_t word = action_word("collect");
        scratch s(word);
        stack::push_slot()->header = TYPE_unset;  // the frame's result cell
        for (int32_t pos = 0; pos < layout.do_at;)
            pos = interpreter::eval_next(code, pos, layout.do_at, true);
    }
    cell_t* ctx = arg(4);
    if (type_of(ctx) == TYPE_object) {
        cell_t* keep_fn = _context::get_in(sym.keep, object::context_of(ctx));
        if (keep_fn != nullptr && type_of(keep_fn) == TYPE_function &&
            buffer_word(keep_fn) != nullptr)
            integer::make_at(function::more_far_slot(keep_fn, function::MORE_CODE),
                             layout.keep_code);
    }
    // The rest runs in collect's own frame, as a body runs.
    series::set_head_index(code, layout.do_at);
    stack::set_exit_target(1);
    interpreter::eval_here(code);
    if (exits::pending) return;
    stack::set_exit_target(0);
    kept.restore();
}

// value /only
void keep() {
    const cell_t* fn = stack::arguments - 1;
    if (!interpreter::short_ways || !body_words_hold(body_words::keep)) return run_body();
    const cell_t* buffer = buffer_of(fn);
    // Another series, or one whose owner hears of the change, takes the body.
    if (buffer == nullptr || type_of(buffer) != TYPE_block || series::owned_q(buffer))
        return run_body();
    bool only = logic::get(arg(1));
    cell_t value = *arg(0);
    {
        static const cell_t append_word = action_word("append");
        scratch s(append_word);
        cell_t* v = s.push(buffer);
        cell_t* x = s.push(&value);
        actions::append(v, x, -1, only, 1);
    }
    routine::entry_keeps++;
    stack::keep();
}

}  // namespace zuv::helpers
