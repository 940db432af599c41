// A sort comparator read as keys: a function whose body only reads values
// from its two arguments and compares them (`a/date < b/date`, `either
// a/x = b/x [a/y < b/y] [a/x < b/x]`, `any [...]`, `(a/1) > (b/1)`) is
// not called at all. Each record's values are read once, before the sort;
// the sort then makes the same comparisons in the same sequence as the
// comparator's calls would, each answered from the records' values by the
// operators' own inline computation, so the order (equal records included)
// is the one the calls give.
//
// What is refused here goes back to the caller, which calls the function:
// a body of any other shape, a read the path walk would not make in place,
// and any comparison whose operators' inline way declines (an error, a
// value it cannot order): that one aborts the sort, and the caller sorts
// the untouched records from the start, the function called every time.
#include <cstdint>
#include <vector>

#include "datatypes/actions.h"
#include "datatypes/block.h"
#include "datatypes/block_search.h"
#include "datatypes/function.h"
#include "datatypes/integer.h"
#include "datatypes/logic.h"
#include "datatypes/native.h"
#include "datatypes/op.h"
#include "datatypes/string.h"
#include "datatypes/typeset.h"
#include "interpreter/arguments_cache.h"
#include "interpreter/fast_ops.h"
#include "interpreter/internal.h"
#include "interpreter/interpreter.h"
#include "interpreter/path_fields.h"
#include "natives/ids.h"
#include "runtime/cell.h"
#include "runtime/route_counts.h"
#include "runtime/sort.h"

