// The tools' own words (see own_words.h).
#include "startup/own_words.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/function.h"
#include "datatypes/integer.h"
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

    // A value a tool source defined: the tools' own code, bound in place.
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
            // The tools' own code was made inside the tools' objects; a copy's
            // object words are the library's.
            in_copy_ = copied_.count(fn.data3) != 0;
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
    // The more node of each copy made, and the copy made of each library
    // function (by its more node), so an alias gets the same copy.
    std::unordered_set<node_t> copied_;
    std::unordered_map<node_t, cell_t> copies_;
    bool in_copy_ = false;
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
    // value is bound to the own context (its value copied there once, a
    // library function as the tools' copy of it, which is walked in turn); a
    // word of an object the tools' code was made in walks that object.
    void bind_at(node_t series, int32_t i) {
        cell_t word = alloc::buffer(series)->head_cell()[i];
        node_t home = word.data1;
        if (home == 0) return;
        if (home != _context::global_node) {
            const cell_t* ctx = _context::cell_of(home);
            if (_context::kind_of(ctx) != _context::KIND_OBJECT || _context::on_stack_q(ctx))
                return;
            // Code defined inside a tool's object: the object is the tools'.
            if (!in_copy_) add_object(home);
            return;
        }
        auto global = static_cast<int32_t>(word.data3);
        if (global < 0) global = _context::find_word(home, word::symbol_of(&word), true);
        if (global < 0) return;
        if (own_index_.size() <= static_cast<size_t>(global))
            own_index_.resize(static_cast<size_t>(global) + 256, -2);
        int32_t index = own_index_[static_cast<size_t>(global)];
        if (index == -1) return;  // not one of the lasting values
        if (index == -2) {
            cell_t value = *_context::get(&word);
            int32_t sym = symbol::resolve(word::symbol_of(&word));
            if (holds(keep_, sym) || !lasting_q(&value, sym)) {
                own_index_[static_cast<size_t>(global)] = -1;
                return;
            }
            // The library's functions stay as they are for every caller: the
            // tools get a copy of each, bound as their own code is.
            bool copy = function_q(&value) && !own_q(&value);
            if (copy) {
                uint32_t header = value.header;
                value = *copy_of(value);
                if ((header & HEADER_TYPE_MASK) == TYPE_op) value.header = header;
            }
            _context::add_value(own_ctx, &word, &value);
            if (copy) stack::pop(1);
            index = _context::find_word(own_ctx, sym, true);
            own_index_[static_cast<size_t>(global)] = index;
            if (function_q(&value)) add_function(&value);
            else if (native_q(&value) && !function_q(&value)) walk_spec(&value);
        }
        cell_t* c = alloc::buffer(series)->head_cell() + i;
        c->data1 = own_ctx;
        c->data3 = static_cast<uint32_t>(index);
    }

    // Whether a function is the tools' own code (or a copy made for them).
    bool own_q(const cell_t* fn) const {
        const cell_t* body = function::more(fn, function::MORE_BODY);
        return type_of(body) == TYPE_block && seen_.count(body->data2) != 0;
    }

    // Pushes the tools' copy of a library function: a frame, spec and body
    // of its own (deep), so binding the copy's words leaves the library's
    // function as every other caller has it. The caller roots it, then pops.
    cell_t* copy_of(cell_t fn) {
        // An op of a function shares the function's more series, which
        // holds the function.
        if (type_of(&fn) == TYPE_op) fn = *function::more_far(&fn, function::MORE_OP);
        auto made = copies_.find(fn.data3);
        if (made != copies_.end()) return stack::push(&made->second);
        stack::push(&fn);
        cell_t holder = fn;
        node_t fctx = _context::clone(&holder, _context::KIND_FUNCTION);
        collector::root_node keep(fctx);
        cell_t spec;
        block::init_value(&spec, TYPE_block, function::spec_node(&fn));
        cell_t spec_copy = *block::clone(&spec, true, true);
        cell_t body = *function::more(&fn, function::MORE_BODY);
        const cell_t* owner = function::more(&fn, function::MORE_OWNER);
        auto object_ctx =
            static_cast<node_t>(type_of(owner) == TYPE_integer ? integer::get(owner) : 0);
        function::push(&spec_copy, &body, fctx, function::code_of(&fn), object_ctx,
                       fn.header & ~HEADER_TYPE_MASK);
        cell_t copy_body = *function::more(stack::top(), function::MORE_BODY);
        if (type_of(&copy_body) == TYPE_block) _context::bind(&copy_body, fctx, false);
        cell_t copy = *stack::top();
        if (type_of(function::more_far(&fn, function::MORE_OP)) == TYPE_function)
            *function::more_far_slot(&copy, function::MORE_OP) = copy;
        stack::pop(3);
        copies_.emplace(fn.data3, copy);
        copied_.insert(copy.data3);
        return stack::push(&copy);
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
