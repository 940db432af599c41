// The Zuvbin decoder: both layouts, codec and boot mode.
//
// Every count and size read from the stream is checked, in 64 bits, against
// the bytes left before anything is allocated from it. The decoder reads
// bytes from memory that no collection moves (the caller copies a binary!
// first) and builds cells in place: each new series is stored in its rooted
// place before anything else allocates, and cells are addressed by node and
// index, never by an address kept across an allocation.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "codecs/zstd.h"
#include "codecs/zuvbin.h"
#include "codecs/zuvbin_format.h"
#include "datatypes/binary.h"
#include "datatypes/bitset.h"
#include "datatypes/block.h"
#include "datatypes/context.h"
#include "datatypes/datatype.h"
#include "datatypes/date.h"
#include "datatypes/error.h"
#include "datatypes/function.h"
#include "datatypes/hash_type.h"
#include "datatypes/image.h"
#include "datatypes/integer.h"
#include "datatypes/map.h"
#include "datatypes/money.h"
#include "datatypes/native.h"
#include "datatypes/object.h"
#include "datatypes/op.h"
#include "datatypes/os_image.h"
#include "datatypes/series.h"
#include "datatypes/symbol.h"
#include "datatypes/tuple.h"
#include "datatypes/unset.h"
#include "datatypes/vector.h"
#include "datatypes/word.h"
#include "runtime/collector.h"
#include "runtime/fire.h"
#include "runtime/stack.h"
#include "runtime/unicode.h"

namespace zuv::zuvbin {

namespace {

// Each entry of errors.def expands to "+1", so this constant is zero plus one per listed error. It
// is the count of error ids that read_error searches.
constexpr int32_t ERROR_IDS = 0
#define ZUV_ERROR(cat, ident, word, text) +1
#include "runtime/errors.def"
#undef ZUV_ERROR
    ;

// Decodes one stream body. It keeps a cursor over the bytes, tables built from the stream's symbol
// section, and bookkeeping for maps still under construction. Each record becomes a cell appended
// to, or placed into, a block node.
class reader {
public:
    // p_ starts at base_. A null end means the length is unknown. root_base is the target's length
    // before decoding, and it offsets root positions and the first step of every path.
    reader(const uint8_t* base, int64_t origin, const uint8_t* end, bool compact, bool codec,
           node_t target, node_t scratch, int32_t root_base)
        : base_(base), origin_(origin), p_(base), end_(end), compact_(compact), codec_(codec),
          target_(target), scratch_(scratch), root_base_(root_base) {}

    // Reads the stream header and, when symbols is true, the symbol table. It then reads records
    // into the target until the record section is used up.
    void run(bool symbols);

private:
    const uint8_t* base_;
    int64_t origin_;  // stream offset of base_[0]
    // The read cursor. Every read helper checks the bytes left before it advances this.
    const uint8_t* p_;
    const uint8_t* end_;  // nullptr: unknown
    // compact_ selects varints and one-byte tags over 4-byte words. codec_ selects script decoding
    // over boot decoding, which changes how words, natives and defines are treated.
    bool compact_, codec_;
    // target_ receives the top-level records. scratch_ is a block on the stack where native specs
    // wait until their value holds them.
    node_t target_, scratch_;
    // The target's length before this decode. Root position 0 in the stream is target cell
    // root_base_.
    int32_t root_base_;
    // The size of the symbol table. Offsets take 4 bytes per symbol, and names_size_ bytes of
    // NUL-ended names follow them.
    uint32_t symbol_count_ = 0;
    uint32_t names_size_ = 0;
    // Both pointers reach into the stream bytes, and run() sets them only when the stream carries
    // symbols.
    const uint8_t* offsets_ = nullptr;
    const uint8_t* names_ = nullptr;
    // The runtime symbol for each stream symbol index. Zero means it has not been made yet, so
    // each name is decoded at most once.
    std::vector<int32_t> symbol_ids_;
    // An issue may be named by nothing (to issue! ""); no word may.
    int32_t empty_symbol_ = 0;
    // The global word each symbol of the stream names, found once: a boot
    // image names the same few thousand words tens of thousands of times.
    // Global words are only ever added, so an index stays right for the
    // whole read.
    std::vector<int32_t> global_index_;
    // Set by every symbol() call. global_word() reads it, so global_word must follow its own
    // symbol() with no other symbol read in between.
    uint32_t last_symbol_ = 0;
    // Whether the names table as a whole is sound UTF-8 (see sound_name).
    bool names_sound_ = false;
    // Codec mode: each class id of the stream gets one new class id.
    std::unordered_map<int32_t, int32_t> classes_;
    // Record nesting, incremented and decremented by read_record and capped at MAX_DEPTH.
    int32_t depth_ = 0;
    // A map or hash sits in the target as a block while its cells are read,
    // since it is indexed only when complete. A reference reaching it then
    // (the map holds itself, or a series inside it holds the map) is noted
    // and gets the type and table once the map is made.
    struct building_t {
        // The block node that holds the cells while they are read, and the type (map or hash) it
        // will become.
        node_t node;
        uint32_t type;
    };
    struct pending_t {
        node_t into;
        int32_t idx;
        node_t node;
    };
    // A stack: nested maps finish in the reverse of the order they start, so made() pops the last
    // entry.
    std::vector<building_t> building_;
    std::vector<pending_t> pending_;
    // Returns the pending map or hash type when v is a block whose node is in building_.
    uint32_t building_type(const cell_t& v) const;
    void refer(node_t into, int32_t idx, cell_t* v);
    // Finishes the innermost building_ entry and rewrites every pending cell that refers to node.
    void made(node_t node, const cell_t& made);

    // --- bytes ---
    [[noreturn]] void fault(const uint8_t* at) const {
        // Reports the 1-based position origin_ + offset from base_ + 1. For example, a fault 3
        // bytes past base_ reports origin_ + 4. For compressed input the offset counts within the
        // unpacked bytes.
        cell_t n{};
        // The error is raised through fire() and does not return, which is why fault is
        // [[noreturn]].
        integer::make_at(&n, static_cast<int32_t>(origin_ + (at - base_) + 1));
        fire(err::rb_invalid_record, &n);
    }
    // With no known end every size check passes, and reads run on trusting the caller's bound.
    int64_t left() const { return end_ ? end_ - p_ : INT64_MAX / 4; }
    // When the bytes run out, the fault points at the end of the data rather than at the cursor.
    void need(int64_t n) const {
        if (left() < n) fault(end_ ? end_ : p_);
    }
    // Each multi-byte read goes through need(), so no helper reads past end_.
    uint8_t u8() {
        need(1);
        return *p_++;
    }
    uint32_t u32() {
        need(4);
        uint32_t v = load32(p_);
        p_ += 4;
        return v;
    }
    // A little-endian base-128 number whose high bit means another byte follows. For example, the
    // bytes 0x96 0x01 give 0x16 | 1 << 7 = 150.
    uint32_t varint() {
        const uint8_t* at = p_;
        uint32_t v = 0;
        for (int i = 0; i < VARINT_MAX_BYTES; i++) {
            uint8_t b = u8();
            // After four bytes, 28 bits are already filled, so the byte at index 4 may carry only
            // 4 more. A larger byte, or one with its continuation bit set, would overflow 32 bits.
            if (i == 4 && b > 0x0F) fault(at);
            v |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) return v;
        }
        // Reached only when every allowed byte had its continuation bit set. The fault points at
        // the varint's first byte.
        fault(at);
    }
    // Counts are unsigned: a varint when compact, otherwise a 4-byte word.
    uint32_t count() { return compact_ ? varint() : u32(); }
    // Compact signed numbers come through unzigzag. Plain ones reinterpret the 4-byte word as
    // signed.
    int32_t number() { return compact_ ? unzigzag(varint()) : static_cast<int32_t>(u32()); }
    // A count of items of at least `unit` bytes each, checked against what is left.
    int64_t items(int64_t unit) {
        const uint8_t* at = p_;
        // A plain count can be up to 2^32 - 1, so it is held in 64 bits before the checks.
        int64_t n = count();
        // Since n is at most 2^31 - 1 and unit is small, n * unit cannot overflow. For example, a
        // compact count of 10 one-byte items with 6 bytes left faults at the count.
        if (n > 0x7FFFFFFF || n * unit > left()) fault(at);
        return n;
    }
    // A series or image head index: always there in the plain layout, with
    // the form flag in the compact one; 0 when absent.
    int32_t head_index(bool form) {
        // A compact record without its form flag carries no index, and 0 is returned without
        // reading.
        if (!form && compact_) return 0;
        const uint8_t* a = p_;
        // Indexes above 2^31 - 1 would turn negative as int32_t, so they are refused.
        uint32_t h = count();
        if (h > 0x7FFFFFFF) fault(a);
        return static_cast<int32_t>(h);
    }
    // Raw data of n bytes (plain: padded to 4).
    const uint8_t* data(int64_t n, const uint8_t* at) {
        // The plain layout pads data to whole 4-byte words: 5 bytes take 8. The padded size is
        // what must fit before end_.
        int64_t padded = compact_ ? n : (n + 3) & ~int64_t{3};
        if (padded > left()) fault(at);
        const uint8_t* d = p_;
        // The returned pointer addresses stream memory, which no collection moves, so it stays
        // good across allocations.
        p_ += padded;
        return d;
    }

