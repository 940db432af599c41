#include "datatypes/object_shape.h"

#include "datatypes/context.h"
#include "runtime/alloc.h"
#include "runtime/collector.h"
#include "runtime/hashtable.h"
#include "runtime/remembered_sets.h"

namespace zuv::object::shape {
namespace {

struct entry_t {
    node_t block;  // the spec's series
    int32_t head;
    node_t table;  // 0: empty
    node_t base;  // the prototype's table the spec added words to; 0: made from object!
};

// A spec block that makes an object inside it (make object! [a: 1 b: make
// object! [...]]) makes both objects each time: with one place per spec,
// two specs meeting there replaced each other, and every object copied its
// whole word table.
remembered_sets<entry_t, 4, 8> entries;
bool marker_added = false;

// An empty entry names no block.
auto same_entry(const cell_t* spec, node_t base) {
    return [spec, base](const entry_t& e) {
        return e.block == spec->data2 && e.head == static_cast<int32_t>(spec->data1) &&
               e.base == base && e.table != 0;
    };
}
uint32_t key_of(const cell_t* spec) { return spec->data2 + spec->data1; }

// The entry remembered for spec (block and head) on base, or nullptr.
const entry_t* remembered(const cell_t* spec, node_t base) {
    entry_t* e = entries.find(key_of(spec), same_entry(spec, base));
    if (e != nullptr) entries.taken(*e);
    return e;
}

// The remembered tables stay alive; the objects using them keep nothing else.
void mark_tables() {
    for (entry_t& e : entries) {
        if (e.table != 0) collector::mark_table(e.table);
        // Kept too, so that its node names the same words while remembered.
        if (e.base != 0) collector::mark_table(e.base);
    }
}

series_buffer_t* table_words(node_t table) {
    return alloc::buffer(static_cast<node_t>(hashtable::record(table)->block));
}

// Whether adding the spec's set-words to base, as making an object from its
// prototype does (a word found without regard to case is no new word), gives
// exactly the words of table: base's, then the new ones in the order the
// spec first names them, spelt as it first spells them.
bool extends(const cell_t* spec, node_t base, node_t table) {
    int32_t next = table_words(base)->used() / 16;
    const cell_t* w = table_words(table)->head_cell();
    series_buffer_t* s = alloc::buffer(spec->data2);
    const cell_t* c = s->head_cell();
    int32_t length = s->used() / 16;
    for (int32_t i = static_cast<int32_t>(spec->data1); i < length; i++) {
        if (type_of(c + i) != TYPE_set_word) continue;
        int32_t index =
            hashtable::get_symbol(table, static_cast<int32_t>(c[i].data2), true, 0, nullptr);
        if (index < 0 || index > next) return false;
        if (index == next) {
            if (w[index].data2 != c[i].data2) return false;
            next++;
        }
    }
    return next == table_words(table)->used() / 16;
}

// Whether the set-words of the spec are the words of the table, in order.
bool fits(const cell_t* spec, node_t table) {
    series_buffer_t* words = alloc::buffer(static_cast<node_t>(hashtable::record(table)->block));
    const cell_t* w = words->head_cell();
    int32_t count = words->used() / 16;
    series_buffer_t* s = alloc::buffer(spec->data2);
    const cell_t* c = s->head_cell();
    int32_t length = s->used() / 16;
    int32_t k = 0;
    for (int32_t i = static_cast<int32_t>(spec->data1); i < length; i++) {
        if (type_of(c + i) != TYPE_set_word) continue;
        if (k == count || w[k].data2 != c[i].data2) return false;
        k++;
    }
    return k == count;
}

}  // namespace

node_t context_for(const cell_t* spec) {
    const entry_t* e = remembered(spec, 0);
    if (e == nullptr || !fits(spec, e->table)) return 0;
    return _context::make_shared(e->table, 0);
}

void remember(const cell_t* spec, node_t ctx) { remember_extension(spec, 0, ctx); }

node_t extended_table(const cell_t* spec, node_t base) {
    const entry_t* e = remembered(spec, base);
    return e != nullptr && extends(spec, base, e->table) ? e->table : 0;
}

void remember_extension(const cell_t* spec, node_t base, node_t ctx) {
    if (!marker_added) {
        collector::add_marker(mark_tables);
        marker_added = true;
    }
    _context::share(ctx);
    entry_t& e = entries.place(key_of(spec), same_entry(spec, base),
                               [](const entry_t& e) { return e.table == 0; });
    e = entry_t{spec->data2, static_cast<int32_t>(spec->data1), _context::table_of(ctx), base};
    entries.taken(e);
}

void reset() { entries.clear(); }

}  // namespace zuv::object::shape
