// Library code (see library_code.h).
#include "runtime/library_code.h"

#include <cstddef>
#include <vector>

namespace zuv::library_code {
namespace {

bool code_kind_q(uint8_t t) {
    return t == TYPE_block || t == TYPE_paren || (t >= TYPE_path && t <= TYPE_get_path);
}

// An explicit work list: nesting depth costs heap, never C++ stack. A body
// of a few nested blocks (a function made at run time by library code, such
// as each keep collect makes) stays within the list's room on the C++
// stack: no heap block is taken and given back per function.
void mark_nodes(node_t first) {
    constexpr size_t ROOM = 16;
    node_t near[ROOM];
    size_t count = 0;
    std::vector<node_t> far;
    near[count++] = first;
    while (count > 0 || !far.empty()) {
        node_t n;
        if (!far.empty()) {
            n = far.back();
            far.pop_back();
        } else {
            n = near[--count];
        }
        series_buffer_t* s = alloc::buffer(n);
        if (s->flags & series_flag::LIBRARY) continue;
        s->flags |= series_flag::LIBRARY;
        const cell_t* c = s->head_cell();
        int32_t cells = s->used() / 16;
        for (int32_t i = 0; i < cells; i++) {
            if (!code_kind_q(type_of(c + i)) || c[i].data2 == 0) continue;
            if (count < ROOM) near[count++] = c[i].data2;
            else far.push_back(c[i].data2);
        }
    }
}

}  // namespace

void mark_library(const cell_t* block) {
    if (code_kind_q(type_of(block)) && block->data2 != 0) mark_nodes(block->data2);
}

}  // namespace zuv::library_code
