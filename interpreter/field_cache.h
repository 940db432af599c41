// The index of a field found by name in an object of some shape, kept by
// (symbols table, symbol): a path element meeting objects of several shapes
// in turn (`s/kind` over circles, rects and triangles) is bound to the field
// of each with no look-up of the table.
//
// An entry holds while no collection ran since it was made: a table's words
// only ever get appended (an index once found stays), and a table's node is
// freed, and may name another table, only by a collection.
#pragma once

#include <cstdint>

#include "datatypes/context.h"
#include "runtime/cell.h"
#include "runtime/collector.h"

namespace zuv::interpreter {

struct field_entry {
    node_t table;  // 0: free
    int32_t symbol;
    int32_t index;
    uint32_t cycle;  // collector::cycles when it was made
};
constexpr int32_t FIELD_CACHE_BITS = 8;
extern field_entry field_cache[1 << FIELD_CACHE_BITS];

// _context::find_word of symbol (case-insensitive) in the object context
// ctx, the entry e given for its answer.
int32_t find_field(node_t ctx, int32_t symbol, field_entry* e);

// The entry that answers for the word symbol in objects of the table table,
// and whether it holds that answer now.
[[gnu::always_inline]] inline field_entry* field_slot(node_t table, int32_t symbol) {
    uint32_t key = (table * 2654435761u) ^ (static_cast<uint32_t>(symbol) * 0x85EBCA6Bu);
    return &field_cache[key >> (32 - FIELD_CACHE_BITS)];
}
[[gnu::always_inline]] inline bool holds_q(const field_entry* e, node_t table, int32_t symbol) {
    return e->table == table && e->symbol == symbol && e->cycle == collector::cycles;
}

// The index of the word symbol in the object context ctx, -1 when it has
// none (as _context::find_word, case-insensitive).
[[gnu::always_inline]] inline int32_t field_index_of(node_t ctx, int32_t symbol) {
    node_t table = _context::table_of(ctx);
    field_entry* e = field_slot(table, symbol);
    if (holds_q(e, table, symbol)) [[likely]]
        return e->index;
    return find_field(ctx, symbol, e);
}

// field_of's way for a path element sel (a word) bound anywhere but to a
// field of obj: bound to the field of another object of obj's shape it
// keeps its index; bound elsewhere (a path cell meeting objects of several
// shapes in turn) the field is found by name, through this cache. Binds sel
// to obj's field, or answers false, leaving it, when obj has no such field
// (the object's path action reports it).
bool rebind_field(cell_t* sel, const cell_t* obj);

// Drops every entry (a runtime started again counts its collections anew).
void forget_field_cache();

}  // namespace zuv::interpreter