    int32_t symbol(bool may_be_empty = false);
    void global_word(int32_t sym, uint32_t type, cell_t* out);

    // --- cells ---
    static cell_t* at(node_t into, int32_t i) { return alloc::buffer(into)->head_cell() + i; }
    // A slot of 0 or more reuses an existing cell, reset to unset first. A negative slot appends
    // one cell, and its index is used()/16 - 1: with 4 cells after the append, that is 3.
    static int32_t place(node_t into, int32_t slot) {
        if (slot >= 0) {
            at(into, slot)->header = TYPE_unset;
            return slot;
        }
        // The append may move the buffer, which is why buffer(into) is fetched again on the next
        // line.
        alloc::alloc_tail(alloc::buffer(into));
        return alloc::buffer(into)->used() / 16 - 1;
    }
    // Removes the last n cells by pulling tail back 16 bytes per cell. The callers use it to
    // discard cells that served only while a record was read.
    static void drop_last(node_t into, int32_t n) { alloc::buffer(into)->tail -= n * 16; }

    // Each step's position selects a cell of the current value. headed means a plain reference
    // record whose header word the caller has already read.
    cell_t walk(bool headed = false);
    void read_record(node_t into, int32_t slot);
    void read_image(node_t into, int32_t idx, bool form, bool shared);
    void read_series(node_t into, int32_t idx, uint32_t type, bool form, uint32_t header,
                     bool shared, const uint8_t* tag_at);
    void read_word(node_t into, int32_t idx, uint32_t type, bool form, bool define, bool shared,
                   const uint8_t* tag_at);
    node_t read_context(int32_t kind, bool* values);
    void read_values(node_t ctx);
    void read_object(node_t into, int32_t idx, bool form, bool shared, const cell_t* as_word);
    void read_function(node_t into, int32_t idx, bool shared, const cell_t* as_word);
    void read_fn_block(node_t ctx, node_t into_node, bool spec);
    void read_native(node_t into, int32_t idx, uint32_t type);
    void read_op(node_t into, int32_t idx);
    void read_error(node_t into, int32_t idx, bool shared);
};

// An owner written after a word stands at the word's position: a path to
// it finds the word, whose context's self value is the owner.
cell_t owner_at(cell_t found) {
    uint8_t t = type_of(&found);
    if (t >= TYPE_word && t <= TYPE_refinement && found.data1 != 0)
        return *_context::get_self_value(found.data1);
    return found;
}

// A date the constructors could have made: a day of its month and, with a
// time, a local time of day within the day. Anything else decodes to a value
// that its own mold refuses later (invalid-months), far from the damaged data.
bool sound_date(const cell_t& v) {
    uint32_t d = date::get(&v);
    int32_t month = date::month_of(d), day = date::day_of(d);
    if (month < 1 || month > 12 || day < 1 || day > date::month_length(date::year_of(d), month))
        return false;
    if (!date::has_time_q(d)) return true;
    double local = date::get_time(&v) + date::zone_seconds(date::zone_of(d));
    return local >= 0.0 && local < date::DAY_SECONDS;
}

// A symbol's name as the runtime keeps it: sound UTF-8, where U+FFFE may
// stand (a word made from text may hold it). A name that is not decodes to a
// word whose every mold and form raises invalid-utf8.
bool sound_name(const uint8_t* p, const uint8_t* end) {
    while (p < end) {
        p = unicode::skip_ascii(p, end);
        if (p == end) break;
        int32_t cp;
        p = unicode::fast_decode_utf8_char(p, end, &cp);
        if (cp < 0) return false;
    }
    return true;
}

int32_t reader::symbol(bool may_be_empty) {
    const uint8_t* at = p_;
    uint32_t i = count();
    if (i >= symbol_count_) fault(at);
    last_symbol_ = i;
    if (symbol_ids_[i]) {
        if (!may_be_empty && symbol_ids_[i] == empty_symbol_) fault(at);
        return symbol_ids_[i];
    }
    uint32_t off = load32(offsets_ + 4 * static_cast<size_t>(i));
    if ((off & 0x80000000u) || off >= names_size_) fault(at);
    const char* name = reinterpret_cast<const char*>(names_ + off);
    size_t n = strnlen(name, names_size_ - off);
    if ((n == 0 && !may_be_empty) || n == names_size_ - off) fault(at);
    const void* lead = std::memchr(name, NAME_NUL_LEAD, n);
    if (lead != nullptr) {
        // The NULs of a name, written as C0 80 (the writer's symbol table).
        std::string spelled;
        for (size_t k = 0; k < n; k++) {
            auto b = static_cast<uint8_t>(name[k]);
            if (b == NAME_NUL_LEAD && k + 1 < n &&
                static_cast<uint8_t>(name[k + 1]) == NAME_NUL_TRAIL) {
                spelled.push_back('\0');
                k++;
            } else {
                spelled.push_back(static_cast<char>(b));
            }
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(spelled.data());
        if (!names_sound_ && !sound_name(bytes, bytes + spelled.size())) fault(at);
        symbol_ids_[i] = symbol::make_alt(spelled.data(), static_cast<int32_t>(spelled.size()));
    } else {
        const auto* bytes = reinterpret_cast<const uint8_t*>(name);
        if (!names_sound_ && !sound_name(bytes, bytes + n)) fault(at);
        symbol_ids_[i] = symbol::make_alt(name, static_cast<int32_t>(n));
    }
    if (n == 0) empty_symbol_ = symbol_ids_[i];
    return symbol_ids_[i];
}

// The word of the global context for the symbol symbol() just read.
void reader::global_word(int32_t sym, uint32_t type, cell_t* out) {
    int32_t& index = global_index_[last_symbol_];
    if (index >= 0) {
        word::make_raw(out, static_cast<uint8_t>(type), _context::global_node, sym, index);
        return;
    }
    _context::add_global(sym, true, false, out);
    cell::set_type(out, type);
    index = static_cast<int32_t>(out->data3);
}

// The type a block still being read will have: a map or hash under
// construction; 0 for any other value.
uint32_t reader::building_type(const cell_t& v) const {
    if (type_of(&v) != TYPE_block) return 0;
    for (const building_t& b : building_)
        if (b.node == v.data2) return b.type;
    return 0;
}

// Places a value reached by a reference at into[idx]. A map or hash still
// being read stays a block there until it is made: the collector may run
// meanwhile, and a map cell without its table would not do.
void reader::refer(node_t into, int32_t idx, cell_t* v) {
    if (building_type(*v)) pending_.push_back({into, idx, v->data2});
    *at(into, idx) = *v;
}

// The map or hash of node is made: the references noted meanwhile become it.
void reader::made(node_t node, const cell_t& done) {
    building_.pop_back();
    for (size_t i = 0; i < pending_.size();) {
        if (pending_[i].node != node) {
            i++;
            continue;
        }
        cell_t* c = at(pending_[i].into, pending_[i].idx);
        cell::set_type(c, type_of(&done));
        if (type_of(&done) == TYPE_map) c->data1 = 0;
        c->data3 = done.data3;
        pending_[i] = pending_.back();
        pending_.pop_back();
    }
}

// Follows a reference path from the target block; the value found.
cell_t reader::walk(bool headed) {
    const uint8_t* at = p_;
    // Plain: the path is a reference record of its own.
    if (!compact_ && !headed && u32() != P_REFERENCE) fault(at);
    // Steps are counted from here. A path needs at least one step, no more than PATH_MAX_LENGTH,
    // and no more steps than bytes left, since each step takes at least one byte.
    at = p_;
    int64_t n = count();
    if (n < 1 || n > PATH_MAX_LENGTH || n > left()) fault(at);
    // Every path starts at the target block itself.
    cell_t cur{TYPE_block, 0, target_, 0};
    for (int64_t k = 0; k < n; k++) {
        const uint8_t* pos_at = p_;
        int64_t pos = count();
        // Only the first step is shifted, so position 0 names the first record this decode
        // appended.
        if (k == 0) pos += root_base_;
        uint8_t t = type_of(&cur);
        // A word bound to a context steps into that context instead of being indexed as a cell.
        if ((t == TYPE_word || t == TYPE_set_word || t == TYPE_lit_word || t == TYPE_get_word ||
             t == TYPE_refinement) &&
            cur.data1 != 0) {
            node_t ctx = cur.data1;
            // A function's context lives on the stack, so the step goes to the function through
            // its self value. The function branch below then takes pos.
            if (_context::on_stack_q(_context::cell_of(ctx))) {
                cur = *_context::get_self_value(ctx);
                if (type_of(&cur) != TYPE_function) fault(pos_at);
                t = TYPE_function;
            } else {
                // In any other context, pos is a word index, and the step yields that word's
                // value.
                if (pos >= _context::word_count(ctx)) fault(pos_at);
                cur = *_context::value_at(ctx, static_cast<int32_t>(pos));
                continue;
            }
        }
        // Blocks of every kind, and maps, are indexed by cell. For a map, the cells are its keys
        // and values in order.
        if (series::block_kind_q(t) || t == TYPE_map) {
            series_buffer_t* s = alloc::buffer(cur.data2);
            if (pos >= s->used() / 16) fault(pos_at);
            cur = s->head_cell()[pos];
        } else if (t == TYPE_native || t == TYPE_action) {
            series_buffer_t* s = alloc::buffer(cur.data2);
            if (pos >= s->used() / 16) fault(pos_at);
            cur = s->head_cell()[pos];
        } else if (t == TYPE_function || t == TYPE_op) {
            // Position 0 is the spec block and position 1 is a function's body, taken from the
            // MORE_BODY slot. An op has only its spec.
            if (pos == 0) {
                cur = cell_t{TYPE_block, 0, cur.data2, 0};
            } else if (pos == 1 && t == TYPE_function) {
                cur = *function::more(&cur, function::MORE_BODY);
                if (type_of(&cur) != TYPE_block) fault(pos_at);
            } else {
                fault(pos_at);
            }
        } else if (t == TYPE_object || t == TYPE_error) {
            node_t ctx = cur.data1;
            // i is 64-bit, so a huge pos cannot wrap before it is compared with the word count.
            int64_t i = pos + (t == TYPE_error ? error::FIELD_ARG1 : 0);
            if (i >= _context::word_count(ctx)) fault(pos_at);
            cur = *_context::value_at(ctx, static_cast<int32_t>(i));
        } else {
            fault(pos_at);
        }
    }
    return cur;
}

// Reads one record into into[slot], or appends a cell when slot is negative. The nested reads for
// series, contexts and defines all come back through here.
void reader::read_record(node_t into, int32_t slot) {
    // Guards against streams nested deeply enough to exhaust the native stack.
    if (++depth_ > MAX_DEPTH) fault(p_);
    bool nl = false, shared = false, define = false;
    uint32_t header = 0;
    uint32_t type;
    bool form = false;
    const uint8_t* tag_at;
    // Compact records may open with any mix of prefix bytes, each setting a flag until a tag byte
    // ends the run.
    if (compact_) {
        for (;;) {
            need(1);
            uint8_t b = *p_;
            if (b == PREFIX_NEW_LINE) nl = true;
            else if (b == PREFIX_SHARED) shared = true;
            else if (b == PREFIX_DEFINE) {
                // Defines set words in the global or owner contexts at load time, which only a
                // boot image may do.
                if (codec_) fault(p_);
                define = true;
            } else break;
            p_++;
        }
        tag_at = p_;
        // Tags of 0x80 and above are whole values on their own and read no further type data.
        uint8_t b = u8();
        // A value that is immediate cannot be shared, and it names no word to define, so both
        // prefixes are faults here.
        if (b >= 0x80) {
            if (shared || define) fault(tag_at);
            cell_t v{};
            // Tags below 0xC0 are small integers biased by TAG_SMALL_INT. The tag byte minus that
            // bias is the value.
            if (b < 0xC0) integer::make_at(&v, b - TAG_SMALL_INT);
            else if (b == TAG_TRUE || b == TAG_FALSE)
                v = cell_t{TYPE_logic, b == TAG_TRUE ? 1u : 0u, 0, 0};
            else if (b == TAG_REFERENCE) v = walk();
            else fault(tag_at);
            // The cell is placed after the value is read. A reference copies a value made earlier,
            // so nothing of this record needs to exist before it.
            int32_t idx = place(into, slot);
            if (nl) v.header |= FLAG_NEW_LINE;
            refer(into, idx, &v);
            depth_--;
            return;
        }
        // The low bits hold the type. TAG_LONG_TYPE escapes to a following varint for types the
        // bits cannot hold.
        type = b & TAG_TYPE_MASK;
        form = (b & TAG_FORM) != 0;
        if (type == TAG_LONG_TYPE) type = varint();
    } else {
        // Zero header words are skipped, so padding between plain records is allowed.
        do {
            tag_at = p_;
            header = u32();
        } while (header == 0);
        type = header & 0xFF;
        // In the plain layout, newline, shared and the per-type form bits all live in the header
        // word.
        nl = (header & P_NEW_LINE) != 0;
        // An op!'s wrapped type (bits 16-23) covers the shared bit.
        shared = (header & P_SHARED) != 0 && (header & 0xFF) != TYPE_op;
        // A plain reference record's header has been read, so walk is told not to read it again.
        if (type == P_REFERENCE) {
            cell_t v = walk(true);
            int32_t idx = place(into, slot);
            if (nl) v.header |= FLAG_NEW_LINE;
            refer(into, idx, &v);
            depth_--;
            return;
        }
        // For words, form means "not global": a word with an owner carries its position and index.
        bool is_word = type >= TYPE_word && type <= TYPE_refinement;
        if (is_word) {
            form = (header & P_WORD_GLOBAL) == 0;
            if (!codec_ && (header & P_WORD_DEFINE)) define = true;
        }
        // The meaning of the form flag depends on the type: handlers for objects, negation for
        // bitsets, and sign for money.
        if (type == TYPE_object) form = (header & P_HANDLERS) != 0;
        if (type == TYPE_bitset) form = (header & P_BITSET_NEGATED) != 0;
        if (type == TYPE_money) form = (header & P_MONEY_NEGATIVE) != 0;
    }
    // A long-type varint can exceed 255, and type 0 names nothing.
    if (type == 0 || type > 255) fault(tag_at);
    // A define must be appended (slot negative), because its value record is appended right after
    // it, and both cells are then dropped from the end.
    if (define && (type < TYPE_word || type > TYPE_issue || slot >= 0)) fault(tag_at);
    shape sh = shape_of(type);
    // A real type that has no codec raises no-codec, naming the datatype, instead of
    // invalid-record.
    if (sh == shape::none) {
        cell_t d;
        datatype::make_at(&d, static_cast<int32_t>(type));
        fire(err::no_codec, &d);
    }
    // A shape marked invalid means the byte names no type at all.
    if (sh == shape::invalid) fault(tag_at);
    // Only shapes that refer to shared memory, such as series, contexts, functions, errors and
    // images, can be reached again by a path. Sharing is refused for any scalar.
    bool sharable = sh == shape::block || sh == shape::map || sh == shape::string ||
                    sh == shape::binary || sh == shape::vector || sh == shape::bitset ||
                    sh == shape::object || sh == shape::function || sh == shape::word ||
                    sh == shape::error || sh == shape::image;
    if (shared && !sharable) fault(tag_at);

    // The cell exists before nested records are read, so paths from inside the value can reach its
    // position.
    int32_t idx = place(into, slot);
    cell_t v{TYPE_unset, 0, 0, 0};
    bool made = true;
    switch (sh) {
    // These types carry no payload, and the header alone makes the value.
    case shape::empty: v.header = type; break;
    case shape::datatype: {
        const uint8_t* a = p_;
        uint32_t id = count();
        // Datatype ids run from 1 to TYPE_COUNT, and 0 is refused like any id above the range.
        if (id < 1 || id > TYPE_COUNT) fault(a);
        datatype::make_at(&v, static_cast<int32_t>(id));
        break;
    }
    // Any nonzero word means true.
    case shape::logic: v = cell_t{TYPE_logic, u32() ? 1u : 0u, 0, 0}; break;
    case shape::integer: integer::make_at(&v, number()); break;
    case shape::char_: {
        const uint8_t* a = p_;
        uint32_t c = count();
        // A char above the last Unicode code point, 0x10FFFF, is refused.
        if (c > 0x10FFFF) fault(a);
        v = cell_t{TYPE_char_, 0, c, 0};
        break;
    }
    case shape::pair: {
        int32_t x = number();
        int32_t y = number();
        v = cell_t{TYPE_pair, 0, static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
        break;
    }
    // Payload words are copied without checks, in cell order.
    case shape::raw2:
    case shape::raw3:
        v.data1 = u32();
        v.data2 = u32();
        if (sh == shape::raw3) v.data3 = u32();
        v.header = type;
        break;
    case shape::real: {
        double d;
        // A compact real with the form flag is held as a short number that real_of_short widens.
        // Without the flag, the low word comes first in the compact layout.
        if (compact_ && form) {
            d = real_of_short(type, number());
        } else if (compact_) {
            uint32_t lo = u32(), hi = u32();
            uint64_t bits = static_cast<uint64_t>(hi) << 32 | lo;
            std::memcpy(&d, &bits, 8);
        } else {
            // The plain layout stores the high word first.
            uint32_t hi = u32(), lo = u32();
            uint64_t bits = static_cast<uint64_t>(hi) << 32 | lo;
            std::memcpy(&d, &bits, 8);
        }
        cell::put_float(&v, d);
        v.header = type;
        break;
    }
    case shape::date: {
        uint32_t d = u32();
        v.data1 = d;
        if (compact_) {
            // The compact form flag must agree with the date's own has-time bit, so the time words
            // are present exactly when the date says they are.
            if (date::has_time_q(d) != form) fault(tag_at);
            if (form) {
                v.data2 = u32();
                v.data3 = u32();
            }
        } else {
            // The plain layout stores data3 before data2.
            v.data3 = u32();
            v.data2 = u32();
        }
        v.header = type;
        if (!sound_date(v)) fault(tag_at);
        break;
    }
    case shape::typeset:
    case shape::tuple: {
        // A plain tuple's length lives in four header bits at P_TUPLE_SHIFT and must lie between
        // MIN_LENGTH and MAX_LENGTH.
        if (!compact_) {
            v.data1 = u32();
            v.data2 = u32();
            v.data3 = u32();
            v.header = type;
            if (type == TYPE_tuple) {
                int32_t n = static_cast<int32_t>((header >> P_TUPLE_SHIFT) & 0x0F);
                if (n < tuple::MIN_LENGTH || n > tuple::MAX_LENGTH) fault(tag_at);
                tuple::set_length(&v, n);
            }
            break;
        }
        // A compact typeset always leads with a byte count. A tuple does so only with the form
        // flag, and otherwise has 3 bytes.
        int32_t n = 3;
        const uint8_t* a = p_;
        if (type == TYPE_typeset || form) n = u8();
        // A typeset may hold up to TYPESET_BYTES bytes, including none. A tuple's length must be
        // within tuple bounds.
        if (type == TYPE_typeset ? n > TYPESET_BYTES
                                 : (n < tuple::MIN_LENGTH || n > tuple::MAX_LENGTH))
            fault(a);
        const uint8_t* b = data(n, a);
        // The n bytes fill the cell's payload from data1 on, and the checks above keep n within
        // it.
        std::memcpy(&v.data1, b, static_cast<size_t>(n));
        v.header = type;
        if (type == TYPE_tuple) tuple::set_length(&v, n);
        break;
    }
    case shape::money: {
        const uint8_t* a = p_;
        const uint8_t* b = data(MONEY_BYTES, a);
        std::memcpy(reinterpret_cast<uint8_t*>(&v) + MONEY_AT, b, MONEY_BYTES);
        // Every byte after the first holds two decimal digits, one per nibble. A nibble above 9
        // faults at its own byte.
        for (int32_t i = 1; i < MONEY_BYTES; i++)
            if ((b[i] >> 4) > 9 || (b[i] & 15) > 9) fault(a + i);
        // The currency list exists once the library has made it.
        cell_t code;
        // b[0] is a currency code, and zero stands for none. Only in codec mode must a nonzero
        // code name a known currency.
        if (codec_ && b[0] != 0 && !money::currency_word(b[0], &code)) fault(a);
        // The form flag carries the sign.
        v.header = type | (form ? money::SIGN_FLAG : 0);
        break;
    }
    case shape::issue:
        // An issue is a global-context word with index -1, and its name may be empty.
        word::make_raw(&v, TYPE_issue, _context::global_node, symbol(true), -1);
        break;
    case shape::word:
        read_word(into, idx, type, form, define, shared, tag_at);
        made = false;
        break;
    case shape::block:
    case shape::map:
    case shape::string:
    case shape::binary:
    case shape::vector:
    case shape::bitset:
        read_series(into, idx, type, form, header, shared, tag_at);
        made = false;
        break;
    case shape::object:
        read_object(into, idx, form, shared, nullptr);
        made = false;
        break;
    case shape::function:
        read_function(into, idx, shared, nullptr);
        made = false;
        break;
    case shape::native:
        read_native(into, idx, type);
        made = false;
        break;
    case shape::op:
        read_op(into, idx);
        made = false;
        break;
    case shape::error:
        read_error(into, idx, shared);
        made = false;
        break;
    case shape::image:
        read_image(into, idx, form, shared);
        made = false;
        break;
    default: fault(tag_at);
    }
    // Shapes that wrote their own cell (made false) are not overwritten here.
    if (made) *at(into, idx) = v;
    // The define's value record is appended at idx + 1. This holds because the earlier check made
    // the word the last cell of into.
    if (define) {
        // The word just made, then its value: set, and both dropped.
        read_record(into, -1);
        // Both cells are copied before set, since set may allocate and move the buffer.
        cell_t w = *at(into, idx);
        cell_t value = *at(into, idx + 1);
        _context::set(&w, &value);
        // Removes the word and its value, so a define adds nothing to into.
        drop_last(into, 2);
    } else if (nl) {
        at(into, idx)->header |= FLAG_NEW_LINE;
    }
    depth_--;
}

void reader::read_series(node_t into, int32_t idx, uint32_t type, bool form, uint32_t header,
                         bool shared, const uint8_t* tag_at) {
    // Maps and bitsets have no head index. Every other series has one.
    bool has_head = type != TYPE_map && type != TYPE_bitset;
    int32_t head = has_head ? head_index(form) : 0;
    // A shared series reuses the buffer of a value reached by the path, and only its type and head
    // come from this record.
    if (shared) {
        const uint8_t* a = p_;
        cell_t found = walk();
        uint8_t t = type_of(&found);
        cell_t v = found;
        bool block_family = series::block_kind_q(static_cast<uint8_t>(type)) && type != TYPE_hash;
        // The path reached a map or hash still being read. The copy is noted so that it becomes
        // that map once made, not a block.
        if (building_type(found) == type) {
            // The map or hash this record is inside of, or one it holds.
            if (has_head) v.data1 = static_cast<uint32_t>(head);
            refer(into, idx, &v);
            return;
        }
        // A block-kind record may view a native's, action's, op's or function's spec node through
        // data2.
        if (block_family &&
            (t == TYPE_native || t == TYPE_action || t == TYPE_op || t == TYPE_function)) {
            v = cell_t{type, 0, found.data2, 0};
        } else if (block_family && series::block_kind_q(t)) {
            // Each cast below keeps the buffer node and starts from a zeroed cell, so no leftover
            // flags or element codes carry over.
            v = cell_t{type, 0, found.data2, 0};
        } else if (series::any_string_q(static_cast<uint8_t>(type)) && series::any_string_q(t)) {
            v = cell_t{type, 0, found.data2, 0};
        } else if (type == TYPE_binary && t == TYPE_binary) {
            // Binary to binary keeps the found cell but clears data3.
            v.data3 = 0;
        } else if (t != type) {
            // Anything else must match the found type exactly.
            fault(a);
        }
        if (has_head) v.data1 = static_cast<uint32_t>(head);
        *at(into, idx) = v;
        return;
    }
    if (series::block_kind_q(static_cast<uint8_t>(type)) || type == TYPE_map) {
        // Every child record takes at least one byte compact, or four plain, which bounds n before
        // the allocation.
        int64_t n = items(compact_ ? 1 : 4);
        // A map record's count covers keys and values, so an odd count cannot pair up.
        if (type == TYPE_map && (n & 1)) fault(tag_at);
        // At least two cells are allocated even for an empty series.
        node_t node = alloc::alloc_cells(n < 2 ? 2 : n);
        // Built as a block, indexed when complete: paths into it meanwhile see its cells.
        *at(into, idx) = cell_t{type == TYPE_map || type == TYPE_hash ? uint32_t{TYPE_block} : type,
                                static_cast<uint32_t>(type == TYPE_map ? 0 : head), node, 0};
        if (type == TYPE_map || type == TYPE_hash) building_.push_back({node, type});
        // Children are appended one by one to the new node, and each may allocate, so the node is
        // always reached through its index.
        for (int64_t i = 0; i < n; i++) read_record(node, -1);
        if (type == TYPE_map) {
            cell_t whole{TYPE_block, 0, node, 0};
            cell_t m{TYPE_unset, 0, 0, 0};
            // The map is built over all the cells read. made() then retypes every reference taken
            // meanwhile.
            map::make_at(&m, &whole, 0);
            *at(into, idx) = m;
            made(node, m);
        } else if (type == TYPE_hash) {
            // The hash keeps its head, and index_block builds its table over the n cells.
            cell_t h{TYPE_block, static_cast<uint32_t>(head), node, 0};
            hash_type::index_block(&h, static_cast<int32_t>(n));
            *at(into, idx) = h;
            made(node, h);
        }
        return;
    }
    const uint8_t* a = p_;
    int64_t units;
    uint32_t unit = 1;
    uint32_t element = 0;
    if (type == TYPE_vector) {
        // The compact element byte packs the element code in its upper six bits and a unit code in
        // its low two.
        if (compact_) {
            uint8_t b = u8();
            element = b >> 2;
            // Whatever the layout, vector_element_q must accept the pair of element and unit.
            unit = code_unit(b & 3);
            units = count();
        } else {
            // Plain vectors take the unit from the header and then read the unit count and the
            // element code.
            unit = (header >> P_UNIT_SHIFT) & 0xFF;
            units = count();
            element = count();
        }
        if (!vector_element_q(element, unit)) fault(a);
    } else if (series::any_string_q(static_cast<uint8_t>(type))) {
        if (compact_) {
            // The low two bits are a unit code and the rest is the length in units. For example, v
            // = 21 gives code 1 and 5 units.
            uint32_t v = varint();
            if ((v & 3) > STRING_CODE_MAX) fault(a);
            unit = code_unit(v & 3);
            // Plain strings take the unit from the header, which must be 1, 2 or 4 bytes.
            units = v >> 2;
        } else {
            unit = (header >> P_UNIT_SHIFT) & 0xFF;
            if (unit != 1 && unit != 2 && unit != 4) fault(tag_at);
            units = count();
        }
    } else {
        units = count();
    }
    // units fits in 32 bits and unit in 8, so the byte count cannot overflow int64. It must fit
    // both the input and SERIES_LIMIT.
    int64_t n = units * unit;
    if (n > left() || n >= static_cast<int64_t>(alloc::SERIES_LIMIT)) fault(a);
    const uint8_t* bytes = data(n, a);
    // Byte series and wider units use separate allocators. The bytes are copied in as they stand,
    // with no check of their encoding.
    node_t node =
        unit == 1 ? alloc::alloc_bytes(n) : alloc::alloc_units(units, static_cast<int32_t>(unit));
    series_buffer_t* s = alloc::buffer(node);
    std::memcpy(s->head_ptr(), bytes, static_cast<size_t>(n));
    s->tail = s->head + static_cast<int32_t>(n);
    // A negated bitset keeps its bytes and is marked inverted on its node.
    if (type == TYPE_bitset && form) alloc::set_flag(node, bitset::FLAG_INVERTED);
    *at(into, idx) = cell_t{type, static_cast<uint32_t>(head), node, element};
}

void reader::read_image(node_t into, int32_t idx, bool form, bool shared) {
    // An image has a head like a series, read before either branch.
    int32_t head = head_index(form);
    // A shared image must be an image, and it takes this record's head.
    if (shared) {
        const uint8_t* a = p_;
        cell_t found = walk();
        if (type_of(&found) != TYPE_image) fault(a);
        found.data1 = static_cast<uint32_t>(head);
        *at(into, idx) = found;
        return;
    }
    const uint8_t* a = p_;
    uint32_t width, height;
    if (compact_) {
        width = varint();
        height = varint();
    } else {
        uint32_t size = u32();
        // The plain layout packs the width into the low 16 bits and the height into the high 16
        // bits.
        width = size & 0xFFFF;
        height = size >> 16;
    }
    // Each side is capped at IMAGE_MAX_SIDE before the product is formed.
    if (width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE) fault(a);
    // Four bytes per pixel: a 3 by 2 image takes 24 bytes.
    int64_t n = int64_t{4} * width * height;
    const uint8_t* bytes = data(n, a);
    // The input is not language memory: making the bitmap cannot move it.
    cell_t v{TYPE_unset, 0, 0, 0};
    // The bitmap is allocated first, and the pixels are then copied straight into it.
    image::make_sized(&v, static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
    if (n) std::memcpy(os_image::pixels(image::node_of(&v)), bytes, static_cast<size_t>(n));
    // The head goes in after make_sized, which builds the cell with head 0.
    v.data1 = static_cast<uint32_t>(head);
    *at(into, idx) = v;
}

void reader::read_word(node_t into, int32_t idx, uint32_t type, bool form, bool define, bool shared,
                       const uint8_t* tag_at) {
    // Reads the name first. An empty name faults, since no word may have one.
    int32_t sym = symbol();
    cell_t w;
    if (!codec_) {
        // Boot form: an owner by root position, or the global context.
        int32_t position = -1, index = -1;
        // A compact boot word carries an owner position and index only with the form flag. A plain
        // one always carries both, and a negative position means global.
        if (compact_) {
            if (form) {
                const uint8_t* a = p_;
                uint32_t p = varint();
                if (p > 0x7FFFFFFF) fault(a);
                position = static_cast<int32_t>(p);
                index = number();
            }
        } else {
            position = static_cast<int32_t>(u32());
            index = static_cast<int32_t>(u32());
        }
        // Boot words are never reached by a path.
        if (shared) fault(tag_at);
        if (position < 0) {
            global_word(sym, type, &w);
        } else {
            // The owner must be a record of this decode or an earlier target cell. For example,
            // position 2 with root_base_ 10 reads target cell 12.
            int64_t root = int64_t{root_base_} + position;
            if (root >= alloc::buffer(target_)->used() / 16) fault(tag_at);
            cell_t owner = *at(target_, static_cast<int32_t>(root));
            uint8_t ot = type_of(&owner);
            // Objects, functions and bound words can own a word, and for a bound word its context
            // is taken.
            if (ot != TYPE_object && ot != TYPE_function &&
                !(ot >= TYPE_word && ot <= TYPE_refinement))
                fault(tag_at);
            node_t ctx = owner.data1;
            if (ctx == 0) fault(tag_at);
            // Index -1 means search the owner's context for the symbol, and a name it does not
            // hold then faults.
            if (index == -1) index = _context::find_word(ctx, sym, true);
            if (index < 0 || index >= _context::word_count(ctx)) fault(tag_at);
            word::make_raw(&w, static_cast<uint8_t>(type), ctx, sym, index);
        }
        *at(into, idx) = w;
        (void)define;
        return;
    }
    // A word without the form flag is bound to the global context.
    if (!form) {
        // In the plain layout the index word is still present and is skipped.
        if (!compact_) u32();  // the index, unused for the global context
        global_word(sym, type, &w);
        *at(into, idx) = w;
        return;
    }
    // The index is read before the owner, and -1 is let through by the range checks below.
    int32_t index = number();
    const uint8_t* a = p_;
    // A shared owner is any earlier value that carries a context in data1, and an op must wrap a
    // function to count.
    if (shared) {
        cell_t found = walk();
        uint8_t t = type_of(&found);
        if (!(t == TYPE_object || t == TYPE_function || t == TYPE_op ||
              (t >= TYPE_word && t <= TYPE_refinement)) ||
            found.data1 == 0)
            fault(a);
        if (t == TYPE_op && op::wrapped_type(&found) != TYPE_function) fault(a);
        node_t ctx = found.data1;
        if (index < -1 || index >= _context::word_count(ctx)) fault(a);
        word::make_raw(&w, static_cast<uint8_t>(type), ctx, sym, index);
        *at(into, idx) = w;
        return;
    }
    // The owner follows inline; the word takes its place while it is read.
    uint32_t owner_type;
    bool owner_form;
    // An inline owner brings its own type byte or header. Only the object and function types are
    // accepted.
    if (compact_) {
        uint8_t b = u8();
        owner_type = b & TAG_TYPE_MASK;
        owner_form = (b & TAG_FORM) != 0;
    } else {
        uint32_t h = u32();
        owner_type = h & 0xFF;
        owner_form = (h & P_HANDLERS) != 0;
        // An inline owner's header may not claim to be shared.
        if (h & P_SHARED) fault(a);
    }
    // The word starts with no context. read_object or read_function stores it at idx with data1
    // set as soon as the context exists, so paths back to idx see the word.
    word::make_raw(&w, static_cast<uint8_t>(type), 0, sym, index);
    if (owner_type == TYPE_object) read_object(into, idx, owner_form, false, &w);
    else if (owner_type == TYPE_function) read_function(into, idx, false, &w);
    else fault(a);
    // The context is read back from the stored cell, since the owner filled it in.
    node_t ctx = at(into, idx)->data1;
    if (index < -1 || index >= _context::word_count(ctx)) fault(a);
}

// A context! record: its words; the values are read by read_values.
node_t reader::read_context(int32_t kind, bool* values) {
    const uint8_t* a = p_;
    uint32_t flags;
    if (compact_) {
        // A compact context record is the context type byte followed by one flags byte.
        if (u8() != TYPE_context) fault(a);
        flags = u8();
    } else {
        uint32_t h = u32();
        if ((h & 0xFF) != TYPE_context) fault(a);
        // The plain header spreads the kind and flags over separate bits, and they are gathered
        // into the compact flag layout so the same checks apply to both.
        flags = ((h >> P_CTX_KIND_SHIFT) & 3) | ((h & P_CTX_ON_STACK) ? CTX_ON_STACK : 0) |
                ((h & P_CTX_SELF) ? CTX_SELF : 0) | ((h & P_CTX_VALUES) ? CTX_VALUES : 0);
    }
    bool on_stack = (flags & CTX_ON_STACK) != 0;
    // The kind must be the one the caller expects. Only function contexts live on the stack, and
    // any bit above the low five faults.
    if (static_cast<int32_t>(flags & CTX_KIND_MASK) != kind ||
        on_stack != (kind == _context::KIND_FUNCTION) || (flags & ~0x1Fu))
        fault(a);
    *values = (flags & CTX_VALUES) != 0 && !on_stack;
    // The names are read before the context is created, so the create call knows its word count up
    // front.
    int64_t n = items(compact_ ? 1 : 4);
    std::vector<int32_t> syms(static_cast<size_t>(n));
    for (auto& s : syms) s = symbol();
    // The context is made with room for n words, before any word is added.
    node_t ctx =
        _context::create(static_cast<int32_t>(n), on_stack, (flags & CTX_SELF) != 0, nullptr, kind);
    // The context stays rooted while add may allocate.
    collector::root_node keep(ctx);
    for (int32_t s : syms) {
        cell_t w{TYPE_word, 0, static_cast<uint32_t>(s), 0};
        _context::add(ctx, &w);
    }
    // add does not add a name already present, so a repeated name leaves the count short of n.
    if (_context::word_count(ctx) != n) fault(a);  // a name given twice
    return ctx;
}

void reader::read_values(node_t ctx) {
    // One record per word, read in place into the context's value cells.
    int32_t n = _context::word_count(ctx);
    // The value node is fetched again for each record, since a record may allocate.
    for (int32_t i = 0; i < n; i++) read_record(_context::cell_of(ctx)->data2, i);
}

void reader::read_object(node_t into, int32_t idx, bool form, bool shared, const cell_t* as_word) {
    const uint8_t* a = p_;
    if (shared) {
        // A path may end at the owner's word, and owner_at turns it into the object.
        cell_t found = owner_at(walk());
        if (type_of(&found) != TYPE_object) fault(a);
        *at(into, idx) = found;
        return;
    }
    // The stream's class id is used as it stands in boot mode.
    int32_t class_id = number();
    // The form flag brings two more numbers, which are read and not kept.
    if (form) {
        number();
        number();
    }
    bool values;
    node_t ctx = read_context(_context::KIND_OBJECT, &values);
    cell_t obj;
    {
        collector::root_node keep(ctx);
        // Within one decode, equal stream class ids map to one new runtime id, so objects of one
        // class stay together.
        if (codec_) {
            auto it = classes_.find(class_id);
            class_id =
                it != classes_.end() ? it->second : classes_[class_id] = object::new_class_id();
        }
        // The object cell is stored before its values are read, so values that refer back to idx
        // find it.
        object::init_value(&obj, TYPE_object, ctx, class_id, 0);
        if (as_word) {
            cell_t w = *as_word;
            w.data1 = ctx;
            *at(into, idx) = w;
        } else {
            *at(into, idx) = obj;
        }
    }
    // Values exist only for non-stack contexts whose flags say so.
    if (values) read_values(ctx);
    if (form) {
        // Handlers are installed after the values. The self value and the cell at idx are then
        // refreshed with the object as it now stands.
        object::install_handlers(&obj);
        *_context::get_self_value(ctx) = obj;
        if (!as_word) *at(into, idx) = obj;
    }
}

void reader::read_fn_block(node_t ctx, node_t node, bool spec) {
    bool shared = false;
    const uint8_t* a;
    uint32_t type, header = 0;
    bool form = false;
    if (compact_) {
        for (;;) {
            need(1);
            // A newline prefix has no use here and is skipped, while the shared prefix is
            // honoured.
            if (*p_ == PREFIX_NEW_LINE) p_++;
            else if (*p_ == PREFIX_SHARED) shared = true, p_++;
            else break;
        }
        a = p_;
        uint8_t b = u8();
        // The form bit is masked off, so a block tag with the form flag still counts as a block.
        type = b & 0xFF & ~TAG_FORM;
        form = (b & TAG_FORM) != 0;
    } else {
        a = p_;
        header = u32();
        type = header & 0xFF;
        shared = (header & P_SHARED) != 0;
    }
    // A function's spec and body records must be plain blocks.
    if (type != TYPE_block) fault(a);
    // The head index, when present, is read and ignored.
    if (form || !compact_) count();
    // A shared spec or body takes the found block's node. It is written through the self value,
    // which read_function reads back at the end.
    if (shared) {
        cell_t found = walk();
        if (!series::block_kind_q(type_of(&found))) fault(a);
        cell_t* self = _context::get_self_value(ctx);
        if (spec) self->data2 = found.data2;
        else *function::more(self, function::MORE_BODY) = cell_t{TYPE_block, 0, found.data2, 0};
        return;
    }
    // The records fill the node read_function allocated for this block.
    int64_t n = items(compact_ ? 1 : 4);
    for (int64_t i = 0; i < n; i++) read_record(node, -1);
}

void reader::read_function(node_t into, int32_t idx, bool shared, const cell_t* as_word) {
    const uint8_t* a = p_;
    if (shared) {
        cell_t found = owner_at(walk());
        // An op! over a function holds the function's own cell.
        if (type_of(&found) == TYPE_op && op::wrapped_type(&found) == TYPE_function)
            found.header = TYPE_function;
        if (type_of(&found) != TYPE_function) fault(a);
        *at(into, idx) = found;
        return;
    }
    // The spec and body lengths come first, each bounded by the bytes left.
    int64_t spec_length = items(compact_ ? 1 : 4);
    int64_t body_length = items(compact_ ? 1 : 4);
    bool values;
    // A function context lives on the stack and carries no values.
    node_t ctx = read_context(_context::KIND_FUNCTION, &values);
    node_t spec, body;
    {
        collector::root_node keep_ctx(ctx);
        // Each block allocates at least one cell, and each node is rooted before the next
        // allocation.
        spec = alloc::alloc_cells(spec_length < 1 ? 1 : spec_length);
        collector::root_node keep_spec(spec);
        body = alloc::alloc_cells(body_length < 1 ? 1 : body_length);
        collector::root_node keep_body(body);
        // The MORE_COUNT cells start unset, with the tail moved to cover all of them.
        node_t more = alloc::alloc_unset_cells(function::MORE_COUNT);
        alloc::buffer(more)->tail = alloc::buffer(more)->head + function::MORE_COUNT * 16;
        // The body block sits in the MORE_BODY slot, which walk's position 1 and read_fn_block
        // read.
        alloc::buffer(more)->head_cell()[function::MORE_BODY] = cell_t{TYPE_block, 0, body, 0};
        // The function cell is stored as the context's self value before either block is read,
        // since paths into a stack context go through it.
        cell_t fn{TYPE_function, ctx, spec, more};
        *_context::get_self_value(ctx) = fn;
        if (as_word) {
            cell_t w = *as_word;
            w.data1 = ctx;
            *at(into, idx) = w;
        } else {
            *at(into, idx) = fn;
        }
    }
    // Spec first, then body, the order in which the stream writes them.
    read_fn_block(ctx, spec, true);
    read_fn_block(ctx, body, false);
    // The final cell comes from the self value, which a shared spec may have changed.
    if (!as_word) *at(into, idx) = *_context::get_self_value(ctx);
}

void reader::read_native(node_t into, int32_t idx, uint32_t type) {
    const uint8_t* a = p_;
    // Native numbers are 1-based. Actions are capped at ACTION_MAX and natives at native::COUNT.
    uint32_t number = count();
    uint32_t limit = type == TYPE_action ? ACTION_MAX : native::COUNT;
    if (number < 1 || number > limit) fault(a);
    // The spec goes to the scratch block until the value holds it.
    const uint8_t* spec_at = p_;
    // The spec record is appended to scratch_ and read from its last cell.
    read_record(scratch_, -1);
    int32_t last = alloc::buffer(scratch_)->used() / 16 - 1;
    cell_t spec = *at(scratch_, last);
    if (type_of(&spec) != TYPE_block) fault(spec_at);
    // In codec mode only the number is kept, and the spec was read just to be skipped.
    if (codec_) {
        // Scripts get the runtime's own value: a native or action called
        // through a spec other than its own would read arguments that its
        // frame does not hold.
        const cell_t* own = type == TYPE_native ? native_value(static_cast<int32_t>(number))
                                                : action_value(static_cast<int32_t>(number));
        // With no runtime value for the number, the record is refused, and this always happens
        // while none_yet is installed.
        if (!own) fault(a);
        *at(into, idx) = *own;
        drop_last(scratch_, 1);
        return;
    }
    // The more block holds the context built from the spec and a none.
    node_t more = alloc::alloc_unset_cells(2);
    collector::root_node keep_more(more);
    alloc::buffer(more)->tail = alloc::buffer(more)->head + 2 * 16;
    cell_t whole{TYPE_block, 0, spec.data2, 0};
    // The context is made from the spec block.
    node_t ctx = _context::make(&whole, true, false, _context::KIND_FUNCTION);
    cell_t* m = alloc::buffer(more)->head_cell();
    // The context cell is copied in, and none_value fills slot 1. The value's data1 is the
    // zero-based number.
    m[0] = *_context::cell_of(ctx);
    m[1] = none_value;
    *at(into, idx) = cell_t{type, number - 1, spec.data2, more};
    drop_last(scratch_, 1);
}

void reader::read_op(node_t into, int32_t idx) {
    const uint8_t* a = p_;
    read_record(into, idx);
    cell_t made = *at(into, idx);
    uint8_t t = type_of(&made);
    // An op wraps a native, an action or a function whose spec check_spec accepts.
    if (t != TYPE_native && t != TYPE_action && t != TYPE_function) fault(a);
    // The wrapped record is read into this same idx, so a reference into it sees the plain value
    // while it is read.
    if (!op::check_spec(made.data2)) fault(a);
    // The newline flag is cleared in the copy, so neither the saved function nor the op carries
    // it. The outer read_record sets it afterwards when needed.
    made.header &= ~FLAG_NEW_LINE;
    // A function keeps its plain cell in the MORE_OP slot, written before the header changes.
    if (t == TYPE_function) *function::more_far_slot(&made, function::MORE_OP) = made;
    // The op header holds the wrapped type above WRAPPED_SHIFT. The data words stay those of the
    // wrapped value.
    made.header = (static_cast<uint32_t>(t) << op::WRAPPED_SHIFT) | TYPE_op;
    *at(into, idx) = made;
}

void reader::read_error(node_t into, int32_t idx, bool shared) {
    const uint8_t* a = p_;
    if (shared) {
        cell_t found = walk();
        if (type_of(&found) != TYPE_error) fault(a);
        *at(into, idx) = found;
        return;
    }
    // The stream names an error by its code and not by its id.
    int64_t code = count();
    int32_t id = -1;
    // A linear search over every id, stopping at the first whose code matches.
    for (int32_t i = 0; i < ERROR_IDS && id < 0; i++)
        if (errors::code(static_cast<err>(i)) == code) id = i;
    if (id < 0) fault(a);
    // The error cell is copied out before one stack slot is popped.
    cell_t e = *error::create(static_cast<err>(id));
    *at(into, idx) = e;
    stack::pop(1);
    node_t ctx = object::context_of(&e);
    // Only the fields from FIELD_ARG1 through FIELD_STACK come from the stream, read in place into
    // the error's context.
    for (int32_t i = error::FIELD_ARG1; i <= error::FIELD_STACK; i++)
        read_record(_context::cell_of(ctx)->data2, i);
}

void reader::run(bool symbols) {
    const uint8_t* a = p_;
    uint32_t record_size;
    // In the compact layout, end_ is clamped to HEADER_VARINT_WINDOW bytes while the header
    // varints are read and restored afterwards. The first varint is skipped.
    if (compact_) {
        // The header varints are read within a window of their own.
        const uint8_t* saved_end = end_;
        // With an unknown length, the window alone bounds these reads.
        if (!end_ || end_ - p_ > HEADER_VARINT_WINDOW) end_ = p_ + HEADER_VARINT_WINDOW;
        varint();
        record_size = varint();
        uint32_t n = 0, s = 0;
        const uint8_t* sa = p_;
        if (symbols) {
            n = varint();
            s = varint();
        }
        end_ = saved_end;
        if (symbols) {
            // Each symbol needs a 4-byte offset, so n is at most a quarter of what is left. The
            // names must fit in what remains after the offsets.
            if (n > 0x7FFFFFFF || int64_t{n} > left() / 4) fault(sa);
            if (s > 0x7FFFFFFF || int64_t{s} > left() - 4 * int64_t{n}) fault(sa);
        }
        symbol_count_ = n;
        names_size_ = s;
    } else {
        u32();
        record_size = u32();
        if (symbols) {
            const uint8_t* sa = p_;
            uint32_t n = u32(), s = u32();
            if (n > 0x7FFFFFFF || int64_t{n} > left() / 4) fault(sa);
            if (s > 0x7FFFFFFF || int64_t{s} > left() - 4 * int64_t{n}) fault(sa);
            symbol_count_ = n;
            names_size_ = s;
        }
    }
    if (symbols) {
        // The offsets and names are skipped over, and the checks above made both spans fit.
        offsets_ = p_;
        p_ += 4 * static_cast<size_t>(symbol_count_);
        names_ = p_;
        p_ += names_size_;
        // The table must end with a NUL, so strnlen in symbol() stops inside it.
        if (names_size_ > 0 && names_[names_size_ - 1] != 0) fault(p_ - 1);
        // One pass over the whole table spares every name its own; a NUL
        // spelled C0 80 fails it, and the names are then looked at one by one.
        names_sound_ = sound_name(names_, names_ + names_size_);
        // Every entry starts unmade (0) and unindexed (-1).
        symbol_ids_.assign(symbol_count_, 0);
        global_index_.assign(symbol_count_, -1);
    }
    // record_size must fit in what is left. end_ is then narrowed to the record section, which
    // makes the read loop stop at its end.
    if (record_size > 0x7FFFFFFF || int64_t{record_size} > left()) fault(a);
    end_ = p_ + record_size;
    while (p_ < end_) read_record(target_, -1);
}

[[noreturn]] void invalid(const cell_t* argument, const uint8_t* data, int64_t length) {
    // A caller's argument is named in the error as it stands. Without one, a binary copy of the
    // input is made.
    if (argument) {
        cell_t arg = *argument;
        fire(err::invalid_data, &arg);
    }
    // The binary made here stays on the stack while the error is made.
    cell_t* arg = stack::push_slot();
    arg->header = TYPE_unset;
    // The copy is clamped to 0 through SERIES_LIMIT - 1 bytes, so an unknown length (-1) gives an
    // empty binary.
    binary::load_at(data, length < 0 ? 0 : std::min<int64_t>(length, alloc::SERIES_LIMIT - 1), arg);
    fire(err::invalid_data, arg);
}

// The default hook: no native or action value for any number.
const cell_t* none_yet(int32_t) { return nullptr; }

}  // namespace

// Hooks that codec mode uses to find the runtime's own natives and actions, both none_yet until
// assigned.
const cell_t* (*native_value)(int32_t number) = none_yet;
const cell_t* (*action_value)(int32_t number) = none_yet;

int32_t decode(const uint8_t* data, int64_t length, cell_t* target, bool codec_mode,
               const cell_t* argument) {
    // codec_q is set for the whole decode and put back by the destructor of restore_mode.
    int32_t previous = codec_q;
    codec_q = codec_mode ? 1 : 0;
    struct restore {
        int32_t v;
        ~restore() { codec_q = v; }
    } restore_mode{previous};

    // A known length must cover the header. The first 6 bytes must match MAGIC, and the flags byte
    // is at offset 7.
    if ((length >= 0 && length < HEADER_SIZE) || std::memcmp(data, MAGIC, 6) != 0)
        invalid(argument, data, length);
    uint8_t flags = data[7];
    bool compact = (flags & FLAG_COMPACT) != 0;
    const uint8_t* end = length >= 0 ? data + length : nullptr;
    const uint8_t* body = data + HEADER_SIZE;
    int64_t origin = HEADER_SIZE;
    std::unique_ptr<uint8_t, void (*)(uint8_t*)> unpacked(nullptr, zstd::free_buffer);
    // A compressed body is a 4-byte frame length followed by the zstd frames. The unpacked bytes
    // replace the body, and origin stays HEADER_SIZE.
    if (flags & FLAG_COMPRESSED) {
        int64_t frame = 0;
        // A frame length is read only when 4 bytes remain or the length is unknown.
        if (!end || end - body >= 4) {
            frame = static_cast<int32_t>(load32(body));
            // A frame longer than the bytes after its length word is treated as zero, which leads
            // to the invalid error below.
            if (end && frame > end - body - 4) frame = 0;
        }
        uint32_t size = 0;
        if (frame > 0)
            unpacked.reset(zstd::decompress_alloc(body + 4, static_cast<size_t>(frame), &size));
        // A frame length of zero or less, or any decompression failure, makes the whole input
        // invalid.
        if (!unpacked) invalid(argument, data, length);
        body = unpacked.get();
        // The unpacked buffer is owned by unpacked and freed through zstd::free_buffer. From here
        // the end is always known.
        end = body + size;
    }
    // A plain body shorter than PLAIN_MIN_AFTER_HEADER is refused at once.
    if (!compact && end && end - body < PLAIN_MIN_AFTER_HEADER) invalid(argument, data, length);

    // The target's length before decoding becomes the reader's root_base_, and it is also the
    // return value.
    int32_t base = block::abs_length(target);
    // The scratch block holds native specs while they are read.
    cell_t* scratch = stack::push_slot();
    // The scratch block lives in a stack slot, which keeps native specs rooted while they are
    // read.
    cell::begin(scratch);
    block::make_at(scratch, 4);
    node_t scratch_node = scratch->data2;
    // On a fault the error's unwinding resets the stack.
    reader r(body, origin, end, compact, codec_mode, target->data2, scratch_node, base);
    // The symbols flag decides whether a symbol table follows the header.
    r.run((flags & FLAG_SYMBOLS) != 0);
    // On success the scratch slot is popped, and the records decoded start at index base of the
    // target.
    stack::pop(1);
    return base;
}

}  // namespace zuv::zuvbin
