// The fields found by name, by shape (field_cache.h).
#include "interpreter/field_cache.h"

#include "datatypes/word.h"
#include "interpreter/plans/plans.h"

namespace zuv::interpreter {

field_entry field_cache[1 << FIELD_CACHE_BITS];

// Out of line: rebind_field's hit, met in turn by a path over several
// shapes, then saves no registers for the search.
[[gnu::noinline]] int32_t find_field(node_t ctx, int32_t symbol, field_entry* e) {
    int32_t index = _context::find_word(ctx, symbol, true);
    if (index >= 0) *e = field_entry{_context::table_of(ctx), symbol, index, collector::cycles};
    return index;
}

bool rebind_field(cell_t* sel, const cell_t* obj) {
    node_t ctx = obj->data1;
    node_t table = _context::table_of(ctx);
    auto index = static_cast<int32_t>(sel->data3);
    if (sel->data1 == 0 || index < 0 || _context::table_of(sel->data1) != table) {
        int32_t symbol = word::symbol_of(sel);
        field_entry* e = field_slot(table, symbol);
        if (holds_q(e, table, symbol)) [[likely]] {
            index = e->index;
            plan::count(plan::C_SHAPE_FIELD);
        } else {
            index = find_field(ctx, symbol, e);
            if (index < 0) return false;
        }
        sel->data3 = static_cast<uint32_t>(index);
    }
    sel->data1 = ctx;
    return true;
}

void forget_field_cache() {
    for (field_entry& e : field_cache) e = field_entry{};
}

}  // namespace zuv::interpreter
