#include "runtime/words.h"

#include "datatypes/context.h"
#include "datatypes/symbol.h"
#include "datatypes/word.h"

namespace zuv::words {

uint32_t symbols[COUNT];

namespace {

struct entry_t {
    const char* text;
    kind k;
};

constexpr entry_t table[] = {
#define ZUV_WORD(ident, text, kind_) {text, kind::kind_},
#include "runtime/words.def"
#undef ZUV_WORD
};

// Where each global word is in the global context: callbacks name their
// frames with these words on every call, and the global table's look-up was
// most of such a word's cost. A context never drops a word, so a slot holds
// while the global context is the one it was found in; a new runtime starts
// them afresh (its global context may reuse the node).
struct global_slot {
    node_t ctx;
    int32_t index;
};
global_slot global_slots[COUNT];

}  // namespace

const char* text_of(id w) { return table[static_cast<uint16_t>(w)].text; }
kind kind_of(id w) { return table[static_cast<uint16_t>(w)].k; }

void init() {
    for (global_slot& slot : global_slots) slot = {0, -1};
    for (int32_t i = 0; i < COUNT; i++) {
        int32_t s = symbol::make(table[i].text);
        symbols[i] = static_cast<uint32_t>(s);
        if (table[i].k == kind::GLOBAL) {
            cell_t w;
            _context::add_global(s, false, false, &w);
        }
    }
}

cell_t word(id w) {
    int32_t s = static_cast<int32_t>(symbol_of(w));
    cell_t c;
    if (kind_of(w) == kind::GLOBAL && _context::global_node != 0) {
        node_t g = _context::global_node;
        global_slot& slot = global_slots[static_cast<uint16_t>(w)];
        if (slot.ctx == g) {
            word::make_raw(&c, TYPE_word, g, s, slot.index);
            return c;
        }
        _context::add_global(s, false, false, &c);
        slot = {g, static_cast<int32_t>(c.data3)};
        return c;
    }
    word::make_raw(&c, TYPE_word, 0, s, -1);
    return c;
}

}  // namespace zuv::words
