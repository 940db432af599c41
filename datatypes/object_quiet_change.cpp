#include "datatypes/object_quiet_change.h"

#include <cstring>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/map.h"
#include "datatypes/object.h"
#include "datatypes/word.h"
#include "interpreter/interpreter.h"
#include "runtime/alloc.h"

namespace zuv::object {

uint64_t quiet_changes = 0;

namespace {

// The handler's body, eight cells:
//   if system/reactivity/debug? [..]  if select watched word [..]
constexpr int32_t BODY_CELLS = 8;
constexpr int32_t AT_IF = 0, AT_DEBUG = 1, AT_THEN = 2, AT_IF2 = 3, AT_SELECT = 4, AT_MAP = 5,
                  AT_WORD = 6, AT_REACT = 7;

struct noted_t {
    node_t spec = 0;  // 0: nothing noted, every handler is called
    cell_t if_value{};  // what the body's `if` held
    cell_t select_value{};  // and its `select`
    uint32_t word_index = 0;  // the argument the body's `word` reads
};
noted_t noted;

// The value a word bound to a context's values reads now; nullptr for an
// unbound word or a frame with no values.
[[gnu::always_inline]] inline const cell_t* held(const cell_t* w) {
    if (type_of(w) != TYPE_word || w->data1 == 0 || static_cast<int32_t>(w->data3) < 0)
        return nullptr;
    return _context::value_at(w->data1, static_cast<int32_t>(w->data3));
}

[[gnu::always_inline]] inline bool holds(const cell_t* w, const cell_t* value) {
    const cell_t* v = held(w);
    return v != nullptr && std::memcmp(v, value, sizeof(cell_t)) == 0;
}

// The body's cells when they have the noted handler's shape, else nullptr.
const cell_t* body_cells(const cell_t* fn) {
    const cell_t* body = function::more(fn, function::MORE_BODY);
    if (type_of(body) != TYPE_block || block::head_index(body) != 0 ||
        block::abs_length(body) != BODY_CELLS)
        return nullptr;
    const cell_t* c = alloc::buffer(body->data2)->head_cell();
    for (int32_t at : {AT_IF, AT_IF2, AT_SELECT, AT_MAP, AT_WORD})
        if (type_of(c + at) != TYPE_word) return nullptr;
    if (type_of(c + AT_DEBUG) != TYPE_path || type_of(c + AT_THEN) != TYPE_block ||
        type_of(c + AT_REACT) != TYPE_block)
        return nullptr;
    return c;
}

// A path of words through objects, read as a path reads it; nullptr when a
// step is anything else (a function to call, a field missing: the call
// shows what happens then). Each element found keeps where it was found,
// as the path's own walk has it keep.
const cell_t* read_path(const cell_t* path) {
    if (block::head_index(path) != 0) return nullptr;
    int32_t n = block::abs_length(path);
    cell_t* e = alloc::buffer(path->data2)->head_cell();
    if (n < 2) return nullptr;
    const cell_t* v = held(e);
    for (int32_t i = 1; i < n; i++) {
        if (v == nullptr || type_of(v) != TYPE_object || type_of(e + i) != TYPE_word)
            return nullptr;
        node_t ctx = v->data1;
        auto index = static_cast<int32_t>(e[i].data3);
        if (e[i].data1 != ctx || index < 0) {
            index = _context::find_word(ctx, word::symbol_of(e + i), true);
            if (index < 0) return nullptr;
            e[i].data1 = ctx;
            e[i].data3 = static_cast<uint32_t>(index);
        }
        v = _context::value_at(ctx, index);
    }
    return v;
}

bool falsy(const cell_t* v) {
    return v != nullptr && (type_of(v) == TYPE_none || (type_of(v) == TYPE_logic && v->data1 != 1));
}

}  // namespace

void note_quiet_handler(const cell_t* fn) {
    noted = {};
    if (fn == nullptr || type_of(fn) != TYPE_function) return;
    const cell_t* c = body_cells(fn);
    if (c == nullptr || held(c + AT_IF) == nullptr || held(c + AT_SELECT) == nullptr ||
        c[AT_WORD].data1 != function::context_of(fn))
        return;
    noted.if_value = *held(c + AT_IF);
    noted.select_value = *held(c + AT_SELECT);
    noted.word_index = c[AT_WORD].data3;
    noted.spec = function::spec_node(fn);
}

bool noted_handler_q(const cell_t* fn) {
    return function::spec_node(fn) == noted.spec && noted.spec != 0 && interpreter::short_ways;
}

bool quiet_change_q(const cell_t* handler, const cell_t* word) {
    if (!noted_handler_q(handler)) return false;
    const cell_t* c = body_cells(handler);
    if (c == nullptr || !holds(c + AT_IF, &noted.if_value) || !holds(c + AT_IF2, &noted.if_value) ||
        !holds(c + AT_SELECT, &noted.select_value) ||
        c[AT_WORD].data1 != function::context_of(handler) || c[AT_WORD].data3 != noted.word_index)
        return false;
    if (!falsy(read_path(c + AT_DEBUG))) return false;
    const cell_t* map = held(c + AT_MAP);
    if (map == nullptr || type_of(map) != TYPE_map) return false;
    cell_t m = *map;
    const cell_t* found = map::find_value(&m, word, actions::cmp::EQUAL);
    if (found != nullptr && !falsy(found)) return false;
    quiet_changes++;
    return true;
}

}  // namespace zuv::object
