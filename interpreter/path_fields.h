// The reads and sets of paths that need no walk (each element a block by an
// integer or a get-word, an object by a field, a map by a word key), shared
// by the path walk's fast path and the plans' path nodes, which must reach
// exactly the same values.
#pragma once

#include <cstdint>

#include "datatypes/actions.h"
#include "datatypes/context.h"
#include "datatypes/integer.h"
#include "datatypes/map.h"
#include "datatypes/object.h"
#include "datatypes/symbol.h"
#include "datatypes/unset.h"
#include "datatypes/word.h"
#include "interpreter/field_cache.h"
#include "runtime/cell.h"
#include "runtime/words.h"

namespace zuv::interpreter {

// Whether the word sel, an element of a path, names a field of the object
// obj; binds it to that field then, as the object's path action does. Bound
// to a field of another object of obj's shape it keeps its index; bound
// elsewhere (a path cell meeting objects of several shapes in turn) the
// field is found by name, through the cache of fields by shape.
inline bool field_of(cell_t* sel, const cell_t* obj) {
    if (type_of(sel) != TYPE_word) return false;
    auto index = static_cast<int32_t>(sel->data3);
    if (sel->data1 == obj->data1 && index >= 0) [[likely]]
        return true;
    if (sel->data1 == 0 || index < 0 ||
        _context::table_of(sel->data1) != _context::table_of(obj->data1)) {
        index = field_index_of(obj->data1, word::symbol_of(sel));
        if (index < 0) return false;  // the action reports it
        sel->data3 = static_cast<uint32_t>(index);
    }
    sel->data1 = obj->data1;
    return true;
}

// The value cell the two-element path word/word-key reaches in the map
// (the map's own cell when absent: none, as the action answers), nullptr
// when the general walk must look (a removed entry met first).
inline const cell_t* map_key_of(const cell_t* map, const cell_t* key) {
    const cell_t* k = map::find_word_entry(map, key);
    if (k == nullptr) return &none_value;
    return k[1].header != 0 ? k + 1 : nullptr;
}

// The value of the word w when it has one in place, nullptr where reading
// it would raise (unbound, not in its context, its frame gone): the walk
// raises it then.
[[gnu::always_inline]] inline const cell_t* word_in_place(const cell_t* w) {
    auto index = static_cast<int32_t>(w->data3);
    node_t ctx = w->data1;
    if (index < 0 || ctx == 0) [[unlikely]]
        return nullptr;
    const cell_t* c = _context::cell_of(ctx);
    if ((c->header & _context::FLAG_ON_STACK) && c->data2 == 0) [[unlikely]]
        return nullptr;
    return _context::get(w);
}

// The cell the path element sel reaches in v with nothing run: a block by
// an integer or by a get-word holding one, an object by its field, a map by
// a word key; nullptr when the walk must take it (any other element or
// container, an unset field, a removed map entry met first).
[[gnu::always_inline]] inline const cell_t* step_in_place(const cell_t* v, cell_t* sel) {
    uint8_t vt = type_of(v), st = type_of(sel);
    if (vt == TYPE_block) {
        if (st == TYPE_integer) return actions::pick_inline(v, integer::get(sel));
        if (st != TYPE_get_word) return nullptr;
        const cell_t* k = word_in_place(sel);
        if (k == nullptr || type_of(k) != TYPE_integer) return nullptr;
        return actions::pick_inline(v, integer::get(k));
    }
    if (vt == TYPE_object) {
        if (!field_of(sel, v)) return nullptr;
        const cell_t* r = _context::value_at(v->data1, static_cast<int32_t>(sel->data3));
        if (r == nullptr || type_of(r) == TYPE_unset) return nullptr;  // the action reports it
        return r;
    }
    if (vt == TYPE_map && st == TYPE_word) return map_key_of(v, sel);
    return nullptr;
}

// Whether a value reached by a path is one the walk would call.
[[gnu::always_inline]] inline bool callable_q(const cell_t* r) {
    uint8_t rt = type_of(r);
    return rt == TYPE_native || rt == TYPE_action || rt == TYPE_function || rt == TYPE_routine;
}

// The container the first count - 1 elements of the path at cells (its
// head word first, count at least 2) reach with nothing run, each step
// step_in_place's; nullptr when the walk must take them. A value the walk
// would call met on the way is no container: the next step refuses it.
// Valid until the next allocation.
[[gnu::always_inline]] inline const cell_t* prefix_in_place(cell_t* cells, int32_t count) {
    if (type_of(cells) != TYPE_word) return nullptr;
    const cell_t* v = word_in_place(cells);
    for (int32_t k = 1; v != nullptr && k < count - 1; k++) v = step_in_place(v, cells + k);
    return v;
}

// The value a get of the path of count elements at cells reaches without
// any call, nullptr when the general walk is needed (a callable, an unset
// field, any other form). Valid until the next allocation.
[[gnu::always_inline]] inline const cell_t* read_in_place(cell_t* cells, int32_t count) {
    const cell_t* v = prefix_in_place(cells, count);
    if (v == nullptr) return nullptr;
    const cell_t* r = step_in_place(v, cells + count - 1);
    if (r == nullptr || callable_q(r)) return nullptr;
    return r;
}

// The cells and length of the path cell path from its head, nullptr when it
// has fewer than two elements.
[[gnu::always_inline]] inline cell_t* path_cells(const cell_t* path, int32_t* count) {
    series_buffer_t* s = alloc::buffer(path->data2);
    auto h = static_cast<int32_t>(path->data1);
    *count = static_cast<int32_t>(s->used() >> 4) - h;
    if (h < 0 || *count < 2) [[unlikely]]
        return nullptr;
    return s->head_cell() + h;
}

// read_in_place for the path cell path.
[[gnu::always_inline]] inline const cell_t* read_path_in_place(const cell_t* path) {
    int32_t count;
    cell_t* cells = path_cells(path, &count);
    return cells == nullptr ? nullptr : read_in_place(cells, count);
}

// A set of the path of count elements at cells to value (a set-path's, the
// first argument of its frame in the interpreter's run), its last element a
// field of an object without change handlers or a word key a map holds, the
// elements before it read as read_in_place reads them: whether it was done.
// The general walk does the rest, handlers included. (The walk tells the
// container's owner of the change only for containers of other types.)
[[gnu::always_inline]] inline bool write_in_place(cell_t* cells, int32_t count,
                                                  const cell_t* value) {
    const cell_t* v = prefix_in_place(cells, count);
    if (v == nullptr) return false;
    cell_t* sel = cells + count - 1;
    if (type_of(v) == TYPE_map) {
        // A key the map holds takes the value in place, as put does; a new
        // key (the entry appended, the table maybe grown) takes the walk.
        if (type_of(sel) != TYPE_word) return false;
        cell_t* k = map::find_word_entry(v, sel);
        if (k == nullptr || k[1].header == 0) return false;
        k[1] = *value;
        cell::clear_new_line(k + 1);
        return true;
    }
    if (type_of(v) != TYPE_object || object::record_of(v) != 0 || !field_of(sel, v)) return false;
    // The object action refuses self; the word is seldom a field.
    if (symbol::resolve(word::symbol_of(sel)) ==
        symbol::resolve(static_cast<int32_t>(words::symbol_of(words::id::self))))
        return false;
    node_t ctx = v->data1;
    auto index = static_cast<int32_t>(sel->data3);
    // Marking may allocate: the value is stored from a copy.
    cell_t stored = *value;
    _context::mark_set(ctx, index);
    *_context::value_at(ctx, index) = stored;
    return true;
}

// write_in_place for the set-path cell path.
inline bool write_path_in_place(const cell_t* path, const cell_t* value) {
    int32_t count;
    cell_t* cells = path_cells(path, &count);
    return cells != nullptr && write_in_place(cells, count, value);
}

}  // namespace zuv::interpreter