namespace zuv::interpreter {

uint64_t key_sorts = 0;

namespace {

constexpr uint32_t ANY_INDEX = natives::slot_of(natives::id::any);
constexpr uint32_t ALL_INDEX = natives::slot_of(natives::id::all);
constexpr uint32_t NOT_INDEX = natives::slot_of(natives::id::not_);
constexpr uint32_t CASE_INDEX = natives::slot_of(natives::id::case_);

// A comparator bigger than this is no key comparator worth reading.
constexpr size_t MAX_NODES = 64;
constexpr size_t MAX_SLOTS = 16;

enum class kind : uint8_t { key, constant, op, either, any, all, case_, not_, length };

struct key_node {
    kind k;
    fast_op op = FAST_NONE;
    int32_t arg = 0;  // key: 0 the first argument, 1 the second
    int32_t slot = 0;  // key: the value read; constant: its index
    int32_t first = -1, second = -1, third = -1;  // operands, branches
    int32_t count = 0;  // any, all, case: children are the nodes children[first..]
};

struct comparator {
    node_t context = 0;
    node_t cache = 0;  // the arguments cache: its first two cells the arguments' types
    int32_t root = -1;
    std::vector<key_node> nodes;
    std::vector<int32_t> children;
    // Each value read from a record: the path (its head the argument's
    // word) or, for a bare argument word, a word.
    std::vector<cell_t> slots;
    std::vector<cell_t> constants;
};

// The cells of a block or paren from its head, count set; nullptr when its
// head is past its tail.
const cell_t* cells_of(const cell_t* series, int32_t* count) {
    int32_t head = block::head_index(series);
    int32_t length = block::abs_length(series);
    if (head < 0 || head > length) return nullptr;
    *count = length - head;
    return block::rs_abs_at(series, head);
}

// The argument (0 or 1) the word w names in the comparator's frame, -1 for
// any other word.
int32_t argument_of(const comparator& c, const cell_t* w) {
    if (type_of(w) != TYPE_word || w->data1 != c.context) return -1;
    auto index = static_cast<int32_t>(w->data3);
    return index == 0 || index == 1 ? index : -1;
}

// The value the word w holds outside the comparator's frame, nullptr when
// none or when it is a word of the frame.
const cell_t* outer_value(const comparator& c, const cell_t* w) {
    if (type_of(w) != TYPE_word || w->data1 == c.context) return nullptr;
    return word_in_place(w);
}

fast_op operator_of(const comparator& c, const cell_t* w) {
    const cell_t* v = outer_value(c, w);
    if (v == nullptr || type_of(v) != TYPE_op) return FAST_NONE;
    return fast_op_of(v);
}

uint32_t native_of(const comparator& c, const cell_t* w) {
    const cell_t* v = outer_value(c, w);
    if (v == nullptr || type_of(v) != TYPE_native) return UINT32_MAX;
    return v->data1;
}

bool length_action_q(const comparator& c, const cell_t* w) {
    const cell_t* v = outer_value(c, w);
    return v != nullptr && type_of(v) == TYPE_action && v->data1 + 1 == ACT_length_q;
}

int32_t add(comparator& c, const key_node& n) {
    if (c.nodes.size() >= MAX_NODES) return -1;
    c.nodes.push_back(n);
    return static_cast<int32_t>(c.nodes.size() - 1);
}

int32_t add_constant(comparator& c, const cell_t* v) {
    key_node n{kind::constant};
    n.slot = static_cast<int32_t>(c.constants.size());
    c.constants.push_back(*v);
    return add(c, n);
}

// The slot of a value read: a path of plain elements (words, integers,
// get-words) after the argument's word, the same path met before taking
// its slot.
int32_t slot_of(comparator& c, const cell_t* read) {
    if (type_of(read) == TYPE_path) {
        int32_t count;
        const cell_t* cells = path_cells(read, &count);
        if (cells == nullptr) return -1;
        for (int32_t k = 1; k < count; k++) {
            uint8_t t = type_of(cells + k);
            if (t != TYPE_word && t != TYPE_integer && t != TYPE_get_word) return -1;
        }
    }
    for (size_t s = 0; s < c.slots.size(); s++) {
        const cell_t& o = c.slots[s];
        if (type_of(&o) != type_of(read)) continue;
        if (type_of(read) == TYPE_word) return static_cast<int32_t>(s);
        int32_t m, n;
        const cell_t* x = path_cells(&o, &m);
        const cell_t* y = path_cells(read, &n);
        bool same = m == n;
        for (int32_t k = 1; same && k < n; k++)
            same = x[k].header == y[k].header && x[k].data1 == y[k].data1 &&
                   x[k].data2 == y[k].data2 && x[k].data3 == y[k].data3;
        if (same) return static_cast<int32_t>(s);
    }
    if (c.slots.size() >= MAX_SLOTS) return -1;
    c.slots.push_back(*read);
    return static_cast<int32_t>(c.slots.size() - 1);
}

int32_t parse_expression(comparator& c, const cell_t* cells, int32_t* pos, int32_t end);

// The whole of a block or paren as one expression, -1 when it holds any
// other number of them.
int32_t parse_whole(comparator& c, const cell_t* series) {
    int32_t count;
    const cell_t* cells = cells_of(series, &count);
    if (cells == nullptr || count == 0) return -1;
    int32_t pos = 0;
    int32_t n = parse_expression(c, cells, &pos, count);
    return n >= 0 && pos == count ? n : -1;
}

// any and all: each expression of the block a child; case: each condition
// followed by its branch, a block.
int32_t parse_each(comparator& c, kind k, const cell_t* block) {
    int32_t count;
    const cell_t* cells = cells_of(block, &count);
    if (cells == nullptr || count == 0) return -1;
    std::vector<int32_t> found;
    int32_t pos = 0;
    while (pos < count) {
        int32_t n = parse_expression(c, cells, &pos, count);
        if (n < 0) return -1;
        found.push_back(n);
        if (k != kind::case_) continue;
        if (pos >= count || type_of(cells + pos) != TYPE_block) return -1;
        n = parse_whole(c, cells + pos++);
        if (n < 0) return -1;
        found.push_back(n);
    }
    key_node node{k};
    node.first = static_cast<int32_t>(c.children.size());
    node.count = static_cast<int32_t>(found.size());
    c.children.insert(c.children.end(), found.begin(), found.end());
    return add(c, node);
}

// One operand: a value read from an argument, a literal scalar, a paren,
// or a call of either, any, all, case, not or length? (*prefix set: nothing infix may
// follow it, as it would take the call's last argument for its left).
int32_t parse_operand(comparator& c, const cell_t* cells, int32_t* pos, int32_t end, bool* prefix) {
    if (*pos >= end) return -1;
    const cell_t* x = cells + (*pos)++;
    *prefix = false;
    switch (type_of(x)) {
    case TYPE_path: {
        int32_t count;
        const cell_t* p = path_cells(x, &count);
        int32_t arg = p == nullptr ? -1 : argument_of(c, p);
        if (arg < 0) return -1;
        key_node n{kind::key};
        n.arg = arg;
        n.slot = slot_of(c, x);
        return n.slot < 0 ? -1 : add(c, n);
    }
    case TYPE_integer:
    case TYPE_float_:
    case TYPE_char_: return add_constant(c, x);
    case TYPE_paren: return parse_whole(c, x);
    case TYPE_word: break;
    default: return -1;
    }
    if (int32_t arg = argument_of(c, x); arg >= 0) {
        key_node n{kind::key};
        n.arg = arg;
        n.slot = slot_of(c, x);
        return n.slot < 0 ? -1 : add(c, n);
    }
    // A word of a plain value (true, a limit) gives it: nothing runs to
    // change it while the sort runs.
    if (const cell_t* v = outer_value(c, x); v != nullptr) {
        uint8_t t = type_of(v);
        if (t == TYPE_logic || t == TYPE_none || t == TYPE_integer || t == TYPE_float_ ||
            t == TYPE_char_)
            return add_constant(c, v);
    }
    uint32_t native = native_of(c, x);
    *prefix = true;
    if (native == EITHER_INDEX) {
        key_node n{kind::either};
        n.first = parse_expression(c, cells, pos, end);
        if (n.first < 0 || *pos + 2 > end || type_of(cells + *pos) != TYPE_block ||
            type_of(cells + *pos + 1) != TYPE_block)
            return -1;
        n.second = parse_whole(c, cells + *pos);
        n.third = parse_whole(c, cells + *pos + 1);
        *pos += 2;
        return n.second < 0 || n.third < 0 ? -1 : add(c, n);
    }
    if (native == ANY_INDEX || native == ALL_INDEX || native == CASE_INDEX) {
        if (*pos >= end || type_of(cells + *pos) != TYPE_block) return -1;
        kind k = native == ANY_INDEX ? kind::any : native == ALL_INDEX ? kind::all : kind::case_;
        return parse_each(c, k, cells + (*pos)++);
    }
    if (native == NOT_INDEX || length_action_q(c, x)) {
        key_node n{native == NOT_INDEX ? kind::not_ : kind::length};
        n.first = parse_expression(c, cells, pos, end);
        return n.first < 0 ? -1 : add(c, n);
    }
    return -1;
}

// Operands and the operators between them, taken left to right as the
// evaluator takes them.
int32_t parse_expression(comparator& c, const cell_t* cells, int32_t* pos, int32_t end) {
    bool prefix = false;
    int32_t left = parse_operand(c, cells, pos, end, &prefix);
    while (left >= 0 && *pos < end) {
        fast_op op = type_of(cells + *pos) == TYPE_word ? operator_of(c, cells + *pos) : FAST_NONE;
        if (op == FAST_NONE) {
            // An operator of another kind (a function's) is not read here.
            const cell_t* v = outer_value(c, cells + *pos);
            return v != nullptr && type_of(v) == TYPE_op ? -1 : left;
        }
        if (prefix) return -1;
        (*pos)++;
        key_node n{kind::op};
        n.op = op;
        n.first = left;
        n.second = parse_operand(c, cells, pos, end, &prefix);
        if (n.second < 0) return -1;
        left = add(c, n);
    }
    return left;
}

// The comparator read from the function fn; false when it is no such
// function or is called some other way (a tracer, its frame's shape).
bool read_comparator(const cell_t* fn, comparator& c) {
    if (type_of(fn) != TYPE_function || !plain_function_q(fn) || function::code_of(fn) != 0)
        return false;
    // The cache is made at the first call; a spec its making would refuse
    // (a set-word other than return:) is refused there, in that call.
    cell_t spec;
    block::init_value(&spec, TYPE_block, function::spec_node(fn));
    for (int32_t i = 0; i < block::abs_length(&spec); i++)
        if (type_of(block::rs_abs_at(&spec, i)) == TYPE_set_word) return false;
    const cell_t* cache = arguments_cache(fn);
    if (type_of(cache) != TYPE_block) return false;
    call_summary_t summary = cached_summary(cache);
    if (!call_summary::simple_with(summary, 2, 0)) return false;
    c.cache = cache->data2;
    const cell_t* body = function::more(fn, function::MORE_BODY);
    if (type_of(body) != TYPE_block) return false;
    c.context = function::context_of(fn);
    c.root = parse_whole(c, body);
    return c.root >= 0;
}

// The value the slot's read reaches in the record v, into out; false where
// the walk would not read it in place or the evaluator would call it.
bool read_key(const cell_t& read, const cell_t* v, cell_t* out) {
    if (type_of(&read) == TYPE_word) {
        if (callable_q(v) || type_of(v) == TYPE_op) return false;
        *out = *v;
        return true;
    }
    int32_t count;
    cell_t* cells = path_cells(&read, &count);
    for (int32_t k = 1; k < count - 1 && v != nullptr; k++) v = step_in_place(v, cells + k);
    if (v == nullptr) return false;
    cell_t part;
    const cell_t* r = last_step_in_place(v, cells + count - 1, &part);
    if (r == nullptr || type_of(r) == TYPE_unset || type_of(r) == TYPE_op) return false;
    *out = *r;
    return true;
}

struct refused {};

struct key_order {
    const comparator& c;
    const key_node* nodes;
    const std::vector<cell_t>& keys;
    size_t width;
    bool reverse;
};

// The value of a key or constant node, nullptr for any other.
[[gnu::always_inline]] inline const cell_t* leaf(const key_order& o, const key_node& n,
                                                 const cell_t* a, const cell_t* b) {
    if (n.k == kind::key) return (n.arg == 0 ? a : b) + n.slot;
    if (n.k == kind::constant) return &o.c.constants[static_cast<size_t>(n.slot)];
    return nullptr;
}

bool evaluate(const key_order& o, int32_t node, const cell_t* a, const cell_t* b, cell_t* out);

// A condition's or branch's value, the common ones (a value read, an
// operator between two) with no call of evaluate.
[[gnu::always_inline]] inline bool child(const key_order& o, int32_t node, const cell_t* a,
                                         const cell_t* b, cell_t* out) {
    const key_node& n = o.nodes[node];
    if (n.k == kind::op) {
        const cell_t* left = leaf(o, o.nodes[n.first], a, b);
        const cell_t* right = leaf(o, o.nodes[n.second], a, b);
        if (left != nullptr && right != nullptr) {
            *out = *left;
            return fast_compute(n.op, out, right);
        }
    } else if (const cell_t* v = leaf(o, n, a, b)) {
        *out = *v;
        return true;
    }
    return evaluate(o, node, a, b, out);
}

bool evaluate(const key_order& o, int32_t node, const cell_t* a, const cell_t* b, cell_t* out) {
    const key_node& n = o.nodes[node];
    switch (n.k) {
    case kind::key:
    case kind::constant: *out = *leaf(o, n, a, b); return true;
    case kind::op: {
        // Most operators stand between two values read: taken in place.
        const cell_t* left = leaf(o, o.nodes[n.first], a, b);
        const cell_t* right = leaf(o, o.nodes[n.second], a, b);
        if (left != nullptr) *out = *left;
        else if (!evaluate(o, n.first, a, b, out)) return false;
        cell_t computed;
        if (right == nullptr) {
            if (!evaluate(o, n.second, a, b, &computed)) return false;
            right = &computed;
        }
        return fast_compute(n.op, out, right);
    }
    case kind::either:
        if (!child(o, n.first, a, b, out)) return false;
        return child(o, logic::truthy(out) ? n.second : n.third, a, b, out);
    case kind::not_:
        if (!evaluate(o, n.first, a, b, out)) return false;
        logic::make_at(out, !logic::truthy(out));
        return true;
    case kind::length:
        // Of a block or text, the action's own entry; any other value's
        // length? is the call's.
        if (!evaluate(o, n.first, a, b, out)) return false;
        if (type_of(out) != TYPE_block && !string::any_string_q(type_of(out))) return false;
        integer::make_at(out, actions::length_q(out));
        return true;
    case kind::case_:
        for (int32_t i = 0; i < n.count; i += 2) {
            const int32_t* pair = &o.c.children[static_cast<size_t>(n.first + i)];
            if (!child(o, pair[0], a, b, out)) return false;
            if (logic::truthy(out)) return child(o, pair[1], a, b, out);
        }
        *out = none_value;
        return true;
    case kind::any:
    case kind::all:
        for (int32_t i = 0; i < n.count; i++) {
            if (!child(o, o.c.children[static_cast<size_t>(n.first + i)], a, b, out)) return false;
            bool truth = logic::truthy(out);
            if (n.k == kind::any && truth) return true;
            if (n.k == kind::all && !truth) break;
            if (n.k == kind::all && i + 1 == n.count) return true;
        }
        *out = none_value;
        return true;
    }
    return false;
}

// As the block sort's function comparator: without /reverse the second
// record is the function's first argument.
int32_t keys_compare(const void* x, const void* y, uintptr_t user, uintptr_t) {
    const auto* o = reinterpret_cast<const key_order*>(user);
    uint32_t ix = *static_cast<const uint32_t*>(x), iy = *static_cast<const uint32_t*>(y);
    const cell_t* kx = o->keys.data() + ix * o->width;
    const cell_t* ky = o->keys.data() + iy * o->width;
    cell_t result;
    if (!(o->reverse ? evaluate(*o, o->c.root, kx, ky, &result)
                     : evaluate(*o, o->c.root, ky, kx, &result)))
        throw refused{};
    return search::order_of_result(&result);
}

}  // namespace

bool sort_by_keys(const cell_t* fn, const cell_t* records, int32_t count, int32_t skip,
                  bool reverse, bool stable, uint32_t* index) {
    if (general_path_only || count < 2) return false;
    comparator c;
    if (!read_comparator(fn, c)) return false;
    size_t width = c.slots.size();
    std::vector<cell_t> keys(static_cast<size_t>(count) * width);
    // A record of a type an argument does not take is the call's error.
    const cell_t* types = alloc::buffer(c.cache)->head_cell();
    for (int32_t r = 0; r < count; r++) {
        const cell_t* v = block::rs_abs_at(records, r * skip);
        if (!typeset::has_q(types, type_of(v)) || !typeset::has_q(types + 1, type_of(v)))
            return false;
        for (size_t s = 0; s < width; s++)
            if (!read_key(c.slots[s], v, &keys[static_cast<size_t>(r) * width + s])) return false;
    }
    key_order order{c, c.nodes.data(), keys, width, reverse};
    auto user = reinterpret_cast<uintptr_t>(&order);
    try {
        if (stable)
            sort::mergesort(index, static_cast<size_t>(count), sizeof(uint32_t), user, 0,
                            keys_compare);
        else
            sort::qsort(index, static_cast<size_t>(count), sizeof(uint32_t), user, 0, keys_compare);
    } catch (const refused&) {
        for (int32_t i = 0; i < count; i++) index[i] = static_cast<uint32_t>(i);
        return false;
    }
    if (routes::counting) [[unlikely]]
        key_sorts++;
    return true;
}

}  // namespace zuv::interpreter
