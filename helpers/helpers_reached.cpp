// The global words a helper's body reaches, read from the body itself: the
// check of the entries that have no listed body_words set. A user's function
// under any of those names is what the body calls, so while one differs from
// what it held when the entries were given, the body runs instead of the
// entry. The bodies of the functions the body calls in a context of the
// library's own (the codecs' emitters and readers) are read too.
#include <cstring>
#include <vector>

#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/series.h"
#include "datatypes/word.h"
#include "helpers/helpers_reached.h"
#include "runtime/alloc.h"

namespace zuv::helpers {

namespace {

struct reached_word_t {
    int32_t index;
    cell_t value;
};

struct walk_t {
    std::vector<reached_word_t>& out;
    std::vector<node_t> bodies;  // walked already: bodies call each other
    node_t globals;
};

void walk_block(walk_t& w, const cell_t* block);

void take_word(walk_t& w, const cell_t* word) {
    node_t ctx = word->data1;
    // Unbound, or a local of the function: not a word the user sets.
    if (ctx == 0 || _context::on_stack_q(_context::cell_of(ctx))) return;
    cell_t* value = _context::get_in(word::symbol_of(word), ctx);
    if (value == nullptr || type_of(value) == TYPE_unset) return;
    if (ctx != _context::global_node) {
        // A function or a parse rule of the library's own context: what it
        // calls counts as well.
        // Copies: a method copy's body is made on reading it (which may
        // move the values).
        cell_t v = *value;
        if (type_of(&v) == TYPE_block) return walk_block(w, &v);
        if (type_of(&v) != TYPE_function) return;
        cell_t body = *function::body_of(&v);
        if (type_of(&body) == TYPE_block) walk_block(w, &body);
        return;
    }
    const cell_t* values = alloc::buffer(w.globals)->head_cell();
    int32_t index = static_cast<int32_t>(value - values);
    for (const reached_word_t& r : w.out)
        if (r.index == index) return;
    w.out.push_back({index, *value});
    // A library function the body calls calls the user's words in turn
    // (rejoin's empty? calls length?).
    if (type_of(value) == TYPE_function) {
        cell_t fn = *value;
        cell_t body = *function::body_of(&fn);
        if (type_of(&body) == TYPE_block) walk_block(w, &body);
    }
}

void walk_block(walk_t& w, const cell_t* block) {
    for (node_t seen : w.bodies)
        if (seen == block->data2) return;
    w.bodies.push_back(block->data2);
    int32_t n = block::abs_length(block);
    for (int32_t i = 0; i < n; i++) {
        // The buffer is read again each time: nothing here allocates in it,
        // but a nested walk reads other buffers.
        const cell_t* c = alloc::buffer(block->data2)->head_cell() + i;
        uint8_t t = type_of(c);
        if (t == TYPE_word || t == TYPE_get_word) {
            take_word(w, c);
        } else if (t >= TYPE_path && t <= TYPE_get_path) {
            // The head names what runs; the rest are keys and refinements.
            const cell_t* head = alloc::buffer(c->data2)->head_cell();
            if (block::abs_length(c) > 0 && (type_of(head) == TYPE_word)) take_word(w, head);
        } else if (t == TYPE_block || t == TYPE_paren) {
            walk_block(w, c);
        }
    }
}

// One set for each helper given a read check, by its place among them.
std::vector<std::vector<reached_word_t>> sets;
node_t global_values = 0;

}  // namespace

int32_t note_reached_words(const cell_t* fn) {
    global_values = _context::cell_of(_context::global_node)->data2;
    sets.emplace_back();
    walk_t w{sets.back(), {}, global_values};
    cell_t body = *function::body_of(fn);
    if (type_of(&body) == TYPE_block) walk_block(w, &body);
    return static_cast<int32_t>(sets.size()) - 1;
}

bool reached_words_hold(int32_t set) {
    const cell_t* values = alloc::buffer(global_values)->head_cell();
    for (const reached_word_t& r : sets[static_cast<size_t>(set)])
        if (std::memcmp(values + r.index, &r.value, sizeof(cell_t)) != 0) return false;
    return true;
}

void forget_reached_words() { sets.clear(); }

}  // namespace zuv::helpers
