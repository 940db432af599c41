// The Zuvbin encoder: one record writer for both layouts.
//
// Writing never allocates language memory (everything goes to C++ buffers
// until the output binary is made at the end), so no collection can run
// while cells are read, and buffer addresses stay valid for the walk.
#include <new>
#include <string>
#include <unordered_map>

#include "codecs/zuvbin.h"
#include "codecs/zuvbin_format.h"
#include "datatypes/binary.h"
#include "datatypes/bitset.h"
#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/date.h"
#include "datatypes/error.h"
#include "datatypes/function.h"
#include "datatypes/image.h"
#include "datatypes/money.h"
#include "datatypes/native.h"
#include "datatypes/object.h"
#include "datatypes/op.h"
#include "datatypes/series.h"
#include "datatypes/symbol.h"
#include "datatypes/tuple.h"
#include "datatypes/vector.h"
#include "datatypes/word.h"
#include "runtime/fire.h"
#include "runtime/stack.h"

namespace zuv::zuvbin {

int32_t codec_q = 0;

namespace {

// Builds one stream in memory. record() appends each value to out_, adds every word, issue and
// context name to the symbol table, and stores the position path of each series, context or object
// node it enters. A later value that meets a node already in refs_ then writes only its head part
// and that path. Call record once for each top-level value, then call finish once to get the whole
// stream.
class writer {
public:
    // compact_ selects the layout for every primitive and for finish: varints and one-byte tags
    // when true, 32-bit little-endian words when false.
    explicit writer(bool compact) : compact_(compact) {}

    void record(const cell_t* v);

    // Writes the magic, the version, the flags byte, the counts and the symbol table, then copies
    // out_ as the record area.
    std::vector<uint8_t> finish(uint8_t version) const;

private:
    bool compact_;
    std::vector<uint8_t> out_;
    std::vector<int32_t> symbols_;  // symbol ids in order of first use
    // Maps a symbol id to its index in symbols_, so each symbol enters the table once however
    // often it is written.
    std::unordered_map<int32_t, uint32_t> symbol_index_;
    // Names placed one after another, each ending in a NUL; in the plain layout each name is also
    // padded to a multiple of 8 bytes.
    std::string names_;
    // The offset in names_ where each name starts, one per entry of symbols_ and in the same
    // order.
    std::vector<uint32_t> name_offsets_;
    uint32_t counter_ = 0;  // position of the next record in its container
    std::vector<uint32_t> path_;  // positions of the enclosing containers
    std::vector<uint32_t> store_;  // each stored path: its depth, then the positions
    std::unordered_map<node_t, uint32_t> refs_;  // node -> offset of its path in store_
    // Current nesting of record() calls, checked against MAX_DEPTH.
    int32_t depth_ = 0;

