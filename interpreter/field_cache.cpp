// The fields found by name, by shape (field_cache.h).
#include "interpreter/field_cache.h"

namespace zuv::interpreter {

field_entry field_cache[1 << FIELD_CACHE_BITS];

int32_t find_field(node_t ctx, int32_t symbol, field_entry* e) {
    int32_t index = _context::find_word(ctx, symbol, true);
    if (index >= 0) *e = field_entry{_context::table_of(ctx), symbol, index, collector::cycles};
    return index;
}

void forget_field_cache() {
    for (field_entry& e : field_cache) e = field_entry{};
}

}  // namespace zuv::interpreter
