// The arguments cache: one block per callee, made from its spec on first
// use, that tells a call what to fetch. Entries in spec order: a typeset per
// argument (its kind in the header, see interpreter.h), a refinement! per
// refinement (word 3: its ordinal for natives and actions, its slot for
// functions), an integer! for a run of locals, and for natives and actions
// with refinements a closing integer! counting them. Word 3 of the cache
// cell holds the call summary (arguments_cache.h).
#include "interpreter/arguments_cache.h"
#include "datatypes/action.h"
#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/integer.h"
#include "datatypes/native.h"
#include "datatypes/none.h"
#include "datatypes/symbol.h"
#include "datatypes/typeset.h"
#include "datatypes/word.h"
#include "interpreter/entry_arguments.h"
#include "interpreter/interpreter.h"
#include "runtime/alloc.h"
#include "runtime/collector.h"
#include "runtime/fire.h"
#include "runtime/route_counts.h"
#include "runtime/words.h"

namespace zuv::interpreter {

namespace {

// The caches of the natives and actions of the global context as start-up
// made them, by table index. Their entries read the arguments where their
// own spec puts them and trust their types: a native or action value made
// later (make native! with any spec) calls through its entry's cache, and
// the spec it was given serves reflection only.
cell_t native_caches[native::TABLE_SLOTS];
cell_t action_caches[action::COUNT];
// The values themselves, for the fast paths' fallbacks.
cell_t native_values[native::TABLE_SLOTS];
cell_t action_values[action::COUNT];

// Function caches met lately, by their spec's node: a method copied into
// each new object shares its prototype's spec, so every copy's first call
// builds the same entries. A cache equal to the one kept here, cell for
// cell and summary too, is dropped for it: caches are never written once
// built, so one block serves them all (160 bytes a copy otherwise, kept
// while its object lives).
constexpr int32_t SHARED_SLOTS = 64;
cell_t shared_caches[SHARED_SLOTS];

// The caches of functions whose spec is a few words, refinements and texts
// (no type block, whose words a script may redefine), by the spec's node and
// those cells: a function made anew from the same spec on every run (the
// keep each collect makes, a closure made in a loop) finds its cache here
// instead of building it again. The cells themselves are compared, so a spec
// changed in place, or a node the collector gave to another spec, misses.
constexpr int32_t SPEC_CELLS = 8;
struct spec_memo_t {
    node_t spec = 0;
    int32_t count = 0;
    uint32_t header[SPEC_CELLS] = {};
    uint32_t data2[SPEC_CELLS] = {};
};
spec_memo_t spec_memos[SHARED_SLOTS];
cell_t spec_caches[SHARED_SLOTS];

void mark_entry_caches() {
    collector::mark_values(spec_caches, spec_caches + SHARED_SLOTS);
    collector::mark_values(shared_caches, shared_caches + SHARED_SLOTS);
    collector::mark_values(native_caches, native_caches + native::TABLE_SLOTS);
    collector::mark_values(action_caches, action_caches + action::COUNT);
    collector::mark_values(native_values, native_values + native::TABLE_SLOTS);
    collector::mark_values(action_values, action_values + action::COUNT);
}

// The tables above are roots from the first cache kept in them on: a
// function the library's top level makes, calls and drops leaves its cache
// in shared_caches before prepare_caches runs.
void mark_tables_as_roots() {
    static bool marked = false;
    if (!marked) {
        marked = true;
        collector::add_marker(mark_entry_caches);
    }
}

// The start-up cache of the native or action callee calls, nullptr when
// there is none.
const cell_t* entry_cache(const cell_t* callee) {
    uint32_t index = callee->data1;
    const cell_t* c = nullptr;
    if (type_of(callee) == TYPE_native && index < static_cast<uint32_t>(native::TABLE_SLOTS))
        c = native_caches + index;
    else if (type_of(callee) == TYPE_action && index < static_cast<uint32_t>(action::COUNT))
        c = action_caches + index;
    return c != nullptr && type_of(c) == TYPE_block ? c : nullptr;
}

int32_t canonical(words::id w) {
    return symbol::resolve(static_cast<int32_t>(words::symbol_of(w)));
}

// The call summary of a cache. With the fast paths off every cache has an
// empty one, so every call takes the general path.
call_summary_t summarize(const cell_t* cache, bool native_like) {
    if (general_path_only) return {};
    int32_t n = block::abs_length(cache);
    uint32_t args = 0;
    uint32_t locals = 0;
    uint32_t returns = 0;
    bool any_types = true;
    bool later_blocks = true;
    bool first_any = true;
    for (int32_t i = 0; i < n; i++) {
        const cell_t* e = block::rs_abs_at(cache, i);
        uint8_t et = type_of(e);
        if (et == TYPE_refinement && native_like && locals == 0) break;
        switch (et) {
        case TYPE_typeset: {
            // A return: entry takes no argument; normal arguments after it
            // would not sit at their own entry index, so they need the walk.
            uint32_t kind = (e->header & ARG_KIND_MASK) >> ARG_KIND_SHIFT;
            if (kind == ARG_RETURN) {
                returns++;
                break;
            }
            if (locals != 0 || returns != 0 || kind != ARG_NORMAL) return {};
            bool takes_all = true;
            for (int32_t id = 1; id <= TYPE_COUNT && takes_all; id++)
                if (!((SELDOM_TYPES >> id) & 1) && !typeset::has_q(e, id)) takes_all = false;
            if (!takes_all) any_types = false;
            if (args == 0) first_any = takes_all;
            if (args > 0 && !typeset::has_q(e, TYPE_block)) later_blocks = false;
            args++;
            break;
        }
        case TYPE_integer:
            if (locals != 0 || integer::get(e) < 1 ||
                integer::get(e) > static_cast<int32_t>(call_summary::MAX_LOCALS))
                return {};
            locals = static_cast<uint32_t>(integer::get(e));
            break;
        default: return {};
        }
    }
    if (args > call_summary::MAX_ARGS) return {};
    return call_summary::simple(args, locals, any_types, later_blocks, first_any);
}

bool same_cells(const cell_t* a, const cell_t* b) {
    if (a->data3 != b->data3 || block::abs_length(a) != block::abs_length(b)) return false;
    const cell_t* x = alloc::buffer(a->data2)->head_cell();
    const cell_t* y = alloc::buffer(b->data2)->head_cell();
    for (int32_t i = 0, n = block::abs_length(a); i < n; i++)
        if (x[i].header != y[i].header || x[i].data1 != y[i].data1 || x[i].data2 != y[i].data2 ||
            x[i].data3 != y[i].data3)
            return false;
    return true;
}

// The kept cache equal to the function cache just built from spec, or the
// one built, kept in its place.
cell_t shared_cache(node_t spec, const cell_t* built) {
    cell_t* kept = shared_caches + (spec * 2654435761u >> 26) % SHARED_SLOTS;
    if (type_of(kept) == TYPE_block && same_cells(kept, built)) return *kept;
    mark_tables_as_roots();
    *kept = *built;
    return *built;
}

int32_t memo_slot(node_t spec) {
    return static_cast<int32_t>((spec * 2654435761u >> 26) % SHARED_SLOTS);
}

// Whether the spec's cells are all of the kinds the memo takes (and few
// enough): into memo, else false.
bool spec_key(node_t spec, spec_memo_t* memo) {
    series_buffer_t* b = alloc::buffer(spec);
    int32_t n = b->used() / 16;
    if (n > SPEC_CELLS) return false;
    const cell_t* c = b->head_cell();
    for (int32_t i = 0; i < n; i++) {
        uint8_t t = type_of(c + i);
        if (t != TYPE_word && t != TYPE_get_word && t != TYPE_lit_word && t != TYPE_set_word &&
            t != TYPE_refinement && t != TYPE_string)
            return false;
        memo->header[i] = t;
        memo->data2[i] = c[i].data2;
    }
    memo->spec = spec;
    memo->count = n;
    return true;
}

bool same_key(const spec_memo_t& a, const spec_memo_t& b) {
    if (a.spec != b.spec || a.count != b.count) return false;
    for (int32_t i = 0; i < a.count; i++)
        if (a.header[i] != b.header[i] || a.data2[i] != b.data2[i]) return false;
    return true;
}

// A function's summary, its frame checked against its context: a spec
// changed before the first call gives a frame that does not fill the
// function's context, and such calls take the general path, which pads it.
call_summary_t frame_checked(call_summary_t summary, const cell_t* callee) {
    if (!call_summary::simple_q(summary)) return summary;
    int32_t frame = call_summary::args(summary) + call_summary::locals(summary);
    return frame == _context::word_count(function::context_of(callee)) ? summary : call_summary_t{};
}

void build_cache(const cell_t* callee_at) {
    // The callee may sit in a buffer (an object's values) that the
    // collector moves while the cache is made: read its cell once.
    const cell_t fn = *callee_at;
    const cell_t* callee = &fn;
    uint8_t t = type_of(callee);
    bool native_like = t == TYPE_native || t == TYPE_action;
    if (const cell_t* made = native_like ? entry_cache(callee) : nullptr) {
        alloc::buffer(callee->data3)->head_cell()[1] = *made;
        return;
    }
    spec_memo_t key;
    bool keyed = t == TYPE_function && !general_path_only && spec_key(callee->data2, &key);
    if (keyed) {
        int32_t m = memo_slot(callee->data2);
        if (type_of(spec_caches + m) == TYPE_block && same_key(spec_memos[m], key)) {
            if (routes::counting) spec_caches_reused++;
            cell_t cache = spec_caches[m];
            set_cached_summary(&cache, frame_checked(cached_summary(&cache), callee));
            alloc::buffer(callee->data3)->head_cell()[1] = cache;
            return;
        }
    }
    cell_t cache;
    block::make_at(&cache, 8);
    collector::root_cell keep(&cache);
    cell_t spec;
    block::init_value(&spec, TYPE_block, callee->data2);
    collector::root_cell keep_spec(&spec);
    node_t more = callee->data3;
    const int32_t local = canonical(words::id::local);
    const int32_t return_ = canonical(words::id::return_);

    int32_t n = block::abs_length(&spec);
    int32_t refinements = 0;
    int32_t slot = 0;
    for (int32_t i = 0; i < n; i++) {
        cell_t c = *block::rs_abs_at(&spec, i);
        uint8_t ct = type_of(&c);
        uint32_t kind;
        switch (ct) {
        case TYPE_word: kind = ARG_NORMAL; break;
        case TYPE_get_word: kind = ARG_GET; break;
        case TYPE_lit_word: kind = ARG_LIT; break;
        case TYPE_set_word:
            if (symbol::resolve(word::symbol_of(&c)) != return_) fire(err::bad_func_def, &c);
            kind = ARG_RETURN;
            break;
        case TYPE_refinement: {
            if (symbol::resolve(word::symbol_of(&c)) == local) {
                // /local and the words after it, up to a set-word or the end.
                int32_t count = 1;
                int32_t j = i + 1;
                for (; j < n; j++) {
                    uint8_t lt = type_of(block::rs_abs_at(&spec, j));
                    if (lt == TYPE_set_word) break;
                    if (lt == TYPE_word) count++;
                }
                cell_t locals{TYPE_unset, 0, 0, 0};
                integer::make_at(&locals, count);
                block::rs_append(&cache, &locals);
                i = j - 1;
                continue;
            }
            refinements++;
            c.data3 = static_cast<uint32_t>(native_like ? refinements : slot);
            c.header &= HEADER_TYPE_MASK;
            block::rs_append(&cache, &c);
            slot++;
            continue;
        }
        default: continue;  // doc strings, the attribute block
        }
        if (i + 1 < n && type_of(block::rs_abs_at(&spec, i + 1)) == TYPE_block) {
            cell_t types = *block::rs_abs_at(&spec, i + 1);
            typeset::make_in_from_block(&cache, &types);
            i++;
        } else {
            typeset::make_default_in(&cache);
        }
        cell_t* entry = block::rs_tail(&cache) - 1;
        entry->header = (entry->header & ~ARG_KIND_MASK) | (kind << ARG_KIND_SHIFT);
        if (kind != ARG_RETURN) slot++;
    }
    if (native_like && refinements > 0) {
        cell_t count{TYPE_unset, 0, 0, 0};
        integer::make_at(&count, refinements);
        block::rs_append(&cache, &count);
    }
    call_summary_t summary = summarize(&cache, native_like);
    if (keyed) {
        // Kept with the spec's own summary; each function checks its frame.
        int32_t m = memo_slot(callee->data2);
        mark_tables_as_roots();
        spec_memos[m] = key;
        spec_caches[m] = cache;
        set_cached_summary(spec_caches + m, summary);
    }
    if (t == TYPE_function) summary = frame_checked(summary, callee);
    set_cached_summary(&cache, summary);
    if (t == TYPE_function) cache = shared_cache(callee->data2, &cache);
    alloc::buffer(more)->head_cell()[1] = cache;
}

// The descriptor of a start-up entry read from its cache. d is left empty
// when it takes more arguments than a descriptor holds, or one no entry
// has: a get-word argument, or a quoted one that may be left out.
void describe(entry_arguments* d, const cell_t* cache) {
    *d = entry_arguments{};
    int32_t n = block::abs_length(cache);
    int32_t count = 0;
    for (int32_t i = 0; i < n; i++) {
        const cell_t* e = block::rs_abs_at(cache, i);
        // The first refinement (or the closing count) ends them.
        if (type_of(e) != TYPE_typeset) break;
        uint32_t kind = (e->header & ARG_KIND_MASK) >> ARG_KIND_SHIFT;
        if (kind == ARG_RETURN) continue;
        if (count == DESCRIBED_ARGS_MAX || i > UINT8_MAX || kind == ARG_GET ||
            (kind == ARG_LIT && typeset::has_q(e, TYPE_unset))) {
            *d = entry_arguments{};
            return;
        }
        d->entry[count] = static_cast<uint8_t>(i);
        d->kind[count] = static_cast<uint8_t>(kind);
        for (int32_t id = 0; id < 64; id++)
            if (typeset::has_q(e, id)) d->types[count] |= uint64_t{1} << id;
        count++;
    }
    d->count = static_cast<uint8_t>(count);
    d->cache = cache->data2;
}

}  // namespace

uint64_t spec_caches_reused = 0;

entry_arguments native_arguments[native::TABLE_SLOTS];
entry_arguments action_arguments[action::COUNT];

int32_t find_refinement(node_t cache, int32_t symbol, int32_t from) {
    series_buffer_t* b = alloc::buffer(cache);
    int32_t n = b->used() >> 4;
    cell_t* e = b->head_cell();
    for (int32_t i = from; i < n; i++)
        if (type_of(e + i) == TYPE_refinement && symbol::resolve(word::symbol_of(e + i)) == symbol)
            return i;
    return -1;
}

bool refinements_named(node_t cache, const cell_t* element, int32_t count, bool native_like,
                       uint64_t* on) {
    int32_t last = -1;
    for (int32_t k = 0; k < count; k++) {
        if (type_of(element + k) != TYPE_word) return false;
        // A refinement named out of the spec's order is the general walk's:
        // searching past the last one found answers the same in one pass.
        int32_t r = find_refinement(cache, symbol::resolve(word::symbol_of(element + k)), last + 1);
        if (r < 0 || r >= 64) return false;
        if (native_like &&
            static_cast<int32_t>(alloc::buffer(cache)->head_cell()[r].data3) > MAX_REFINEMENTS)
            return false;
        last = r;
        *on |= uint64_t{1} << r;
    }
    return true;
}

cell_t* arguments_cache(const cell_t* callee) {
    node_t more = callee->data3;
    cell_t* slot = alloc::buffer(more)->head_cell() + 1;
    if (type_of(slot) == TYPE_block) [[likely]]
        return slot;
    build_cache(callee);
    return alloc::buffer(more)->head_cell() + 1;
}

void forget_caches() {
    for (cell_t& c : spec_caches) c = none_value;
    for (spec_memo_t& m : spec_memos) m = spec_memo_t{};
    for (cell_t& c : shared_caches) c = none_value;
    for (cell_t& c : native_caches) c = none_value;
    for (cell_t& c : action_caches) c = none_value;
    for (cell_t& c : native_values) c = none_value;
    for (cell_t& c : action_values) c = none_value;
    for (entry_arguments& d : native_arguments) d = entry_arguments{};
    for (entry_arguments& d : action_arguments) d = entry_arguments{};
}

void prepare_caches() {
    // Their entries read the arguments where their own spec puts them, but
    // spec-of gives that very block: a cache first made after a script had
    // changed it would hand them cells of other types, or none at all.
    mark_tables_as_roots();
    forget_caches();
    node_t ctx = _context::global_node;
    for (int32_t i = 0; i < _context::word_count(ctx); i++) {
        cell_t v = *_context::value_at(ctx, i);
        uint8_t t = type_of(&v);
        if (t != TYPE_native && t != TYPE_action && t != TYPE_routine) continue;
        cell_t cache = *arguments_cache(&v);
        cell_t* keep = t == TYPE_native && v.data1 < static_cast<uint32_t>(native::TABLE_SLOTS)
                           ? native_caches + v.data1
                       : t == TYPE_action && v.data1 < static_cast<uint32_t>(action::COUNT)
                           ? action_caches + v.data1
                           : nullptr;
        if (keep != nullptr && type_of(keep) != TYPE_block) {
            *keep = cache;
            (t == TYPE_native ? native_values : action_values)[v.data1] = v;
            describe((t == TYPE_native ? native_arguments : action_arguments) + v.data1, &cache);
        }
    }
}

const cell_t* start_up_value(uint8_t type, uint32_t index) {
    const cell_t* c = nullptr;
    if (type == TYPE_native && index < static_cast<uint32_t>(native::TABLE_SLOTS))
        c = native_values + index;
    else if (type == TYPE_action && index < static_cast<uint32_t>(action::COUNT))
        c = action_values + index;
    return c != nullptr && type_of(c) == type ? c : nullptr;
}

}  // namespace zuv::interpreter
