// A function made again and again from one spec (keep in every collect, a
// comparator made for each sort, a closure per call) made its frame's word
// table afresh each time: a hash table zero-filled and its words added one
// by one, some 1,400 instructions for a frame of two words, for a table the
// same as the last one's. Frames of one spec now share the table, as the
// frames of a method copied into each object do (_context::clone), and the
// first word either adds gives that one a table of its own.
//
// A table is remembered under a hash of its spec's words (function, has and
// does copy the spec for each function they make) and taken only while its
// words are the spec's one for one, in order and spelling, as
// _context::make would add them: another spec, or one changed in place,
// names other words and gets a table of its own.
#include "datatypes/frame_tables.h"

#include "datatypes/context.h"
#include "datatypes/word.h"
#include "runtime/alloc.h"
#include "runtime/collector.h"
#include "runtime/hashtable.h"
#include "runtime/remembered_sets.h"

namespace zuv::frame_tables {
namespace {

struct entry_t {
    uint32_t key;  // words_key of the spec
    node_t table;  // 0: empty
    uint32_t header;  // the first frame's kind and flags
};
remembered_sets<entry_t, 4, 4> entries;
bool marker_added = false;

void mark_tables() {
    for (entry_t& e : entries)
        if (e.table != 0) collector::mark_table(e.table);
}

bool word_kind_q(uint8_t t) {
    return t == TYPE_word || t == TYPE_get_word || t == TYPE_lit_word || t == TYPE_refinement;
}

// Whether the table's words are the spec's, in its order and spelling.
bool same_words(const cell_t* spec, node_t table) {
    series_buffer_t* words = alloc::buffer(static_cast<node_t>(hashtable::record(table)->block));
    const cell_t* w = words->head_cell();
    int32_t count = words->used() / 16;
    series_buffer_t* s = alloc::buffer(spec->data2);
    const cell_t* c = s->head_cell();
    int32_t n = s->used() / 16;
    int32_t k = 0;
    for (int32_t i = 0; i < n; i++) {
        if (!word_kind_q(type_of(c + i))) continue;
        if (k == count || word::symbol_of(w + k) != word::symbol_of(c + i)) return false;
        k++;
    }
    return k == count;
}

// A hash of the spec's words' symbols, in order.
uint32_t words_key(const cell_t* spec) {
    series_buffer_t* s = alloc::buffer(spec->data2);
    const cell_t* c = s->head_cell();
    uint32_t h = 2166136261u;
    for (int32_t i = 0, n = s->used() / 16; i < n; i++)
        if (word_kind_q(type_of(c + i))) h = (h ^ c[i].data2) * 16777619u;
    return h;
}

}  // namespace

node_t make_frame(const cell_t* spec) {
    if (spec->data1 != 0)
        return _context::make(spec, true, true, _context::KIND_FUNCTION, _context::FRAME_ROOM);
    uint32_t key = words_key(spec);
    auto same = [key, spec](const entry_t& e) {
        return e.key == key && e.table != 0 && same_words(spec, e.table);
    };
    if (entry_t* e = entries.find(key, same)) {
        entries.taken(*e);
        return _context::make_shared_frame(e->table, e->header);
    }
    node_t ctx = _context::make(spec, true, true, _context::KIND_FUNCTION, _context::FRAME_ROOM);
    if (!marker_added) {
        collector::add_marker(mark_tables);
        marker_added = true;
    }
    _context::share(ctx);
    entry_t& e = entries.place(key, same, [](const entry_t& x) { return x.table == 0; });
    e = entry_t{key, _context::table_of(ctx), _context::cell_of(ctx)->header};
    entries.taken(e);
    return ctx;
}

void reset() { entries.clear(); }

}  // namespace zuv::frame_tables
