// The tools' own words (see own_words.h).
#include "startup/own_words.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/none.h"
#include "datatypes/object.h"
#include "datatypes/op.h"
#include "datatypes/symbol.h"
#include "datatypes/unset.h"
#include "datatypes/word.h"
#include "runtime/collector.h"
#include "runtime/cycles.h"
#include "runtime/stack.h"
#include "runtime/stamp.h"

namespace zuv::own_words {

namespace {

// The values of a context when a tool source started, to tell what it set.
struct snapshot_t {
    node_t ctx = 0;
    std::vector<cell_t> values;
};

bool marked = false;
snapshot_t before_global;
snapshot_t before_system;

// A function or object a tool source defined: the slot that holds it, read
// when the library has started (a later source may have replaced it).
struct root_t {
    node_t ctx;
    int32_t index;
};
std::vector<root_t> roots;

node_t own_ctx = 0;

void mark_own() {
    if (own_ctx != 0) collector::mark_context(own_ctx);
}

node_t system_context() {
    const cell_t* sys = _context::get_in(symbol::make("system"), _context::global_node);
    return sys != nullptr && type_of(sys) == TYPE_object ? object::context_of(sys) : 0;
}

void take(snapshot_t& s, node_t ctx) {
    s.ctx = ctx;
    s.values.clear();
    if (ctx == 0) return;
    int32_t n = _context::word_count(ctx);
    const cell_t* v = n > 0 ? _context::value_at(ctx, 0) : nullptr;
    if (v != nullptr) s.values.assign(v, v + n);
}

void note_changes(const snapshot_t& s) {
    if (s.ctx == 0) return;
    int32_t n = _context::word_count(s.ctx);
    const cell_t* values = n > 0 ? _context::value_at(s.ctx, 0) : nullptr;
    if (values == nullptr) return;
    auto kept = static_cast<int32_t>(s.values.size());
    for (int32_t i = 0; i < n; i++) {
        uint8_t t = type_of(values + i);
        if (t != TYPE_function && t != TYPE_object) continue;
        if (i < kept && std::memcmp(values + i, s.values.data() + i, sizeof(cell_t)) == 0) continue;
        roots.push_back({s.ctx, i});
    }
}

int32_t canonical(const char* name) { return symbol::resolve(symbol::make(name)); }

// The binding walk over the noted code and the library functions it calls.
class walker {
public:
    walker()
        : keep_{canonical("print"), canonical("prin"), canonical("write-stdout"),
                canonical("os-info"), canonical("quit-return")},
          constants_{canonical("none"), canonical("true"), canonical("false")},
          system_(system_context()) {}

    void add_value(const cell_t* v) {
        if (function_q(v)) add_function(v);
        else if (type_of(v) == TYPE_object) add_object(object::context_of(v));
    }

    void run() {
        while (!functions_.empty() || !objects_.empty()) {
            if (!objects_.empty()) {
                node_t ctx = objects_.back();
                objects_.pop_back();
                walk_object(ctx);
                continue;
            }
            cell_t fn = functions_.back();
            functions_.pop_back();
            const cell_t* body = function::more(&fn, function::MORE_BODY);
            if (type_of(body) == TYPE_block) walk(body->data2, static_cast<int32_t>(body->data1));
            walk_spec(&fn);
        }
    }

private:
    std::vector<int32_t> keep_;
    std::vector<int32_t> constants_;
    node_t system_;
    std::unordered_set<node_t> seen_;
    std::vector<cell_t> functions_;
    std::vector<node_t> objects_;
    // The own context's index of each global word bound so far (by its
    // global index), -1 for none yet: most words recur in many bodies.
    std::vector<int32_t> own_index_;

    // A function, or an op of one (which shares the function's body).
    static bool function_q(const cell_t* v) {
        uint8_t t = type_of(v);
        return t == TYPE_function || (t == TYPE_op && op::wrapped_type(v) == TYPE_function);
    }

    static bool native_q(const cell_t* v) {
        uint8_t t = type_of(v);
        return t == TYPE_native || t == TYPE_action || t == TYPE_routine || t == TYPE_op;
    }

    static bool holds(const std::vector<int32_t>& set, int32_t sym) {
        for (int32_t s : set)
            if (s == sym) return true;
        return false;
    }

    void add_function(const cell_t* fn) {
        const cell_t* body = function::more(fn, function::MORE_BODY);
        if (type_of(body) != TYPE_block || !seen_.insert(body->data2).second) return;
        functions_.push_back(*fn);
    }

    // The system object holds the whole library: only the fields a tool
    // source set are its code.
    void add_object(node_t ctx) {
        if (ctx == 0 || ctx == system_ || ctx == _context::global_node) return;
        if (!seen_.insert(ctx).second) return;
        objects_.push_back(ctx);
    }

    void walk_object(node_t ctx) {
        int32_t n = _context::word_count(ctx);
        for (int32_t i = 0; i < n; i++) {
            const cell_t* v = _context::value_at(ctx, i);
            if (v == nullptr) return;
            add_value(v);
        }
    }

