/*
 * Makes, checks and inspects function! values. push builds a function cell on the argument stack
 * from a spec and a body. It takes a frame context from frame_tables unless one is passed in,
 * stores the more cells (body, compiled code, owner) in the frame's own series or a separate one,
 * copies and binds the body, and writes the cell into the context's self value. validate_spec only
 * reads a spec, checking its grammar and duplicate names, and make runs it before push.
 * collect_words rewrites a spec so words set in the body become locals; count_locals, init_locals
 * and fill_frame push the starting values of frame slots.
 */
#include "datatypes/function.h"

#include <cstring>
#include <unordered_map>

#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/frame_tables.h"
#include "datatypes/integer.h"
#include "datatypes/method_body.h"
#include "datatypes/op.h"
#include "datatypes/registry.h"
#include "datatypes/series.h"
#include "datatypes/string.h"
#include "datatypes/symbol.h"
#include "datatypes/unset.h"
#include "datatypes/word.h"
#include "runtime/collector.h"
#include "runtime/cycles.h"
#include "runtime/fire.h"
#include "runtime/library_code.h"
#include "runtime/stack.h"
#include "runtime/words.h"

namespace zuv::function {
namespace {

// Names are compared through their canonical symbol, so names that differ only in case match.
int32_t canonical(int32_t symbol) { return symbol::resolve(symbol); }
int32_t canonical_of(words::id w) { return canonical(static_cast<int32_t>(words::symbol_of(w))); }
bool is_word_q(const cell_t* c, words::id w) {
    return canonical(word::symbol_of(c)) == canonical_of(w);
}

// A range test that holds for every type code from TYPE_word to TYPE_refinement, whatever lies
// between.
bool word_like_q(uint8_t t) { return t >= TYPE_word && t <= TYPE_refinement; }
bool argument_word_q(uint8_t t) {
    return t == TYPE_word || t == TYPE_lit_word || t == TYPE_get_word;
}

// Returns the limit less the text's length, which may go negative.
int32_t emit(cell_t* buffer, const char* text, int32_t limit) {
    string::concatenate_literal(buffer, text);
    return limit - static_cast<int32_t>(std::strlen(text));
}

int32_t mold_block(node_t node, cell_t* buffer, mold_options_t how) {
    cell_t b;
    block::init_value(&b, TYPE_block, node);
    return block::mold(&b, buffer, how);
}

// A type block: each value, a word taken for its value, must name a type.
void check_type_block(const cell_t* types) {
    node_t node = types->data2;
    for (int32_t i = block::head_index(types);; i++) {
        series_buffer_t* s = alloc::buffer(node);
        if (i >= s->used() / 16) break;
        cell_t v = s->head_cell()[i];
        if (type_of(&v) == TYPE_word) {
            // An unbound word, or one whose context holds no values now, has
            // no value to name a type with.
            cell_t* slot = nullptr;
            int32_t index = word::index_of(&v);
            // data1 is the word's context node. A word with no context or a negative index reads
            // as unset and fails below.
            if (v.data1 != 0 && index >= 0) slot = _context::value_at(v.data1, index);
            v = slot ? *slot : unset_value;
        }
        uint8_t t = type_of(&v);
        // Passes when a word's value is a datatype, typeset or word, or when a datatype! or
        // typeset! is written directly. Anything else, including unset, raises invalid-type-spec.
        if (t != TYPE_datatype && t != TYPE_typeset && t != TYPE_word) fire(err::invalid_type_spec);
    }
}

// A new function's more cells go after its frame context's two, in the
// frame's own series, when the frame is new (no function holds it yet) and
// its values live on the stack: one series and one node where there were two,
// 32 bytes less a function (a method copied into 50,000 objects is 50,000
// functions). The frame's head moves past its two cells, so the more cells
// read as the series from its head, as a more series of its own does; the
// context's readers take its two cells from the data's start, whatever the
// head. 0 when the frame will not take them.
node_t more_in_frame(node_t ctx, int32_t count) {
    static_assert(_context::FRAME_ROOM >= MORE_SHORT);
    series_buffer_t* s = alloc::buffer(ctx);
    const cell_t* c = _context::cell_of(ctx);
    // The cells are placed only in a fresh function frame: head at 0, exactly its two 16-byte
    // cells, not yet flagged, function kind with stack values, and an unset second cell.
    if (s->head != 0 || s->used() != 32 || (s->flags & series_flag::CONTEXT_VALUES) ||
        _context::kind_of(c) != _context::KIND_FUNCTION || !_context::on_stack_q(c) ||
        type_of(c + 1) != TYPE_unset)
        return 0;
    // The buffer grows by copy when it cannot hold 2 + count cells.
    if (s->size < (2 + count) * 16) s = alloc::expand_series_copy(s, (2 + count) * 16);
    auto* cells = reinterpret_cast<cell_t*>(s->data());
    for (int32_t i = 2; i < 2 + count; i++) cells[i] = cell_t{TYPE_unset, 0, 0, 0};
    // Head and tail bound the count more cells, so the more series starts at byte 32.
    s->head = 2 * 16;
    s->tail = (2 + count) * 16;
    // The collector scans the series from its start, the two cells and the
    // more cells alike, as it does an object's values kept in its context.
    s->flags |= series_flag::CONTEXT_VALUES;
    return ctx;
}

}  // namespace

// Answers 0 when the far code cell is not an integer!, as for a function made without compiled
// code, whose far cells are filled with unset.
int32_t code_of(const cell_t* fn) {
    const cell_t* c = more_far(fn, MORE_CODE);
    return type_of(c) == TYPE_integer ? integer::get(c) : 0;
}

cell_t* body_of(const cell_t* fn) {
    // An op! made of a function reads as its wrapped type here. A lazy body is first handed to the
    // function by method_body::own, and the body cell is then read through the more node taken
    // before that call.
    uint8_t t = type_of(fn) == TYPE_op ? op::wrapped_type(fn) : type_of(fn);
    if (t == TYPE_function && lazy_body_q(fn)) [[unlikely]] {
        node_t node = fn->data3;
        method_body::own(fn);
        return alloc::buffer(node)->head_cell() + MORE_BODY;
    }
    return more(fn, MORE_BODY);
}

cell_t* more_far_slot(const cell_t* fn, far_cell which) {
    node_t node = fn->data3;
    series_buffer_t* s = alloc::buffer(node);
    // The series grows only when fewer than MORE_COUNT cells follow the head. The missing cells
    // are filled with unset, and the slot is found by index from the head.
    if (s->used() < MORE_COUNT * 16) {
        // Growing moves the cells from the head on: a frame's two cells
        // before it (more_in_frame) move by hand.
        int32_t head = s->head;
        if (s->size < head + MORE_COUNT * 16) {
            cell_t front[2];
            if (head > 0) std::memcpy(front, s->data(), sizeof front);
            int32_t used = s->used();
            s = alloc::expand_series_copy(s, head + MORE_COUNT * 16);
            // The used cells are moved up by head, and the two saved frame cells are copied back
            // in front of them, with head and tail set to match.
            if (head > 0) {
                std::memmove(s->data() + head, s->data(), static_cast<size_t>(used));
                std::memcpy(s->data(), front, sizeof front);
                s->head = head;
                s->tail = head + used;
            }
        }
        while (s->used() < MORE_COUNT * 16) {
            *reinterpret_cast<cell_t*>(s->data() + s->tail) = cell_t{TYPE_unset, 0, 0, 0};
            s->tail += 16;
        }
    }
    return s->head_cell() + static_cast<int32_t>(which);
}

node_t push(const cell_t* spec, const cell_t* body, node_t ctx, int32_t code, node_t object_ctx,
            uint32_t flags) {
    // Every value made here is kept on the argument stack until the function
    // cell holds it, so a collection in between keeps it alive.
    cell_t* out = stack::push_slot();
    cell::begin(out);
    cell_t* sp = stack::push(spec);
    // A spec taken at a later position has its head clamped to its length. The spec is then
    // copied, and the copy replaces sp.
    if (block::head_index(sp) > 0) {
        int32_t length = block::abs_length(sp);
        if (block::head_index(sp) > length) block::set_head_index(sp, length);
        block::clone(sp, false, false);
        *sp = *stack::top();
        stack::pop(1);
    }
    // A missing or non-block body becomes none, which mold later writes as none.
    bool has_body = body != nullptr && series::block_kind_q(type_of(body));
    cell_t* bp = stack::push(has_body ? body : &none_value);
    if (has_body && block::head_index(bp) > block::abs_length(bp))
        block::set_head_index(bp, block::abs_length(bp));

    bool own_context = ctx == 0;
    if (own_context) ctx = frame_tables::make_frame(sp);
    // The frame is rooted so the allocations below cannot collect it before the function cell
    // holds it.
    collector::root_node keep_ctx(ctx);

    // Compiled code is the only far cell known now; an op! made of the
    // function later grows the series.
    int32_t more_count = code != 0 ? MORE_COUNT : MORE_SHORT;
    node_t more_series = more_in_frame(ctx, more_count);
    // When the frame will not take the cells, a separate unset-filled series of more_count cells
    // is used instead.
    if (more_series == 0) {
        more_series = alloc::alloc_unset_cells(more_count);
        alloc::buffer(more_series)->tail = alloc::buffer(more_series)->head + more_count * 16;
    }
    collector::root_node keep_more(more_series);

    // data1 holds the frame, data2 the spec's node and data3 the more series; compare and code_of
    // read data3.
    out->data1 = ctx;
    out->data2 = sp->data2;
    out->data3 = more_series;
    // The flags from validate_spec go into the header, with the type bits replaced by
    // TYPE_function. The finished cell then becomes the context's self value.
    out->header = (flags & ~HEADER_TYPE_MASK) | TYPE_function;
    *_context::get_self_value(ctx) = *out;

    cell_t body_copy = none_value;
    // A helper's function made per call may share its body's template until
    // the body is used (datatypes/method_body.h).
    bool lazy = has_body && own_context && code == 0 && library_code::library_q(bp->data2) &&
                method_body::lazy_made_cell(bp, &body_copy);
    if (has_body && !lazy) {
        // The copy becomes block! whatever block kind the body was, so a paren body is stored as a
        // block.
        block::clone(bp, true, true);
        body_copy = *stack::top();
        cell::set_type(&body_copy, TYPE_block);
        stack::pop(1);
        // A function made from library code is library code too, wherever it
        // is made (a method copied into a new object, a helper made at run time).
        if (library_code::library_q(bp->data2)) library_code::mark_library(&body_copy);
    }
    cell_t* m = alloc::buffer(more_series)->head_cell();
    m[MORE_BODY] = body_copy;
    if (code != 0) integer::make_at(&m[static_cast<int32_t>(MORE_CODE)], code);
    if (object_ctx != 0) integer::make_at(&m[MORE_OWNER], static_cast<int32_t>(object_ctx));
    // Only a fresh frame binds the copied body. A lazy body, and a body given with a caller's
    // context, are left as they are.
    if (own_context && has_body && !lazy) _context::bind(&m[MORE_BODY], ctx, false);

    stack::pop(2);  // spec and body; the function stays as the last pushed cell
    // Returns the frame context; the function itself stays on top of the stack for the caller.
    return ctx;
}

// Returns FLAG_TRACE and FLAG_NO_TRACE taken from a leading attribute block. Any other grammar
// error raises bad-func-def, and a repeated name raises dup-vars.
uint32_t validate_spec(const cell_t* spec) {
    // Only reads the spec: a failing definition leaves the caller's block as
    // it was.
    cell_t s = *spec;
    auto fail = [&s]() { fire(err::bad_func_def, &s); };
    node_t node = s.data2;
    auto at = [node](int32_t i) -> cell_t* { return alloc::buffer(node)->head_cell() + i; };
    int32_t end = block::abs_length(&s);
    int32_t i = block::head_index(&s);
    if (i > end) i = end;
    int32_t first = i;
    uint32_t flags = 0;

    // A leading block may hold only words. Words other than trace and no-trace are accepted and
    // ignored.
    if (i < end && type_of(at(i)) == TYPE_block) {
        cell_t attributes = *at(i);
        for (int32_t j = block::head_index(&attributes); j < block::abs_length(&attributes); j++) {
            cell_t* a = block::rs_abs_at(&attributes, j);
            if (type_of(a) != TYPE_word) fail();
            if (is_word_q(a, words::id::trace)) flags |= FLAG_TRACE;
            if (is_word_q(a, words::id::no_trace)) flags |= FLAG_NO_TRACE;
        }
        i++;
    }

    bool return_seen = false, local_mode = false;
    while (i < end) {
        cell_t v = *at(i);
        uint8_t t = type_of(&v);
        auto next_type = [&](int32_t k) -> int32_t {
            return i + k < end ? type_of(at(i + k)) : -1;
        };
        // After /local only plain words are allowed, and an argument after return: outside /local
        // fails. A word followed by a doc string and then a type block also fails. A type block
        // right after the word is checked and skipped.
        if (argument_word_q(t)) {
            if (local_mode && t != TYPE_word) fail();
            if (next_type(1) == TYPE_string && next_type(2) == TYPE_block) fail();
            if (return_seen && !local_mode) fail();
            if (next_type(1) == TYPE_block) {
                cell_t types = *at(i + 1);
                check_type_block(&types);
                i++;
            }
            i++;
        } else if (t == TYPE_set_word) {
            if (return_seen || local_mode || !is_word_q(&v, words::id::return_)) fail();
            if (next_type(1) != TYPE_block) fail();
            int32_t after = next_type(2);
            if (after != -1 && after != TYPE_refinement && after != TYPE_string) fail();
            cell_t types = *at(i + 1);
            check_type_block(&types);
            return_seen = true;
            i += 2;
        } else if (t == TYPE_refinement) {
            // /local switches to local mode, and any other refinement after /local or return:
            // fails. What follows a refinement must be the end, a word-like value or a string.
            if (is_word_q(&v, words::id::local)) {
                local_mode = true;
            } else if (local_mode || return_seen) {
                fail();
            }
            int32_t n = next_type(1);
            if (n != -1 && !word_like_q(static_cast<uint8_t>(n)) && n != TYPE_string) fail();
            i++;
        } else if (t == TYPE_string) {
            i++;
        } else {
            fail();
        }
    }

    // No name twice among the word-like values (case-insensitive). The
    // error names the second use of the earliest name used twice. A spec of
    // a few names (most) compares them pair by pair in place; one of many
    // takes a table in one pass, as pair by pair a spec of thousands of
    // words took seconds, and a table for every spec was a third of making
    // a small function.
    constexpr int32_t FEW = 32;
    int32_t names[FEW];
    int32_t places[FEW];
    int32_t count = 0;
    bool many = false;
    // Word-like values are gathered from the spec's start; the attribute block is a single block
    // value and is not searched. A 33rd name switches to the table.
    for (int32_t a = first; a < end && !many; a++) {
        if (!word_like_q(type_of(at(a)))) continue;
        if (count == FEW) {
            many = true;
            break;
        }
        names[count] = canonical(word::symbol_of(at(a)));
        places[count++] = a;
    }
    int32_t dup_at = -1;
    if (!many) {
        // The outer loop runs in name order, so the first duplicate found belongs to the earliest
        // name. For names a b b a it reports the a at index 3, its second use.
        for (int32_t j = 0; j < count && dup_at < 0; j++)
            for (int32_t k = j + 1; k < count; k++)
                if (names[k] == names[j]) {
                    dup_at = places[k];
                    break;
                }
    } else {
        // dup_first tracks the smallest first use seen repeated, and a reported name has its first
        // use set to end so a third use cannot win. For a b b a this gives b at 2, then a at 3
        // replacing it, matching the pairwise answer.
        std::unordered_map<int32_t, int32_t> first_use;
        int32_t dup_first = end;
        for (int32_t a = first; a < end; a++) {
            if (!word_like_q(type_of(at(a)))) continue;
            auto [seen, added] = first_use.try_emplace(canonical(word::symbol_of(at(a))), a);
            if (added) continue;
            if (seen->second < dup_first) {
                dup_first = seen->second;
                dup_at = a;
            }
            seen->second = end;  // its later uses are not its second
        }
    }
    if (dup_at >= 0) {
        cell_t dup = *at(dup_at);
        fire(err::dup_vars, &dup);
    }
    return flags;
}

// Finds the first /local at or after start and counts it plus every plain word after it to the
// spec's end, so [a /local x y] gives 3. With no /local it answers -1 when must_have is set, else
// 0.
int32_t count_locals(node_t spec, int32_t start, bool must_have) {
    series_buffer_t* s = alloc::buffer(spec);
    int32_t end = s->used() / 16;
    const cell_t* c = s->head_cell();
    int32_t local = canonical_of(words::id::local);
    for (int32_t i = start < 0 ? 0 : start; i < end; i++) {
        if (type_of(&c[i]) != TYPE_refinement || canonical(word::symbol_of(&c[i])) != local)
            continue;
        int32_t n = 1;
        for (int32_t j = i + 1; j < end; j++)
            if (type_of(&c[j]) == TYPE_word) n++;
        return n;
    }
    return must_have ? -1 : 0;
}

// Pushes false for the /local slot itself and none for each local after it, as fill_frame does for
// refinements and other words.
void init_locals(int32_t n) {
    stack::push(&false_value);
    for (int32_t i = 1; i < n; i++) stack::push(&none_value);
}

// Reads the first value of a function's body. When that value is a block, bit e is set for each
// event_symbols[e] named by a word in it; anything else answers all. For events a b c and a body
// starting [c a], the mask is 5.
uint32_t event_mask(const cell_t* fn, const int32_t* event_symbols, int32_t count, uint32_t all) {
    if (type_of(fn) != TYPE_function) return all;
    cell_t* body = body_of(fn);
    if (type_of(body) != TYPE_block || block::rs_tail_q(body)) return all;
    cell_t* first = block::rs_head(body);
    if (type_of(first) != TYPE_block) return all;
    uint32_t mask = 0;
    for (int32_t i = block::head_index(first); i < block::abs_length(first); ++i) {
        const cell_t* w = block::rs_abs_at(first, i);
        if (type_of(w) != TYPE_word) continue;
        int32_t symbol = symbol::resolve(word::symbol_of(w));
        for (int32_t e = 0; e < count; ++e)
            if (symbol == event_symbols[e]) mask |= 1u << e;
    }
    return mask;
}

// Pushes starting values for frame slots from given up to the word count: false for refinements,
// none for the rest.
void fill_frame(node_t ctx, int32_t given) {
    int32_t words = _context::word_count(ctx);
    for (int32_t i = given; i < words; i++) {
        bool refinement = type_of(_context::get_symbol_word(ctx, i)) == TYPE_refinement;
        stack::push(refinement ? &false_value : &none_value);
    }
}

namespace {

// Whether the known words (a block) hold a word of that name.
bool known_q(const cell_t* known, int32_t symbol) {
    // A linear scan, so collecting n words costs about n times the number of known words.
    int32_t s = canonical(symbol);
    for (int32_t i = 0; i < block::abs_length(known); i++) {
        const cell_t* c = block::rs_abs_at(known, i);
        if (word_like_q(type_of(c)) && canonical(word::symbol_of(c)) == s) return true;
    }
    return false;
}

// The collected word is unbound and added to known as well, so a later set of the same name is
// skipped.
void add_collected(cell_t* result, cell_t* known, const cell_t* word) {
    if (known_q(known, word::symbol_of(word))) return;
    cell_t w;
    word::make_raw(&w, TYPE_word, 0, word::symbol_of(word), -1);
    block::rs_append(result, &w);
    block::rs_append(known, &w);
}

void collect_body(node_t node, int32_t head, cell_t* result, cell_t* known) {
    // A block already being walked further up is skipped, so a body that contains itself does not
    // recurse forever.
    if (cycles::find_q(node)) return;
    cycles::guard g(node);
    for (int32_t i = head;; i++) {
        series_buffer_t* s = alloc::buffer(node);
        int32_t end = s->used() / 16;
        if (i >= end) break;
        cell_t c = s->head_cell()[i];
        uint8_t t = type_of(&c);
        // Collects every set-word, the word or set-word after foreach, remove-each or repeat, and
        // the argument words in a block after foreach or remove-each. Nested blocks and parens are
        // searched; other values are skipped.
        if (t == TYPE_set_word) {
            add_collected(result, known, &c);
        } else if (t == TYPE_word && i + 1 < end) {
            bool loop = is_word_q(&c, words::id::foreach) || is_word_q(&c, words::id::remove_each);
            if (!loop && !is_word_q(&c, words::id::repeat)) continue;
            cell_t n = alloc::buffer(node)->head_cell()[i + 1];
            if (type_of(&n) == TYPE_word || type_of(&n) == TYPE_set_word) {
                add_collected(result, known, &n);
            } else if (loop && type_of(&n) == TYPE_block) {
                for (int32_t j = block::head_index(&n); j < block::abs_length(&n); j++) {
                    cell_t w = *block::rs_abs_at(&n, j);
                    if (argument_word_q(type_of(&w))) add_collected(result, known, &w);
                }
            }
        } else if (t == TYPE_block || t == TYPE_paren) {
            collect_body(c.data2, block::head_index(&c), result, known);
        }
    }
}

}  // namespace

cell_t* collect_words(cell_t* spec, cell_t* body) {
    // result is pushed first and known, the copy of the spec, on top of it. known is popped at the
    // end, so result stays on the stack for the caller.
    cell_t* result = block::push_only_star(8);
    block::clone(spec, false, false);
    cell_t* known = stack::top();
    int32_t extern_sym = canonical_of(words::id::extern_);
    int32_t local_sym = canonical_of(words::id::local);

    int32_t end = block::abs_length(spec);
    int32_t at_extern = -1;
    // With /extern in the spec, the words after it are known and so never collected. Words after a
    // /local that follows them are kept in result, and the spec is then cut at /extern.
    for (int32_t i = block::head_index(spec); i < end; i++) {
        const cell_t* c = block::rs_abs_at(spec, i);
        if (type_of(c) == TYPE_refinement && canonical(word::symbol_of(c)) == extern_sym) {
            at_extern = i;
            break;
        }
    }
    if (at_extern >= 0) {
        int32_t i = at_extern + 1;
        while (i < end && type_of(block::rs_abs_at(spec, i)) == TYPE_word) i++;
        const cell_t* r = i < end ? block::rs_abs_at(spec, i) : nullptr;
        if (r && type_of(r) == TYPE_refinement && canonical(word::symbol_of(r)) == local_sym) {
            for (i++; i < end; i++) {
                cell_t w = *block::rs_abs_at(spec, i);
                if (type_of(&w) == TYPE_word) block::rs_append(result, &w);
            }
        }
        block::truncate_at(spec, at_extern);
    }
    // In known, set-words, lit-words, get-words and refinements become plain words for the name
    // checks. With /extern, any value other than a word, block or string raises bad-func-extern.
    for (int32_t i = 0; i < block::abs_length(known); i++) {
        cell_t* c = block::rs_abs_at(known, i);
        uint8_t t = type_of(c);
        if (t == TYPE_set_word || t == TYPE_lit_word || t == TYPE_get_word ||
            t == TYPE_refinement) {
            cell::set_type(c, TYPE_word);
        } else if (at_extern >= 0 && t != TYPE_word && t != TYPE_block && t != TYPE_string) {
            cell_t bad = *c;
            fire(err::bad_func_extern, &bad);
        }
    }
    if (body != nullptr && series::block_kind_q(type_of(body)))
        collect_body(body->data2, block::head_index(body), result, known);

    // For spec [a /extern b /local c] and body [d: 1]: result starts as [c], the spec is cut to
    // [a], d is collected, and the spec ends as [a /local c d]. A collected word named local is
    // removed so it cannot appear among the locals.
    if (block::abs_length(result) > 0) {
        bool has_local = false;
        for (int32_t i = block::head_index(spec); i < block::abs_length(spec); i++) {
            const cell_t* c = block::rs_abs_at(spec, i);
            if (type_of(c) == TYPE_refinement && canonical(word::symbol_of(c)) == local_sym)
                has_local = true;
        }
        if (!has_local) {
            cell_t local;
            word::make_raw(&local, TYPE_refinement, 0,
                           static_cast<int32_t>(words::symbol_of(words::id::local)), -1);
            block::rs_append(spec, &local);
        }
        for (int32_t i = 0; i < block::abs_length(result); i++) {
            cell_t* c = block::rs_abs_at(result, i);
            if (canonical(word::symbol_of(c)) != local_sym) continue;
            block::remove_value(result, c);
            break;
        }
        for (int32_t i = 0; i < block::abs_length(result); i++) {
            cell_t w = *block::rs_abs_at(result, i);
            block::rs_append(spec, &w);
        }
    }
    stack::pop(1);  // the known words
    return result;
}

// --- actions -------------------------------------------------------------------

cell_t* make(cell_t* proto, cell_t* spec, int32_t) {
    (void)proto;
    // The spec must be a block starting with two blocks, the function's spec and body; anything
    // else raises bad-func-def with the whole spec.
    if (type_of(spec) != TYPE_block || block::rs_length_q(spec) < 2) fire(err::bad_func_def, spec);
    cell_t* items = block::rs_head(spec);
    if (type_of(&items[0]) != TYPE_block || type_of(&items[1]) != TYPE_block)
        fire(err::bad_func_def, spec);
    cell_t fn_spec = items[0], body = items[1];
    uint32_t flags = validate_spec(&fn_spec);
    // Uses a fresh frame (ctx 0), no compiled code and no owner. The function is copied to the
    // last-value slot, and stack::arguments is returned.
    push(&fn_spec, &body, 0, 0, 0, flags);
    cell_t made = *stack::top();
    stack::set_last(&made);
    return stack::arguments;
}

cell_t* reflect(cell_t* value, int32_t field) {
    cell_t fn = *value;
    int32_t f = canonical(field);
    cell_t result;
    // spec answers a block over the stored spec node. words copies the frame's symbols and binds
    // each copy to the frame at its own index. Other fields raise not-done.
    if (f == canonical_of(words::id::spec)) {
        block::init_value(&result, TYPE_block, spec_node(&fn));
    } else if (f == canonical_of(words::id::body)) {
        result = *body_of(&fn);
    } else if (f == canonical_of(words::id::words)) {
        node_t ctx = context_of(&fn);
        cell_t symbols;
        block::init_value(&symbols, TYPE_block, _context::get_symbols_node(ctx));
        block::clone(&symbols, false, false);
        cell_t* copy = stack::top();
        for (int32_t i = 0; i < block::abs_length(copy); i++) {
            cell_t* w = block::rs_abs_at(copy, i);
            w->data1 = ctx;
            w->data3 = static_cast<uint32_t>(i);
        }
        result = *copy;
        stack::pop(1);
    } else {
        fire(err::not_done);
    }
    stack::set_last(&result);
    return stack::arguments;
}

int32_t form(cell_t*, cell_t* buffer, bool, int32_t limit) {
    return emit(buffer, "?function?", limit);
}

int32_t mold(cell_t* value, cell_t* buffer, mold_options_t how) {
    cell_t fn = *value;
    how.limit = emit(buffer, "func ", how.limit);
    how.limit = mold_block(spec_node(&fn), buffer, how.inner());
    cell_t body = *body_of(&fn);
    // Molded as func followed by the spec and the body; a missing body is written as none.
    if (type_of(&body) == TYPE_none) return emit(buffer, " none", how.limit);
    return block::mold(&body, buffer, how.inner());
}

int32_t compare(cell_t* value1, cell_t* value2, int32_t op) {
    // Functions compare by their more series node alone: equal only for the same node, otherwise
    // ordered by node number. A different type or any other op answers -2.
    if (type_of(value2) != type_of(value1)) return -2;
    switch (op) {
    case 0:
    case 1:
    case 2:
    case 7:
    case 8:
    case 9:
    case 12: {
        int32_t a = static_cast<int32_t>(value1->data3), b = static_cast<int32_t>(value2->data3);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    default: return -2;
    }
}

void init() {
    // The remembered frame tables are forgotten before the type is registered, so a restarted
    // runtime does not reuse tables from the previous run.
    frame_tables::reset();
    datatype::record_t r(TYPE_function, TYPE_context, "function!");
    r.own<ACT_make>(make);
    r.own<ACT_reflect>(reflect);
    r.own<ACT_form>(form);
    r.own<ACT_mold>(mold);
    r.own<ACT_compare>(compare);
    datatype::register_type(datatype::RECORD_COUNT, r);
}

}  // namespace zuv::function
