// The runs of path nodes (K_PATH, K_SETPATH, K_FIELDCALL, K_REFCALL), as
// eval_expression runs a path, a set-path and a call through a path.

#include "interpreter/plans/runner.h"

namespace zuv::interpreter {

// A get of a path of two elements (K_PATH) as eval_operand takes it: read in
// place (read_path_value, the path walk's own fast path) when it reaches a
// plain value or a part of a date, time, pair or tuple, else the interpreter's path, which also
// calls what it reaches. The path's cells are read at each run: they may change without the stamp
// (only the block holding the path is planned).
[[gnu::noinline]] int32_t plan_path(const plan_run& x, const pnode_t* n, const cell_t* code,
                                    int32_t pos, int32_t end, bool infix) {
    check_native_stack();  // as eval_expression does
    cell_t part;
    const cell_t* v = read_path_value(&n->value, &part);
    if (v == nullptr) [[unlikely]]
        return plan_fallback(n, code, pos, end, infix);
    cell_t result = *v;
    stack::push(&result);
    // The caller read the guards just before this node, and the read ran
    // nothing.
    if (!infix && n->probe() && op_probed(x, n, n, code, pos + 1)) [[unlikely]]
        return plan_infix_generic(code, pos + 1, end);
    return pos + 1;
}

namespace {

// Whether two cells are the same 16 bytes.
[[gnu::always_inline]] inline bool same_cell(const cell_t* a, const cell_t* b) {
    uint64_t l[2], r[2];
    std::memcpy(l, a, sizeof l);
    std::memcpy(r, b, sizeof r);
    return ((l[0] ^ r[0]) | (l[1] ^ r[1])) == 0;
}

// The value the paren element p (a K_PAREN after a path's node, its path
// QUIET_PARENS) gives with nothing run (a leaf, a chain, a pick or a path
// read in place), copied into out; nullptr where
// anything would have to run, and for a value of any kind but an integer, a
// word or a text (a map's key, m/("r:c")): the walk takes a paren's value as
// the element as it stands, while the steps in place read a get-word's value
// through its word, for one.
[[gnu::always_inline]] inline cell_t* paren_element(const plan_run& x, const pnode_t* p,
                                                    cell_t* out) {
    const pnode_t* block = plan::block_of(x.head, p);
    const pnode_t* c = plan::statements_of(block);
    uint32_t lane = c->value.data1;
    if (block->flags & plan::ONE_LEAF) {
        const cell_t* v = plan_leaf_value(x, block);
        if (v == nullptr) return nullptr;
        *out = *v;
    } else if ((c->flags & plan::SIMPLE_INFIX) && (lane & plan::INFIX_LANE)) {
        // Two integers, the commonest index, computed as the lane computes
        // them; anything else as the quiet chains compute it.
        const cell_t* left = plan_lane_operand(x, plan::lane_left(c), lane >> 2);
        const cell_t* right = plan_lane_operand(x, plan::lane_right(c), lane);
        *out = *left;  // the header the sum keeps
        if (type_of(left) != TYPE_integer || type_of(right) != TYPE_integer ||
            plan_expected(plan::lane_op(c)) == nullptr ||
            !fast_integers(static_cast<fast_op>(c->value.data2), out, integer::get(left),
                           integer::get(right))) [[unlikely]]
            return quiet_paren_value(x, p, out) && type_of(out) == TYPE_integer ? out : nullptr;
        return out;
    } else if (c->kind() == plan::K_PATH) {
        // A path read in place, as plan_path reads it; the walk's own
        // read where it is refused.
        const cell_t* v = read_path_value(&c->value, out);
        if (v == nullptr) return nullptr;
        *out = *v;
    } else if (!quiet_paren_value(x, p, out)) {
        return nullptr;
    }
    uint8_t t = type_of(out);
    return t == TYPE_integer || t == TYPE_word || string::any_string_q(t) ? out : nullptr;
}

// The container that the elements of the path with parens at cells (count
// of them) reach before its last, with that last element in *last: each
// element read as prefix_in_place reads it, a paren's value computed from
// its node (p the first, stop past the last) into the cell element. nullptr,
// having run nothing, where the walk must take the path: the plan no longer
// holding (a set-path's value may have written a paren's block), a paren
// cell that is not the one planned, a paren that would run anything, a step
// refused, or too little room for the walk's own run of a paren (a full
// stack raises there).
[[gnu::always_inline]] inline const cell_t* paren_prefix(const plan_run& x, const pnode_t* p,
                                                         const pnode_t* stop, const cell_t* path,
                                                         cell_t* element, cell_t** last) {
    int32_t count;
    cell_t* cells = path_cells(path, &count);
    // The walk's six cells, a paren's cell and frame, and what its chain
    // takes (quiet chains nest parens two deep at most).
    if (!plan_holds(x) || cells == nullptr || type_of(cells) != TYPE_word ||
        stack::top_slot + 32 >= stack::end || stack::ctop + 4 >= stack::cend || native_stack_low())
        [[unlikely]]
        return nullptr;
    const cell_t* v = word_in_place(cells);
    for (int32_t k = 1; v != nullptr; k++) {
        cell_t* sel = cells + k;
        if (type_of(sel) == TYPE_paren) {
            if (p == stop || !same_cell(sel, &p->value)) [[unlikely]]
                return nullptr;
            sel = paren_element(x, p, element);
            // A text is a key of a map alone: what a block, an object or a
            // value held whole makes of one is the walk's to say.
            if (sel == nullptr || (type_of(v) != TYPE_map && string::any_string_q(type_of(sel))))
                return nullptr;
            p++;
        }
        if (k == count - 1) {
            *last = sel;
            return v;
        }
        v = step_in_place(v, sel);
    }
    return nullptr;
}

// The value of the set-path's value node v when it is a leaf holding a
// plain value with no operator after it, copied to top (the set-path
// frame's first argument) once the room that frame takes is seen to be
// there; false, having changed nothing, otherwise.
[[gnu::always_inline]] inline bool quiet_leaf_set(const plan_run& x, const pnode_t* v,
                                                  const cell_t* code, cell_t* top) {
    uint8_t kind = v->kind();
    if (kind != plan::K_LIT && kind != plan::K_LOCAL && kind != plan::K_WORD) return false;
    if (top + 2 >= stack::end || stack::ctop >= stack::cend) [[unlikely]]
        return false;
    const cell_t* value = plan_leaf(x, v);
    if (value == nullptr || !plain_value_q(type_of(value)) ||
        (v->probe() && op_probed(x, v, v, code, v->pos + 1)))
        return false;
    *top = *value;
    plan::count(plan::C_QUIET_SETPATH);
    return true;
}

}  // namespace

// A get of a path with paren elements (K_PARENPATH) as eval_operand takes
// it: while its parens are quiet, read in place as plan_path reads a path,
// each paren's value the element; else, or where the read is refused, the
// interpreter's path, which runs the parens again (a quiet one runs nothing
// a program could see, and gives the same value).
[[gnu::noinline]] int32_t plan_paren_path(const plan_run& x, const pnode_t* n, const cell_t* code,
                                          int32_t pos, int32_t end, bool infix) {
    check_native_stack();  // as eval_expression does
    const cell_t* v = nullptr;
    cell_t element, part;
    if (n->flags & plan::QUIET_PARENS) [[likely]] {
        cell_t* last = nullptr;
        const cell_t* c = paren_prefix(x, n + 1, n + n->aux, &n->value, &element, &last);
        if (c != nullptr) v = last_step_in_place(c, last, &part);
    }
    if (v == nullptr) [[unlikely]]
        return plan_fallback(n, code, pos, end, infix);
    plan::count(plan::C_PAREN_PATH);
    cell_t result = *v;
    stack::push(&result);
    // The caller read the guards just before this node, and the read ran
    // nothing.
    if (!infix && n->probe() && op_after(x, n, code, pos + 1)) [[unlikely]]
        return plan_infix_generic(code, pos + 1, end);
    return pos + 1;
}

// A set-path and its value (K_SETPATH), as eval_expression runs them: the
// value in the set-path's frame, then the store through eval_path, whose
// fast path and walk run every check and change handler. The path stays
// alive with the plan, which holds a copy of its cell.
[[gnu::noinline]] int32_t plan_set_path(const plan_run& x, const pnode_t* n, const cell_t* code,
                                        int32_t pos, int32_t end) {
    check_native_stack();
    const pnode_t* v = plan::set_value(n);
    cell_t* top = stack::top_slot;
    // A number computed with nothing run, or a leaf holding a plain value,
    // stored in place: nothing could see the frame the value would be made
    // in (where it lands, top, is the frame's first argument), and the store
    // runs no code. The room that frame takes the chain saw to be there,
    // and is seen here for a leaf.
    if (quiet_leaf_set(x, v, code, top) ||
        ((v->flags & plan::QUIET_CHAIN) && plan_quiet_chain(x, v, code, top))) {
        if (write_path_in_place(&n->value, top)) [[likely]] {
            stack::top_slot = top + 1;
            return v->end;
        }
        stack::mark_interp_native(&set_path_word);
        stack::top_slot = top + 1;
        pos = v->end;
    } else {
        stack::mark_interp_native(&set_path_word);
        // Its value's node follows, with the guards run_node's caller read.
        pos = run_node(x, v, code, pos + 1, end, false);
        if (exits::pending) [[unlikely]]
            return pos;
    }
    // Parens in the path, all quiet: the store in place through their
    // values, the walk's fast path's store.
    if (n->flags & plan::QUIET_PARENS) {
        cell_t element;
        cell_t* last = nullptr;
        const cell_t* c =
            paren_prefix(x, v + plan::size_of(v), n + n->aux, &n->value, &element, &last);
        if (c != nullptr && write_step_in_place(c, last, stack::arguments)) {
            plan::count(plan::C_PAREN_PATH);
            stack::unwind();
            return pos;
        }
    }
    cell_t path = n->value;
    eval_path(&path, code, pos, end, true, false, true, false);
    if (exits::pending) [[unlikely]]
        return pos;
    stack::unwind();
    return pos;
}

namespace {

// The object the field call n reads through the path's cells, its head
// word's value, when its field holds the function the plan expects or
// another function taking the same arguments, whatever its locals (*fn then
// that function: an object of another shape, a method of each kind of
// object in one loop):
// read and bound as the path walk reads them; nullptr for anything else (an
// object's own word as head: the interpreter's path). A function with no
// arguments cache yet (another object's copy of the method, not called
// before) gives nullptr with *fn set to it, for the caller to make one.
[[gnu::noinline]] const cell_t* field_object(const pnode_t* n, cell_t* cells, const cell_t** fn) {
    if (type_of(cells) != TYPE_word) return nullptr;
    node_t home = cells->data1;
    const cell_t* obj = _context::get(cells);
    if (type_of(obj) != TYPE_object || !field_of(cells + 1, obj) ||
        (home != 0 && home != _context::global_node &&
         _context::kind_of(_context::cell_of(home)) == _context::KIND_OBJECT))
        return nullptr;
    const cell_t* f = _context::value_at(obj->data1, static_cast<int32_t>(cells[1].data3));
    if (f == nullptr) return nullptr;
    *fn = nullptr;
    if (same_cell(f, &plan::wordref_of(n)->value)) return obj;
    if (type_of(f) != TYPE_function) return nullptr;
    *fn = f;
    // The arguments' nodes are the summary's; the call pushes f's locals.
    call_summary_t summary = plan::summary_of(f);
    if (!call_summary::same_arguments(summary, plan::callee_summary(plan::wordref_of(n)))) {
        if (call_summary::bits(summary) != 0) *fn = nullptr;
        return nullptr;
    }
    return obj;
}

// Whether the path's cells, the head word's value and the field's are the
// ones the builder saw (the snapshots after the field call's K_WORDREF):
// then field_object would find the same object, with no binding to make.
[[gnu::always_inline]] inline bool field_as_built(const pnode_t* n, const cell_t* cells) {
    const pnode_t* e = plan::field_elements(n);
    if (e->pos == 0 || !same_cell(cells, &e[0].value) || !same_cell(cells + 1, &e[1].value))
        [[unlikely]]
        return false;
    const cell_t* obj = alloc::buffer(static_cast<node_t>(e->pos))->head_cell() + e[0].value.data3;
    const cell_t* f = alloc::buffer(static_cast<node_t>(e->end))->head_cell() + e[1].value.data3;
    return same_cell(obj, &e[2].value) && same_cell(f, &plan::wordref_of(n)->value);
}

// The call of a K_FIELDCALL once the object obj and the callee fn (a
// cell it copies before anything allocates) are found: foreign, fn is not
// the function the plan expects, run as a plain call's when plain.
template <bool self, bool foreign>
[[gnu::always_inline]] inline int32_t
field_call_run(const plan_run& x, const pnode_t* n, const cell_t* code, int32_t pos, int32_t end,
               bool infix, const cell_t* obj, const cell_t* cells, const cell_t* fn, bool plain) {
    cell_t* saved_top = stack::top_slot;
    cell_t* slot = saved_top + 6;
    // The walk's cells and the callee, stored in place when there is room
    // for all seven: pushed one by one otherwise, to raise where the walk's
    // pushes would.
    if (slot + 1 < stack::end) [[likely]] {
        saved_top[0] = *obj;
        saved_top[1] = none_value;
        saved_top[2] = *cells;
        saved_top[3] = none_value;
        saved_top[4] = none_value;
        saved_top[5] = none_value;
        *slot = *fn;
        stack::top_slot = slot + 1;
    } else {
        cell_t name = *cells;
        cell_t object = *obj;
        cell_t callee = *fn;
        stack::push(&object);
        stack::push(&none_value);
        stack::push(&name);
        for (int32_t i = 0; i < 3; i++) stack::push(&none_value);
        stack::push(&callee);
    }
    stack::tops_t caller{slot, stack::arguments, stack::ctop};
    stack::push_frame_made(
        stack::frame_header(saved_top + 2, frame::FUNC | stack::interpreted_mark),
        saved_top[2].data1, slot + 1);
    pos = plan_call_body<self, plan::FIELD_CALL_ARGUMENTS, false, foreign>(
        x, n, code, pos, end, true, caller, slot, plain);
    if (exits::pending) [[unlikely]]
        return pos;
    *saved_top = *slot;
    stack::top_slot = saved_top + 1;
    if (infix) return pos;
    return plan_lookahead(x, n, code, pos, end);
}

// plan_field_call_of for a field holding another function than the one the
// plan expects, of the same call summary: never the plan's own (a recursive
// call's short way counts on the callee's plan being the running one), a
// plain call's run when the builder would have made it one.
[[gnu::noinline]] int32_t plan_field_call_foreign(const plan_run& x, const pnode_t* n,
                                                  const cell_t* code, int32_t pos, int32_t end,
                                                  bool infix, const cell_t* obj,
                                                  const cell_t* cells, const cell_t* fn) {
    bool plain = (plan::wordref_of(n)->flags & plan::PLAIN_CALL) && plan::plain_function_q(fn) &&
                 !plan::library_body_q(fn);
    return field_call_run<false, true>(x, n, code, pos, end, infix, obj, cells, fn, plain);
}

// A call of the function a field holds (K_FIELDCALL), as eval_expression
// runs the path: the walk's cells pushed as walk_path pushes them (its
// parent, grandparent, item and three more), the call made as eval_code
// makes it (its frame named by the path's head word) with planned
// arguments, its value in place of those cells, then the lookahead. The
// path is read again at each run; a field that no longer holds the
// function the plan expects, an object's own word as head, or any other
// form is the interpreter's path (the field's binding made by the read is
// the one that path makes too). self: the field holds the function whose
// plan runs (SELF_CALL), which runs that plan as a recursive call does.
// A field holding another function of the same call summary (objects of
// several shapes, each with its own method) takes plan_field_call_foreign.
template <bool self>
[[gnu::noinline]] int32_t plan_field_call_of(const plan_run& x, const pnode_t* n,
                                             const cell_t* code, int32_t pos, int32_t end,
                                             bool infix) {
    check_native_stack();  // as eval_expression does
    const cell_t* path = &n->value;
    series_buffer_t* s = alloc::buffer(path->data2);
    auto h = static_cast<int32_t>(path->data1);
    if (h < 0 || (s->used() >> 4) - h != 2) [[unlikely]]
        return plan_fallback(n, code, pos, end, infix);
    cell_t* cells = s->head_cell() + h;
    const cell_t* obj = &plan::field_object_expected(n)->value;
    if (!field_as_built(n, cells)) [[unlikely]] {
        const cell_t* fn = nullptr;
        obj = field_object(n, cells, &fn);
        if (obj == nullptr) [[unlikely]] {
            // Made, the cache may have moved the path's and the object's
            // buffers: both are read again.
            if (fn == nullptr || !plan::summary_made(fn))
                return plan_fallback(n, code, pos, end, infix);
            cells = alloc::buffer(path->data2)->head_cell() + h;
            obj = field_object(n, cells, &fn);
            if (obj == nullptr) return plan_fallback(n, code, pos, end, infix);
        }
        if (fn != nullptr)
            return plan_field_call_foreign(x, n, code, pos, end, infix, obj, cells, fn);
    }
    return field_call_run<self, false>(x, n, code, pos, end, infix, obj, cells,
                                       &plan::wordref_of(n)->value, false);
}

}  // namespace

[[gnu::noinline]] int32_t plan_field_call(const plan_run& x, const pnode_t* n, const cell_t* code,
                                          int32_t pos, int32_t end, bool infix) {
    if (plan::wordref_flags_of(n) & plan::SELF_CALL)
        return plan_field_call_of<true>(x, n, code, pos, end, infix);
    return plan_field_call_of<false>(x, n, code, pos, end, infix);
}

namespace {

// Whether the path of the refined call n holds the elements the plan
// expects: read at each run, since a path's cells change without the stamp.
// A word's call (a length of 1) has no path: its word is the block's.
[[gnu::always_inline]] inline bool refined_path_holds(const pnode_t* n) {
    const pnode_t* ref = plan::wordref_of(n);
    const pnode_t* frame = plan::refined_frame(n);
    int32_t length = plan::path_length(ref);
    if (length == 1) return true;
    const cell_t* path = &frame->value;
    series_buffer_t* s = alloc::buffer(path->data2);
    auto h = static_cast<int32_t>(path->data1);
    if ((s->used() >> 4) - h != length) [[unlikely]]
        return false;
    const cell_t* cells = s->head_cell() + h;
    if (!same_cell(cells, &ref->value)) [[unlikely]]
        return false;
    for (int32_t k = 1; k < length; k++)
        if (!same_cell(cells + k, &frame[k].value)) [[unlikely]]
            return false;
    return true;
}

// The run of a refined call's function that is not a plain user one (a
// library body, a compiled entry, a traced function), out of the plain
// call's lines: the run its word's call would make.
[[gnu::noinline]] const cell_t* run_refined_other(const pnode_t* ref, const cell_t* slot) {
    plan::count(plan::C_REFINED_CALL);
    if (ref->flags & plan::LIBRARY_CALL) return run_library_function(slot);
    return run_other_function(slot);
}

// A call with refinements named in its path (K_REFCALL), as call_refined
// makes it while the path and the function its head word holds are the
// ones the plan expects: the callee pushed and its frame marked, then the
// frame's slots in order (an argument's node run and checked against its
// entry, none for an argument of a refinement left off, each refinement's
// logic!), the locals, and the call run as a plain call's, its value in the
// callee's slot, then the lookahead. Anything else is the interpreter's
// path. how is the run its dispatch chose from the node's flags, so that
// a plain user function's call tests none of them again.
enum refined_run : uint8_t { RUN_SELF, RUN_PLAIN, RUN_OTHER };
template <refined_run how>
[[gnu::always_inline]] inline int32_t plan_refined_call_of(const plan_run& x, const pnode_t* n,
                                                           const cell_t* code, int32_t pos,
                                                           int32_t end, bool infix) {
    const pnode_t* ref = plan::wordref_of(n);
    const pnode_t* frame = plan::refined_frame(n);
    const cell_t* fn = refined_path_holds(n) ? plan_expected(n) : nullptr;
    if (fn == nullptr) [[unlikely]]
        return plan_fallback(n, code, pos, end, infix);
    check_native_stack();  // as eval_expression does
    stack::tops_t caller = stack::tops();
    cell_t* slot = stack::push(fn);
    plan_mark(ref, slot);
    uint32_t layout = plan::refined_layout(frame);
    int32_t slots = plan::refined_slots(frame);
    const pnode_t* a = frame + plan::path_length(ref);
    pos++;
    bool first = true;
    for (int32_t i = 0; i < slots; i++, layout >>= 2) {
        uint32_t what = layout & 3;
        if (what == plan::SLOT_ARGUMENT) {
            // The first argument's node is where the walk stands, with the
            // guards its caller read: what was pushed since ran nothing.
            pos = plan_argument(x, a, slot, i, code, pos, end, false, first);
            if (exits::pending || argument_refused(slot, i)) [[unlikely]]
                return pos;
            a += plan::size_of(a);
            first = false;
        } else if (what == plan::SLOT_NONE) {
            stack::push_slot()->header = TYPE_none;
        } else {
            logic::make_at(stack::push_slot(), what == plan::SLOT_TRUE);
        }
    }
    push_locals(plan::refined_locals(frame));
    complete_frame(function::context_of(slot));
    if (tracing) [[unlikely]]
        fire_resumed_call(slot, code, pos);
    const cell_t* result;
    if (how == RUN_SELF && plan_holds(x)) [[likely]]
        result = run_self(x, code, slot);
    else if (how == RUN_PLAIN) result = run_function<true>(slot, code);
    else result = run_refined_other(ref, slot);
    if (result == nullptr) [[unlikely]]
        return pos;
    if (tracing) [[unlikely]]
        finish_resumed(slot, true, result, code, pos);
    else finish_marked(caller, slot, result);
    if (infix) return pos;
    return plan_lookahead(x, n, code, pos, end);
}

// A native's or action's call with refinements named in its path, as
// call_refined makes it while the path and the callee its head word holds
// are the ones the plan expects: the callee pushed and its frame marked,
// the normal arguments, then each refinement's, every one run from its node
// and checked against its own cache entry, the refinements' table filled as
// the arguments land, the entry run, then the lookahead. Anything else is
// the interpreter's path.
[[gnu::noinline]] int32_t plan_refined_native(const plan_run& x, const pnode_t* n,
                                              const cell_t* code, int32_t pos, int32_t end,
                                              bool infix) {
    const pnode_t* ref = plan::wordref_of(n);
    const pnode_t* frame = plan::refined_frame(n);
    const cell_t* fn = refined_path_holds(n) ? plan_expected(n) : nullptr;
    if (fn == nullptr) [[unlikely]]
        return plan_fallback(n, code, pos, end, infix);
    check_native_stack();  // as eval_expression does
    cell_t* slot = stack::push(fn);
    plan_mark(ref, slot);
    int32_t refs[MAX_REFINEMENTS];
    std::memcpy(refs, no_refinements, sizeof refs);
    int32_t length = plan::path_length(ref);
    const pnode_t* a = frame + length;
    pos++;
    bool first = true;
    // The normal arguments' entries start the cache; a refinement's follow
    // its own.
    int32_t entry = 0;
    int32_t count = plan::refined_normal(frame);
    for (int32_t k = 0;;) {
        for (int32_t i = 0; i < count; i++) {
            // The first argument's node is where the walk stands, with the
            // guards its caller read: what was pushed since ran nothing.
            pos = plan_argument(x, a, slot, entry + i, code, pos, end, false, first);
            if (exits::pending || argument_refused(slot, entry + i)) [[unlikely]]
                return pos;
            a += plan::size_of(a);
            first = false;
        }
        if (++k == length) break;
        const pnode_t* e = frame + k;
        refs[plan::refinement_index(e)] = static_cast<int32_t>(stack::top_slot - stack::arguments);
        entry = plan::refinement_entry(e) + 1;
        count = plan::refinement_arguments(e);
    }
    uint8_t t = type_of(slot);
    if (tracing) [[unlikely]]
        fire_resumed_call(slot, code, pos);
    run_entry(t, slot, refs);
    return plan_native_done(x, n, slot, code, pos, end, infix);
}

[[gnu::noinline]] int32_t plan_refined_call(const plan_run& x, const pnode_t* n, const cell_t* code,
                                            int32_t pos, int32_t end, bool infix) {
    if (type_of(&n->value) != TYPE_function)
        return plan_refined_native(x, n, code, pos, end, infix);
    uint32_t flags = plan::wordref_flags_of(n);
    if (flags & plan::SELF_CALL) return plan_refined_call_of<RUN_SELF>(x, n, code, pos, end, infix);
    if (flags & plan::PLAIN_CALL)
        return plan_refined_call_of<RUN_PLAIN>(x, n, code, pos, end, infix);
    return plan_refined_call_of<RUN_OTHER>(x, n, code, pos, end, infix);
}

}  // namespace

// run_node's last resort: a call through a path, the interpreter's own path
// (a generic node: a held function's call, a refined call), a loop node, or
// plan_other.
// Apart from plan_other, whose cases save registers on entry: the others are
// taken here with none saved.
[[gnu::noinline]] int32_t plan_path_call(const plan_run& x, const pnode_t* n, const cell_t* code,
                                         int32_t pos, int32_t end, bool infix) {
    if (n->kind() == plan::K_FIELDCALL) return plan_field_call(x, n, code, pos, end, infix);
    if (n->kind() == plan::K_LOOP) return plan_loop(x, n, code, pos, end, infix);
    if (n->kind() == plan::K_REFCALL) return plan_refined_call(x, n, code, pos, end, infix);
    if (n->kind() == plan::K_GENERIC) return plan_fallback(n, code, pos, end, infix);
    if (n->kind() == plan::K_GETWORD) return plan_get_word(x, n, code, pos, end, infix);
    return plan_other(x, n, code, pos, end, infix);
}

}  // namespace zuv::interpreter