    // Whether a global word's value is one of the library's lasting
    // definitions, whose word the tools' code can hold apart.
    bool lasting_q(const cell_t* v, int32_t sym) const {
        switch (type_of(v)) {
        case TYPE_native:
        case TYPE_action:
        case TYPE_op:
        case TYPE_function:
        case TYPE_routine:
        case TYPE_datatype:
        case TYPE_typeset:
        case TYPE_char_:
        case TYPE_bitset:
        case TYPE_object: return true;
        default: return holds(constants_, sym);
        }
    }

    // The word at index i of the series: a global word naming a lasting
    // value is bound to the own context (its value copied there once); a
    // function it names, or that a word of an object names, is walked too.
    void bind_at(node_t series, int32_t i) {
        cell_t word = alloc::buffer(series)->head_cell()[i];
        node_t home = word.data1;
        if (home == 0) return;
        if (home != _context::global_node) {
            const cell_t* ctx = _context::cell_of(home);
            if (_context::kind_of(ctx) != _context::KIND_OBJECT || _context::on_stack_q(ctx))
                return;
            const cell_t* v = _context::get(&word);
            if (v != nullptr && function_q(v)) add_function(v);
            return;
        }
        auto global = static_cast<int32_t>(word.data3);
        if (global < 0) global = _context::find_word(home, word::symbol_of(&word), true);
        if (global < 0) return;
        if (own_index_.size() <= static_cast<size_t>(global))
            own_index_.resize(static_cast<size_t>(global) + 256, -2);
        int32_t index = own_index_[static_cast<size_t>(global)];
        if (index == -1) return;  // not one of the lasting values
        cell_t value = *_context::get(&word);
        if (index == -2) {
            int32_t sym = symbol::resolve(word::symbol_of(&word));
            if (holds(keep_, sym) || !lasting_q(&value, sym)) {
                own_index_[static_cast<size_t>(global)] = -1;
                return;
            }
            _context::add_value(own_ctx, &word, &value);
            index = _context::find_word(own_ctx, sym, true);
            own_index_[static_cast<size_t>(global)] = index;
        }
        cell_t* c = alloc::buffer(series)->head_cell() + i;
        c->data1 = own_ctx;
        c->data3 = static_cast<uint32_t>(index);
        if (function_q(&value)) add_function(&value);
        else if (native_q(&value)) walk_spec(&value);
    }

    void walk(node_t series, int32_t head) {
        if (cycles::find_q(series)) return;
        cycles::guard guard(series);
        stamp::written(series);
        for (int32_t i = head;; i++) {
            series_buffer_t* s = alloc::buffer(series);
            if (i >= s->used() / 16) break;
            const cell_t c = s->head_cell()[i];
            switch (type_of(&c)) {
            case TYPE_word:
            case TYPE_get_word: bind_at(series, i); break;
            case TYPE_block:
            case TYPE_paren: walk(c.data2, static_cast<int32_t>(c.data1)); break;
            case TYPE_path:
            case TYPE_get_path:
            case TYPE_set_path: walk_path(c.data2, static_cast<int32_t>(c.data1)); break;
            default: break;
            }
        }
    }

    // The type blocks of a callable's spec: a call checks its arguments
    // against them, and help lists them, through their words. The spec's own
    // words (arguments, refinements) name no value.
    void walk_spec(const cell_t* fn) {
        node_t spec = fn->data2;
        if (spec == 0 || !seen_.insert(spec).second) return;
        for (int32_t i = 0;; i++) {
            series_buffer_t* s = alloc::buffer(spec);
            if (i >= s->used() / 16) break;
            const cell_t c = s->head_cell()[i];
            if (type_of(&c) == TYPE_block) walk(c.data2, static_cast<int32_t>(c.data1));
        }
    }

    // A path's head word reads a value as a word does; its other words are
    // field names, and a paren in it is code.
    void walk_path(node_t series, int32_t head) {
        if (cycles::find_q(series)) return;
        cycles::guard guard(series);
        stamp::written(series);
        for (int32_t i = head;; i++) {
            series_buffer_t* s = alloc::buffer(series);
            if (i >= s->used() / 16) break;
            const cell_t c = s->head_cell()[i];
            if (i == head && type_of(&c) == TYPE_word) bind_at(series, i);
            else if (type_of(&c) == TYPE_paren) walk(c.data2, static_cast<int32_t>(c.data1));
        }
    }
};

}  // namespace

void mark_source() {
    marked = true;
    take(before_global, _context::global_node);
    take(before_system, system_context());
    stack::set_last(&unset_value);
}

void source_ran() {
    if (!marked) return;
    marked = false;
    note_changes(before_global);
    // A source that made `system` itself has nothing of it to compare.
    if (before_system.ctx != 0 && before_system.ctx == system_context())
        note_changes(before_system);
    before_global = {};
    before_system = {};
}

void settle() {
    if (roots.empty()) return;
    collector::add_marker(mark_own);
    own_ctx = _context::create(static_cast<int32_t>(roots.size()) * 4, false, false, nullptr,
                               _context::KIND_GLOBAL);
    walker w;
    for (const root_t& r : roots) {
        const cell_t* v = _context::value_at(r.ctx, r.index);
        if (v != nullptr) w.add_value(v);
    }
    roots.clear();
    w.run();
    // A plan built while the library started read these bodies' words
    // where they were bound then.
    stamp::epoch++;
    stamp::guard |= stamp::GUARD_MOVED;
}

node_t context() { return own_ctx; }

}  // namespace zuv::own_words