    // --- primitives ---
    void byte(uint8_t b) { out_.push_back(b); }
    // Little-endian through store32, whatever the host order.
    void word32(uint32_t v) {
        uint8_t b[4];
        store32(b, v);
        out_.insert(out_.end(), b, b + 4);
    }
    // LEB128 encoding: low 7 bits first, with the high bit set on every byte but the last. For
    // example, 300 becomes 0xAC 0x02, and a 32-bit value takes at most 5 bytes.
    void varint(uint32_t v) {
        while (v >= 0x80) {
            byte(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<uint8_t>(v));
    }
    // A count or index: varint or word.
    void count(uint32_t v) { compact_ ? varint(v) : word32(v); }
    // A signed number: zigzag varint or word.
    void number(int32_t v) { compact_ ? varint(zigzag(v)) : word32(static_cast<uint32_t>(v)); }
    // The plain layout pads with zero bytes to the next multiple of 4. For example, 5 bytes
    // written from an aligned offset get 3 zeros after them. The compact layout adds no padding.
    void bytes(const uint8_t* p, size_t n) {
        out_.insert(out_.end(), p, p + n);
        if (!compact_)
            while (out_.size() % 4) byte(0);
    }
    // Prefixes and tag (compact) or the header word (plain).
    void begin(uint32_t type, bool new_line, bool shared, bool form, uint32_t plain_bits = 0) {
        // Compact: optional new-line and shared prefix bytes, then the tag. Type ids below 63
        // share one byte with the form bit; larger ids write 63 plus the form bit, then the id as
        // a varint. Plain: form is not used here, and callers pass its meaning in plain_bits
        // instead.
        if (compact_) {
            if (new_line) byte(PREFIX_NEW_LINE);
            if (shared) byte(PREFIX_SHARED);
            uint8_t f = form ? TAG_FORM : 0;
            if (type < TAG_LONG_TYPE) {
                byte(static_cast<uint8_t>(type | f));
            } else {
                byte(TAG_LONG_TYPE | f);
                varint(type);
            }
        } else {
            word32(type | plain_bits | (new_line ? P_NEW_LINE : 0) | (shared ? P_SHARED : 0));
        }
    }

    uint32_t symbol_index(int32_t symbol);
    // On a hit, *at is the offset in store_ of the path saved when node was first entered.
    bool known(node_t node, uint32_t* at) const {
        auto it = refs_.find(node);
        if (it == refs_.end()) return false;
        *at = it->second;
        return true;
    }
    // In plain the reference starts with its own header word, type P_REFERENCE. The caller has
    // already written the shared value's header or tag. For example, store_[at..] = 2,0,3 writes
    // 2, then 0, then 3.
    void put_path(uint32_t at);
    // Enters a container: its path is stored under node and its inner
    // records count from 0. leave() restores the counter.
    void enter(node_t node);
    // Sets counter_ back to the container's own position. The record() that wrote the container
    // then advances it past the container.
    void leave();

    void real(const cell_t* v, bool nl);
    void series(const cell_t* v, bool nl);
    void word(const cell_t* v, bool nl);
    void context(node_t ctx);
    void object(const cell_t* v, bool nl);
    void function(const cell_t* v, bool nl);
    void native(const cell_t* v, bool nl);
    void error(const cell_t* v, bool nl);
    void image(const cell_t* v, bool nl);
    void block_of_node(node_t node, uint32_t type, bool nl);
};

// fire receives a local copy of the cell rather than v itself.
[[noreturn]] void no_codec(const cell_t* v) {
    cell_t copy = *v;
    fire(err::no_codec, &copy);
}

// A symbol gets the next index on first use and the same index after that. For example, writing a,
// b, a gives 0, 1, 0.
uint32_t writer::symbol_index(int32_t symbol) {
    auto it = symbol_index_.find(symbol);
    if (it != symbol_index_.end()) return it->second;
    uint32_t index = static_cast<uint32_t>(symbols_.size());
    symbols_.push_back(symbol);
    symbol_index_.emplace(symbol, index);
    name_offsets_.push_back(static_cast<uint32_t>(names_.size()));
    // The name's bytes come from the buffer that the symbol's cell holds in data3.
    series_buffer_t* s = alloc::buffer(symbol::cell_of(symbol)->data3);
    // A NUL ends a name of the table; one inside a name (an issue made from
    // any text) is written as the two bytes C0 80, which no UTF-8 name holds.
    for (const uint8_t* p = s->head_ptr(); p < s->tail_ptr(); p++) {
        if (*p == 0) {
            names_.push_back(static_cast<char>(NAME_NUL_LEAD));
            names_.push_back(static_cast<char>(NAME_NUL_TRAIL));
        } else {
            names_.push_back(static_cast<char>(*p));
        }
    }
    // The terminating NUL. Because a NUL inside a name is always written as two other bytes, the
    // only NULs are terminators and plain padding.
    names_.push_back('\0');
    // Every name starts at a multiple of 8 in plain: "abc" plus its NUL is 4 bytes and is padded
    // to 8.
    if (!compact_)
        while (names_.size() % 8) names_.push_back('\0');
    return index;
}

void writer::put_path(uint32_t at) {
    uint32_t n = store_[at];
    if (!compact_) word32(P_REFERENCE);
    count(n);
    for (uint32_t i = 0; i < n; i++) count(store_[at + 1 + i]);
}

// Pushes the container's own position, then records the offset in store_ where its path begins.
// The path is the depth followed by every position in path_. Example: a block at top-level
// position 0 holding a block at position 3 stores 1,0 and then 2,0,3. emplace leaves an existing
// entry as it is, so a node keeps the first path stored for it.
void writer::enter(node_t node) {
    path_.push_back(counter_);
    refs_.emplace(node, static_cast<uint32_t>(store_.size()));
    store_.push_back(static_cast<uint32_t>(path_.size()));
    store_.insert(store_.end(), path_.begin(), path_.end());
    counter_ = 0;
}

void writer::leave() {
    counter_ = path_.back();
    path_.pop_back();
}

// Float, time and percent values. In compact, a value that short_real accepts is written as the
// form flag plus a zigzag number: 3.0 gives 3, and a percent holding 0.25 gives 25. -0.0 always
// takes the long form.
void writer::real(const cell_t* v, bool nl) {
    uint32_t t = type_of(v);
    double d = cell::get_float(v);
    int32_t n;
    if (compact_ && short_real(t, d, &n)) {
        begin(t, nl, false, true);
        number(n);
        return;
    }
    if (compact_) {
        begin(t, nl, false, false);
        uint8_t b[8];
        // Compact long form: the 8 bytes of the double exactly as memcpy gives them, so in the
        // host's byte order.
        std::memcpy(b, &d, 8);
        out_.insert(out_.end(), b, b + 8);
        return;
    }
    // In plain, out_ is always a multiple of 4 long, so a zero word, which the format treats as
    // padding, is enough to start the header at a multiple of 8.
    if (out_.size() % 8) word32(0);
    begin(t, nl, false, false);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    // High 32 bits first, then the low 32 bits.
    word32(static_cast<uint32_t>(bits >> 32));
    word32(static_cast<uint32_t>(bits));
}

// An image: head index (compact: with the form flag only), width and
// height (plain: the size word), and the bitmap's bytes, the ARGB words of
// its raw plane. An image without a bitmap is never shared.
void writer::image(const cell_t* v, bool nl) {
    node_t node = image::node_of(v);
    int32_t head = image::head_of(v);
    bool form = head != 0;
    uint32_t at;
    // Without a bitmap node there is nothing to share or to give a path.
    bool shared = node != 0 && known(node, &at);
    begin(TYPE_image, nl, shared, form);
    // Plain always writes the head index; compact writes it only when it is nonzero, marked by the
    // form flag.
    if (form || !compact_) count(static_cast<uint32_t>(head));
    if (shared) {
        put_path(at);
        return;
    }
    if (node) enter(node);
    if (compact_) {
        varint(static_cast<uint32_t>(image::width_of(v)));
        varint(static_cast<uint32_t>(image::height_of(v)));
    } else {
        // Plain writes the cell's data3 as the size word.
        word32(v->data3);
    }
    // Each pixel is 4 bytes. When there is no raw plane, no pixel bytes are written.
    if (const uint8_t* pixels = image::raw_pixels(v))
        bytes(pixels, static_cast<size_t>(image::count_of(v)) * 4);
    if (node) leave();
}

// Builds a temporary cell with head 0 and no new-line flag, so the whole buffer is written as a
// series of the given type.
void writer::block_of_node(node_t node, uint32_t type, bool nl) {
    cell_t b{type, 0, node, 0};
    series(&b, nl);
}

// Series of every kind: blocks, hash!, map!, strings, binary!, bitset!.
void writer::series(const cell_t* v, bool nl) {
    uint32_t t = type_of(v);
    node_t node = v->data2;
    int32_t head = static_cast<int32_t>(v->data1);
    // map! and bitset! records carry no head index.
    bool has_head = t != TYPE_map && t != TYPE_bitset;
    bool form = has_head ? head != 0 : false;
    series_buffer_t* s = alloc::buffer(node);
    uint32_t plain_bits = 0;
    // Plain puts the element width of strings and vectors in header bits 8-15.
    if (zuv::series::any_string_q(static_cast<uint8_t>(t)) || t == TYPE_vector)
        plain_bits = s->unit() << P_UNIT_SHIFT;
    // Inversion is shown by the form flag in compact and by P_BITSET_NEGATED in plain. This
    // replaces any unit bits.
    if (t == TYPE_bitset && bitset::inverted_q(v)) {
        form = true;
        plain_bits = P_BITSET_NEGATED;
    }
    uint32_t at;
    // A series already entered: the same header with the shared flag, the head index if the type
    // has one, then the path. The content is not written again.
    if (known(node, &at)) {
        begin(t, nl, true, form, plain_bits);
        if (has_head && (form || !compact_)) count(static_cast<uint32_t>(head));
        put_path(at);
        return;
    }
    begin(t, nl, false, form, plain_bits);
    if (has_head && (form || !compact_)) count(static_cast<uint32_t>(head));
    // Entered before the content, so inner records count their positions from 0 and later values
    // can point back at this node.
    enter(node);
    if (zuv::series::block_kind_q(static_cast<uint8_t>(t)) || t == TYPE_map) {
        // Each cell is 16 bytes.
        int32_t cells = s->used() / 16;
        if (t == TYPE_map) {
            int32_t live = 0;
            // A pair counts only if its value cell's header is nonzero. For example, 3 pairs with
            // one cleared give a count of 4 records.
            for (int32_t i = 0; i + 1 < cells; i += 2) live += s->head_cell()[i + 1].header != 0;
            count(static_cast<uint32_t>(live * 2));
            for (int32_t i = 0; i + 1 < cells; i += 2) {
                const cell_t* c = alloc::buffer(node)->head_cell() + i;
                if (c[1].header == 0) continue;
                record(c);
                record(alloc::buffer(node)->head_cell() + i + 1);
            }
        } else {
            count(static_cast<uint32_t>(cells));
            // Relies on the path type ids running contiguously from TYPE_path to TYPE_get_path.
            bool path = t >= TYPE_path && t <= TYPE_get_path;
            for (int32_t i = 0; i < cells; i++) {
                const cell_t* c = alloc::buffer(node)->head_cell() + i;
                // Only selectors after the first element are cleared; the head word keeps its
                // binding.
                if (path && i > 0 && type_of(c) == TYPE_word) {
                    // A selector is looked up by name in whatever the path
                    // reached; the evaluator binds it to the field it found
                    // only to find it faster next time. Written with that
                    // binding, a path once run would carry the whole object
                    // (or fail on the routines of `system`) where the same
                    // path never run did not.
                    cell_t unbound = *c;
                    // A zero context makes owner_of return null, so word() writes the selector in
                    // its unbound global form.
                    unbound.data1 = 0;
                    record(&unbound);
                } else {
                    record(c);
                }
            }
        }
    } else if (t == TYPE_vector) {
        uint32_t unit = s->unit();
        uint32_t units = static_cast<uint32_t>(s->used()) / unit;
        if (compact_) {
            // One byte holds the element type shifted left by 2 plus the unit code, so 8-byte
            // floats use code 3. The element count follows.
            byte(static_cast<uint8_t>(vector::element_type(v) << 2 | unit_code(unit)));
            count(units);
        } else {
            count(units);
            count(vector::element_type(v));
        }
        bytes(s->head_ptr(), static_cast<size_t>(s->used()));
    } else if (t == TYPE_binary || t == TYPE_bitset) {
        // Binary and bitset: the byte count, then the raw bytes.
        count(static_cast<uint32_t>(s->used()));
        bytes(s->head_ptr(), static_cast<size_t>(s->used()));
    } else {
        uint32_t unit = s->unit();
        uint32_t units = static_cast<uint32_t>(s->used()) / unit;
        if (compact_) {
            // Units are shifted left by 2 to hold the unit code. From 2^30 up, the top bits would
            // be lost, so this fires no_memory instead. For example, 5 two-byte units give 5<<2|1
            // = 21.
            if (units >= (1u << 30)) fire(err::no_memory);
            varint(units << 2 | unit_code(unit));
        } else {
            count(units);
        }
        bytes(s->head_ptr(), static_cast<size_t>(s->used()));
    }
    leave();
}

// A context record: its flags, its word count, one symbol index per word, and then, only with the
// values flag, one record per value. The caller's enter() means these values get positions 0, 1,
// and so on inside the owner's path.
void writer::context(node_t ctx) {
    const cell_t* c = _context::cell_of(ctx);
    uint32_t kind = static_cast<uint32_t>(_context::kind_of(c));
    bool on_stack = _context::on_stack_q(c);
    bool self = (c->header & _context::FLAG_SELF) != 0;
    int32_t words = _context::word_count(ctx);
    bool values = false;
    // On-stack contexts never write values. Any other context writes all its values as soon as one
    // of them is not unset.
    if (!on_stack)
        for (int32_t i = 0; i < words && !values; i++)
            values = type_of(_context::value_at(ctx, i)) != TYPE_unset;
    if (compact_) {
        byte(TYPE_context);
        byte(static_cast<uint8_t>(kind | (on_stack ? CTX_ON_STACK : 0) | (self ? CTX_SELF : 0) |
                                  (values ? CTX_VALUES : 0)));
    } else {
        word32(TYPE_context | kind << P_CTX_KIND_SHIFT | (self ? P_CTX_SELF : 0) |
               (on_stack ? P_CTX_ON_STACK : 0) | (values ? P_CTX_VALUES : 0));
    }
    count(static_cast<uint32_t>(words));
    for (int32_t i = 0; i < words; i++)
        count(symbol_index(word::symbol_of(_context::get_symbol_word(ctx, i))));
    if (values)
        for (int32_t i = 0; i < words; i++) record(_context::value_at(ctx, i));
}

// Objects are shared through their context node.
void writer::object(const cell_t* v, bool nl) {
    node_t ctx = object::context_of(v);
    node_t handlers = v->data3;
    uint32_t at;
    if (known(ctx, &at)) {
        // Handlers are shown by the form flag in compact and by P_HANDLERS in plain.
        begin(TYPE_object, nl, true, handlers != 0, handlers ? P_HANDLERS : 0);
        put_path(at);
        return;
    }
    begin(TYPE_object, nl, false, handlers != 0, handlers ? P_HANDLERS : 0);
    number(static_cast<int32_t>(v->data2));
    if (handlers) {
        const cell_t* h = alloc::buffer(handlers)->head_cell();
        // The handler buffer's first two cells give one number each, from their data2.
        number(static_cast<int32_t>(h[0].data2));
        number(static_cast<int32_t>(h[1].data2));
    }
    // context() does not call record() for itself, so the context takes the object's own position
    // and its values count from 0 inside it.
    enter(ctx);
    context(ctx);
    leave();
}

void writer::function(const cell_t* v, bool nl) {
    node_t ctx = function::context_of(v);
    uint32_t at;
    if (known(ctx, &at)) {
        begin(TYPE_function, nl, true, false);
        put_path(at);
        return;
    }
    node_t spec = function::spec_node(v);
    // A method copy's body is made now, as its object gave it (v may move).
    cell_t fn = *v;
    cell_t body = *function::body_of(&fn);
    // Only a block body can be written; any other body fires no_codec.
    if (type_of(&body) != TYPE_block) no_codec(&fn);
    begin(TYPE_function, nl, false, false);
    // The spec's cell count and the body length come before the context, and so before either
    // block.
    count(static_cast<uint32_t>(alloc::buffer(spec)->used() / 16));
    count(static_cast<uint32_t>(block::abs_length(&body)));
    enter(ctx);
    context(ctx);
    // The spec is fixed at position 0 and the body at position 1 inside the function's path,
    // however many context values came first.
    counter_ = 0;
    block_of_node(spec, TYPE_block, false);
    counter_ = 1;
    series(&body, false);
    leave();
}

// native! and action!: a header, the native's number, then its spec block.
void writer::native(const cell_t* v, bool nl) {
    uint32_t t = type_of(v);
    begin(t, nl, false, false);
    count(static_cast<uint32_t>(native::number_of(v)));
    // The spec sits at the native's own position.
    block_of_node(native::spec_node(v), TYPE_block, false);
}

void writer::error(const cell_t* v, bool nl) {
    node_t ctx = object::context_of(v);
    uint32_t at;
    if (known(ctx, &at)) {
        begin(TYPE_error, nl, true, false);
        put_path(at);
        return;
    }
    begin(TYPE_error, nl, false, false);
    const cell_t* code = error::field(v, error::FIELD_CODE);
    // A code field that is not an integer is written as 0.
    count(type_of(code) == TYPE_integer ? code->data2 : 0);
    enter(ctx);
    // Fields ARG1 through STACK are written in order, at positions from 0 inside the error's
    // context path.
    for (int32_t i = error::FIELD_ARG1; i <= error::FIELD_STACK; i++) record(error::field(v, i));
    leave();
}

// The owner of a word's context: an object or a function, else nothing
// (the word is then written unbound, as for the global context).
const cell_t* owner_of(node_t ctx) {
    // Context 0 and the global context have no owner.
    if (ctx == 0 || ctx == _context::global_node) return nullptr;
    const cell_t* self = _context::get_self_value(ctx);
    uint8_t t = type_of(self);
    return t == TYPE_object || t == TYPE_function ? self : nullptr;
}

// An unbound or global word writes its symbol index, plus a -1 word in plain. A bound word sets
// the form flag and writes its symbol, its index from data3, and then either a path to the owner
// or the owner itself.
void writer::word(const cell_t* v, bool nl) {
    uint32_t t = type_of(v);
    uint32_t sym = symbol_index(word::symbol_of(v));
    node_t ctx = v->data1;
    const cell_t* owner = owner_of(ctx);
    if (!owner) {
        begin(t, nl, false, false, P_WORD_GLOBAL);
        count(sym);
        if (!compact_) word32(static_cast<uint32_t>(-1));
        return;
    }
    uint32_t at;
    bool shared = known(ctx, &at);
    begin(t, nl, shared, true);
    count(sym);
    number(static_cast<int32_t>(v->data3));
    if (shared) {
        put_path(at);
        return;
    }
    // The owner sits at the word's own position.
    cell_t o = *owner;
    record(&o);
    // record() advanced counter_ for the owner. Undoing that gives the owner the word's position,
    // and the record() that wrote the word then advances it once.
    counter_--;
}

// Writes one value and then advances counter_ by one. Containers reach their contents through
// enter() and leave(), which keep counter_ as it was.
void writer::record(const cell_t* v) {
    // Nesting deeper than MAX_DEPTH (1000) fires stack_overflow; depth_ is cleared before firing.
    if (++depth_ > MAX_DEPTH) {
        depth_ = 0;
        fire(err::stack_overflow);
    }
    uint32_t t = type_of(v);
    bool nl = (v->header & FLAG_NEW_LINE) != 0;
    switch (shape_of(t)) {
    case shape::empty: begin(t, nl, false, false); break;
    case shape::datatype:
        begin(t, nl, false, false);
        count(v->data1);
        break;
    case shape::logic:
        // Compact logic values need no type id: one tag byte, after a possible new-line prefix.
        if (compact_) {
            if (nl) byte(PREFIX_NEW_LINE);
            byte(v->data1 ? TAG_TRUE : TAG_FALSE);
        } else {
            begin(t, nl, false, false);
            word32(v->data1 ? 1 : 0);
        }
        break;
    case shape::integer: {
        int32_t n = static_cast<int32_t>(v->data2);
        // Integers 0 to 63 take one byte in compact: 5 becomes 0x85. Negative and larger integers
        // use a tag and a zigzag varint.
        if (compact_ && n >= 0 && n <= SMALL_INT_MAX) {
            if (nl) byte(PREFIX_NEW_LINE);
            byte(static_cast<uint8_t>(TAG_SMALL_INT + n));
        } else {
            begin(t, nl, false, false);
            number(n);
        }
        break;
    }
    case shape::char_:
        begin(t, nl, false, false);
        count(v->data2);
        break;
    case shape::pair:
        begin(t, nl, false, false);
        number(static_cast<int32_t>(v->data2));
        number(static_cast<int32_t>(v->data3));
        break;
    case shape::raw2:
    case shape::raw3:
        // Point values are written as two or three raw words.
        begin(t, nl, false, false);
        word32(v->data1);
        word32(v->data2);
        if (shape_of(t) == shape::raw3) word32(v->data3);
        break;
    case shape::real: real(v, nl); break;
    case shape::date: {
        uint32_t d = v->data1;
        bool timed = date::has_time_q(d);
        // A date with a time sets the form flag. Compact writes data2 and data3 only in that case.
        // Plain always writes both, data3 first.
        begin(t, nl, false, timed);
        word32(d);
        if (!compact_) {
            word32(v->data3);
            word32(v->data2);
        } else if (timed) {
            word32(v->data2);
            word32(v->data3);
        }
        break;
    }
    case shape::typeset:
    case shape::tuple: {
        // Reads data1 through data3 as 12 bytes that sit next to each other in the cell.
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&v->data1);
        if (!compact_) {
            uint32_t bits =
                t == TYPE_tuple ? static_cast<uint32_t>(tuple::length_of(v)) << P_TUPLE_SHIFT : 0;
            begin(t, nl, false, false, bits);
            word32(v->data1);
            word32(v->data2);
            word32(v->data3);
            break;
        }
        int32_t n;
        if (t == TYPE_tuple) {
            n = tuple::length_of(v);
            // A tuple of length 3 has no form flag and no length byte. Any other length sets the
            // flag and writes the length.
            begin(t, nl, false, n != 3);
        } else {
            n = TYPESET_BYTES;
            while (n > 0 && b[n - 1] == 0) n--;
            begin(t, nl, false, false);
        }
        if (t != TYPE_tuple || n != 3) byte(static_cast<uint8_t>(n));
        out_.insert(out_.end(), b, b + n);
        break;
    }
    case shape::money: {
        bool negative = money::sign_q(v);
        // The sign is shown by the form flag in compact and by P_MONEY_NEGATIVE in plain.
        begin(t, nl, false, negative, negative ? P_MONEY_NEGATIVE : 0);
        if (compact_) {
            // The 12 bytes starting at cell offset MONEY_AT: the currency byte, then the digits.
            const uint8_t* b = reinterpret_cast<const uint8_t*>(v) + MONEY_AT;
            out_.insert(out_.end(), b, b + MONEY_BYTES);
        } else {
            word32(v->data1);
            word32(v->data2);
            word32(v->data3);
        }
        break;
    }
    case shape::issue:
        begin(t, nl, false, false);
        // An issue is written as the symbol index of its name.
        count(symbol_index(word::symbol_of(v)));
        break;
    case shape::word: word(v, nl); break;
    case shape::block:
    case shape::map:
    case shape::string:
    case shape::binary:
    case shape::vector:
    case shape::bitset: series(v, nl); break;
    case shape::object: object(v, nl); break;
    case shape::function: function(v, nl); break;
    case shape::native: native(v, nl); break;
    case shape::op: {
        uint8_t wrapped = op::wrapped_type(v);
        // A spec changed since the op was made (clear spec-of) no longer
        // names its two arguments: the reader would refuse the stream.
        if ((wrapped != TYPE_native && wrapped != TYPE_action && wrapped != TYPE_function) ||
            !op::check_spec(v->data2))
            no_codec(v);
        // Plain puts the wrapped type in header bits 16-23.
        begin(t, nl, false, false, static_cast<uint32_t>(wrapped) << P_WRAPPED_SHIFT);
        cell_t w = *v;
        // The wrapped value is written as a record of its own type right after the op header.
        w.header = wrapped;
        record(&w);
        // Gives the wrapped value the op's own position, as with a word's owner.
        counter_--;
        break;
    }
    case shape::error: error(v, nl); break;
    case shape::image: image(v, nl); break;
    default: no_codec(v);
    }
    counter_++;
    depth_--;
}

std::vector<uint8_t> writer::finish(uint8_t version) const {
    uint32_t n = static_cast<uint32_t>(symbols_.size());
    std::vector<uint8_t> s;
    // Reserves room for the header and counts, the 32-bit offsets, the names and the records.
    s.reserve(out_.size() + names_.size() + 4 * n + 32);
    s.insert(s.end(), MAGIC, MAGIC + 6);
    s.push_back(version);
    auto w32 = [&s](uint32_t v) {
        uint8_t b[4];
        store32(b, v);
        s.insert(s.end(), b, b + 4);
    };
    auto vint = [&s](uint32_t v) {
        while (v >= 0x80) {
            s.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        s.push_back(static_cast<uint8_t>(v));
    };
    auto put = [&](uint32_t v) { compact_ ? vint(v) : w32(v); };
    // FLAG_SYMBOLS is set only when at least one symbol was written; without it no table follows.
    s.push_back(static_cast<uint8_t>((compact_ ? FLAG_COMPACT : 0) | (n ? FLAG_SYMBOLS : 0)));
    put(1);
    // The length in bytes of the record area.
    put(static_cast<uint32_t>(out_.size()));
    if (n) {
        put(n);
        put(static_cast<uint32_t>(names_.size()));
        // Name offsets are always 32-bit words, in the compact layout too.
        for (uint32_t off : name_offsets_) w32(off);
        s.insert(s.end(), names_.begin(), names_.end());
    }
    s.insert(s.end(), out_.begin(), out_.end());
    return s;
}

void to_binary(const std::vector<uint8_t>& bytes, cell_t* out) {
    // A stream at or above SERIES_LIMIT bytes fires no_memory instead of being loaded as a binary.
    if (bytes.size() >= alloc::SERIES_LIMIT) fire(err::no_memory);
    binary::load_at(bytes.data(), static_cast<int64_t>(bytes.size()), out);
}

}  // namespace

// Writes count values as top-level records at positions 0 to count-1. A std::bad_alloc from the
// writer's containers is turned into no_memory.
std::vector<uint8_t> encode_values(const cell_t* values, int32_t count, bool compact,
                                   uint8_t version) {
    codec_q = 1;
    try {
        writer w(compact);
        for (int32_t i = 0; i < count; i++) w.record(values + i);
        return w.finish(version);
    } catch (const std::bad_alloc&) {
        fire(err::no_memory);
    }
}

void encode(const cell_t* value, cell_t* out) {
    // Plain layout, one value, current VERSION.
    to_binary(encode_values(value, 1, false, VERSION), out);
}

void encode_cp(const cell_t* value, cell_t* out) {
    // Compact layout, one value, current VERSION.
    to_binary(encode_values(value, 1, true, VERSION), out);
}

}  // namespace zuv::zuvbin
