// string!'s actions: make and to, comparison, append, insert, change, swap.
#include <vector>

#include "datatypes/actions.h"
#include "datatypes/registry.h"
#include "runtime/case_folding.h"
#include "text_fixture.h"

using namespace zuv;
using zuv::test::TextTest;
using zuv::testing::raised;

namespace {

// A form for char! and a failing form for money!, installed in the action
// table for the tests' lifetime: the first lets blocks of characters be
// formed before the numbers module registers, the second is a value whose
// form writes part of its text and then fails.
int32_t form_char(cell_t* value, cell_t* buffer, bool, int32_t limit) {
    // The character's code point is in data2 (as the ch helper below builds it), so a char! forms
    // as that one character, even into a target of one-byte units.
    string::append_char(buffer, value->data2);
    // The return value is the limit left after forming. One character was written, so one is taken
    // off, just as string::form gives 10 - 3 = 7 for a three-character value.
    return limit - 1;
}
int32_t form_failing(cell_t*, cell_t* buffer, bool, int32_t) {
    // Text is written into the target before the failure, so a caller has something in its buffer
    // to undo.
    string::concatenate_literal(buffer, "half-formed");
    // The raise comes after the partial write. The failing-form test below checks that insert and
    // change leave their target as it was.
    fire(err::invalid_arg);
}

// Each test gets folding tables, the two substitute forms and a result slot on the stack. All of
// these are undone in TearDown, except the stack push, which is left to TextTest.
class StringActions : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // The folding tables must be ready before any case-insensitive comparison below, such as
        // the one that folds accented capitals beyond ASCII.
        case_folding::init();
        // Both entries are saved before they are overwritten, so that TearDown can put back
        // whatever forms were installed.
        saved_char = entry(TYPE_char_);
        saved_money = entry(TYPE_money);
        entry(TYPE_char_) = own<ACT_form>(form_char);
        entry(TYPE_money) = own<ACT_form>(form_failing);
        stack::push(&none);  // the result slot
    }
    // The entries are restored before TextTest::TearDown, reversing the order of SetUp. Without
    // this, later tests would form char! and money! with the test forms.
    void TearDown() override {
        entry(TYPE_char_) = saved_char;
        entry(TYPE_money) = saved_money;
        TextTest::TearDown();
    }
    // Each type owns a row of 256 entries, since the type is shifted by 8. Action numbers start at
    // 1, so form sits at column ACT_form - 1. The reference that is returned lets callers both
    // read and replace the entry.
    static action_entry_t& entry(int type) { return type_action_table[(type << 8) + ACT_form - 1]; }

    // Only the header and the code point in data2 are set. The head index (data1) stays 0.
    static cell_t ch(uint32_t c) { return cell_t{TYPE_char_, 0, c, 0}; }
    // The node is sized for all the items up front, and each item is copied into a newly taken
    // tail slot, in order.
    static cell_t block(std::vector<cell_t> items) {
        node_t node = alloc::alloc_cells(static_cast<int64_t>(items.size()));
        series_buffer_t* s = alloc::buffer(node);
        for (cell_t& c : items) *alloc::alloc_tail(s) = c;
        return cell_t{TYPE_block, 0, node, 0};
    }
    // The bytes are copied only when there are any, because an empty vector's data() may be null,
    // and memcpy must not be given a null pointer.
    static cell_t binary(std::vector<uint8_t> bytes) {
        node_t node = alloc::alloc_bytes(static_cast<int64_t>(bytes.size()));
        series_buffer_t* s = alloc::buffer(node);
        if (!bytes.empty()) std::memcpy(s->data(), bytes.data(), bytes.size());
        // Setting the tail one byte past the head per byte copied makes the series exactly as long
        // as the input.
        s->tail = s->head + static_cast<int32_t>(bytes.size());
        return cell_t{TYPE_binary, 0, node, 0};
    }
    // The whole text of a series and its head index.
    static std::string whole(cell_t v) {
        // The head index is reset to 0 so that the text starts at the first unit, whatever
        // position the series was left at.
        v.data1 = 0;
        return narrow(&v);
    }

    cell_t none{TYPE_none, 0, 0, 0};
    action_entry_t saved_char = nullptr, saved_money = nullptr;
};

// For EQUAL and STRICT_EQUAL, 0 means equal and 1 means not. The ordering codes give a sign: "ab"
// against "abc" is -1 for LESSER and 1 for EQUAL. SORT_CASE orders by raw code, so "a" (97) is
// above "B" (66) and gives 1, while "B" against "a" gives -1.
TEST_F(StringActions, CompareWithAndWithoutCase) {
    struct {
        const char* a;
        const char* b;
        int32_t op;
        int32_t expect;
    } cases[] = {
        {"abc", "ABC", actions::cmp::EQUAL, 0},
        {"abc", "ABC", actions::cmp::STRICT_EQUAL, 1},
        {"abc", "abc", actions::cmp::STRICT_EQUAL, 0},
        {"ab", "abc", actions::cmp::LESSER, -1},
        {"abc", "ab", actions::cmp::GREATER, 1},
        {"ab", "abc", actions::cmp::EQUAL, 1},
        {"", "", actions::cmp::EQUAL, 0},
        {"b", "A", actions::cmp::LESSER, 1},
        {"b", "A", actions::cmp::SORT_CASE, 1},
        {"a", "B", actions::cmp::SORT_CASE, 1},
        {"B", "a", actions::cmp::SORT_CASE, -1},
    };
    for (auto& c : cases) {
        cell_t a = text(c.a), b = text(c.b);
        EXPECT_EQ(string::compare(&a, &b, c.op), c.expect)
            << c.a << " vs " << c.b << " code " << c.op;
    }
    // The first text is stored in units of 2 and the second in units of 1. Folding must match the
    // characters themselves, not their stored units.
    cell_t wide = text(U"\u00C9t\u00E9", 2), narrow_ = text(U"\u00E9T\u00C9");
    EXPECT_EQ(string::compare(&wide, &narrow_, actions::cmp::EQUAL), 0)
        << "folding beyond ASCII, mixed units";
    cell_t s = text("a");
    cell_t url = s;
    url.header = TYPE_url;
    // A url! with the same text is equal under EQUAL. An ordering code between two different
    // string types gives -2 rather than a sign.
    EXPECT_EQ(string::compare(&s, &url, actions::cmp::EQUAL), 0);
    EXPECT_EQ(string::compare(&s, &url, actions::cmp::LESSER), -2);
    // Match mode looks only at the other's length.
    cell_t abc = text("abcdef"), ab = text("AB");
    // With the last argument true, only as many characters as the second text has are compared.
    // "abcdef" against "AB" reads two and matches. Reversed, "AB" runs out before "abcdef" and
    // gives 1.
    EXPECT_EQ(string::compare_strings(&abc, &ab, actions::cmp::EQUAL, true), 0);
    EXPECT_EQ(string::compare_strings(&ab, &abc, actions::cmp::EQUAL, true), 1);
}

// The operators' short way for two texts of one-byte units gives what the
// general comparison gives: every code, with case and Latin-1 letters that
// fold (and one whose upper case is not one byte), prefixes, empty texts,
// heads past the start and past the tail, and other string types.
TEST_F(StringActions, OneByteCompareAgreesWithGeneral) {
    // The list includes an embedded NUL, prefixes of one another, and the bracket characters that
    // lie between the upper and lower case letters by code.
    const std::u32string texts[] = {U"",
                                    U"a",
                                    U"A",
                                    U"ab",
                                    U"abc",
                                    U"ABC",
                                    U"abd",
                                    U"b",
                                    U"\u00E9t\u00E9",
                                    U"\u00C9T\u00C9",
                                    U"\u00FF",
                                    U"stra\u00DFe",
                                    U"STRASSE",
                                    U"\u00B5",
                                    U"a\u0000b",
                                    U"a\u0000c",
                                    U"[",
                                    U"{"};
    const uint8_t types[] = {TYPE_string, TYPE_file, TYPE_tag};
    for (uint8_t type : types) {
        for (const auto& x : texts) {
            for (const auto& y : texts) {
                // A head of 4 is past the tail of most of these texts. This exercises how both
                // paths handle a head beyond the tail.
                for (uint32_t hx : {0u, 1u, 4u}) {
                    for (uint32_t hy : {0u, 1u}) {
                        cell_t a = text(x), b = text(y);
                        a.header = b.header = type;
                        a.data1 = hx;
                        b.data1 = hy;
                        // Every code from EQUAL through FIND is run, so the short path cannot
                        // drift from the general one in any mode.
                        for (int32_t op = actions::cmp::EQUAL; op <= actions::cmp::FIND; op++) {
                            // The general path gets its own copies, so that any head adjustment
                            // made by the first call cannot change what the second call sees.
                            cell_t ga = a, gb = b;
                            EXPECT_EQ(string::compare(&a, &b, op),
                                      string::compare_strings(&ga, &gb, op, false))
                                << "type " << int{type} << " heads " << hx << " " << hy << " code "
                                << op << " sizes " << x.size() << " " << y.size();
                        }
                    }
                }
            }
        }
    }
    // Case-insensitive equality, strict equality and ordering, spelled out.
    cell_t lower = text(U"\u00E9t\u00E9"), upper = text(U"\u00C9T\u00C9");
    // Folding makes the accented lower and upper texts equal under EQUAL, while STRICT_EQUAL still
    // tells them apart.
    EXPECT_EQ(string::compare(&lower, &upper, actions::cmp::EQUAL), 0);
    EXPECT_EQ(string::compare(&lower, &upper, actions::cmp::STRICT_EQUAL), 1);
    cell_t bracket = text("["), a_ = text("a");
    // "[" sorts after "A" and before "a" by code; folded, "a" is "A".
    EXPECT_EQ(string::compare(&bracket, &a_, actions::cmp::LESSER), 1);
}

// An empty pattern matches without reading a character, even at the tail.
TEST_F(StringActions, EmptyPatternReadsNothing) {
    cell_t s = text("ab");
    // The head is at the tail of "ab", so nothing is left to read.
    s.data1 = 2;
    cell_t empty = text("");
    // EQUAL with an empty pattern succeeds at the tail, but FIND does not. Neither an empty tag
    // nor a character search finds anything there either.
    EXPECT_TRUE(string::match_q(&s, &empty, actions::cmp::EQUAL));
    EXPECT_FALSE(string::match_q(&s, &empty, actions::cmp::FIND));
    cell_t tag = empty;
    tag.header = TYPE_tag;
    EXPECT_FALSE(string::match_tag_q(&s, &tag));
    EXPECT_FALSE(string::find_char_skip_q(&s, 'a', 1, false));
}

TEST_F(StringActions, ToAndMake) {
    // A string, a char! and a string are joined in order into "abc"; the char goes through
    // form_char.
    cell_t spec = block({text("a"), ch('b'), text("c")});
    // The prototype is a datatype cell whose data1 names string!.
    cell_t proto = cell_t{TYPE_datatype, TYPE_string, 0, 0};
    cell_t* r = string::to(&proto, &spec, TYPE_string);
    EXPECT_EQ(narrow(r), "abc");

    cell_t file_spec = text("x.txt");
    r = string::to(&proto, &file_spec, TYPE_file);
    EXPECT_EQ(type_of(r), TYPE_file);
    // A different node in data2 shows that to makes a new series rather than sharing the source.
    EXPECT_NE(r->data2, file_spec.data2) << "a copy";

    // none! is not accepted as a source.
    EXPECT_EQ(raised([&] { string::to(&proto, &none, TYPE_string); }), err::bad_to_arg);

    // The binary is decoded as UTF-8: 0xC3 0xA9 becomes é.
    cell_t bin = binary({'h', 0xC3, 0xA9});
    r = string::to(&proto, &bin, TYPE_string);
    EXPECT_EQ(chars(r), U"h\u00E9");
    // The sequence stops one byte short. The next case is an overlong two-byte form. Both raise
    // invalid_utf8 instead of giving a string.
    cell_t bad = binary({'h', 0xC3});
    EXPECT_EQ(raised([&] { string::to(&proto, &bad, TYPE_string); }), err::invalid_utf8);
    cell_t overlong = binary({'h', 0xC0, 0x80});
    EXPECT_EQ(raised([&] { string::to(&proto, &overlong, TYPE_string); }), err::invalid_utf8);

    // An integer spec reserves room: the result is empty, but its buffer holds at least 100 units.
    cell_t capacity{TYPE_integer, 0, 100, 0};
    r = string::make(&proto, &capacity, TYPE_string);
    EXPECT_EQ(string::rs_length_q(r), 0);
    EXPECT_GE(string::buffer_of(r)->size, 100);
    // The cast stores -1 in data2; make reads it as a negative size and raises out_of_range.
    cell_t negative{TYPE_integer, 0, static_cast<uint32_t>(-1), 0};
    EXPECT_EQ(raised([&] { string::make(&proto, &negative, TYPE_string); }), err::out_of_range);
}

TEST_F(StringActions, Append) {
    cell_t s = text("x");
    cell_t e = ch(233);
    // The last argument true appends, and the whole value is taken (part -1, dup 1). Appending 233
    // to a one-byte text widens it to units of 2.
    string::insert(&s, &e, -1, false, 1, true);
    EXPECT_EQ(unit_of(&s), 2u) << "233 appended widens";

    struct {
        const char* what;
        cell_t value;
        // part -1 takes the whole value. Otherwise it limits the values taken from a block, or the
        // characters taken when only is set or the value is a string.
        int32_t part;
        bool only;
        int32_t dup;
        const char* expect;
    } cases[] = {
        {"dup", text("ab"), -1, false, 3, "xababab"},
        {"part of a string", text("abc"), 2, false, 1, "xab"},
        {"part 0 adds nothing", text("abc"), 0, false, 1, "x"},
        {"block, part counts values", block({text("aaa"), text("bbb")}), 1, false, 1, "xaaa"},
        {"block, /only part counts characters", block({text("aaa"), text("bbb")}), 4, true, 1,
         "xaaab"},
        {"block, whole", block({text("aaa"), ch('-'), text("bbb")}), -1, false, 1, "xaaa-bbb"},
        {"tag keeps its brackets",
         [] {
             cell_t t = text("b");
             t.header = TYPE_tag;
             return t;
         }(),
         -1, false, 1, "x<b>"},
        {"char dup", ch('z'), -1, false, 2, "xzz"},
    };
    for (auto& c : cases) {
        cell_t t = text("x");
        // The head is placed at the tail before appending, yet the append returns the series at
        // its head, as the check below shows.
        t.data1 = 1;
        cell_t* r = string::insert(&t, &c.value, c.part, c.only, c.dup, true);
        EXPECT_EQ(whole(*r), c.expect) << c.what;
        // When nothing is appended the returned head is not checked.
        if (std::string(c.expect) != "x") {
            EXPECT_EQ(r->data1, 0u) << c.what << ": returned at its head";
        }
    }
}

TEST_F(StringActions, InsertAndChange) {
    cell_t s = text("abc");
    // The head is at the tail, 3. Inserting "de" returns the position just past it, 3 + 2 = 5.
    s.data1 = 3;
    cell_t v = text("de");
    cell_t* r = string::insert(&s, &v, -1, false, 1, false);
    EXPECT_EQ(whole(*r), "abcde");
    EXPECT_EQ(r->data1, 5u) << "insert at the tail returns the new tail";

    cell_t t = text("abc");
    t.data1 = 1;
    cell_t xy = text("XY");
    // "XY" twice at index 1 gives "aXYXYbc". The returned position is 1 + 2 * 2 = 5.
    r = string::insert(&t, &xy, -1, false, 2, false);
    EXPECT_EQ(whole(*r), "aXYXYbc");
    EXPECT_EQ(r->data1, 5u);

    // The text is stored in one-byte units. Inserting the euro at index 1 widens it to 2, and the
    // result stands past the new character, leaving "b".
    cell_t u = text(U"ab", 1);
    u.data1 = 1;
    cell_t euro = ch(0x20AC);
    r = string::insert(&u, &euro, -1, false, 1, false);
    EXPECT_EQ(chars(r), U"b");
    EXPECT_EQ(unit_of(r), 2u);

    cell_t w = text("abcdef");
    // From head 0, change replaces as many characters as "XY" has. "ab" becomes "XY", and the
    // result stands after it, at "cdef".
    r = string::change(&w, &xy, -1, false, 1);
    EXPECT_EQ(whole(*r), "XYcdef");
    EXPECT_EQ(narrow(r), "cdef");

    cell_t p = text("abcdef");
    // A part of 4 replaces "abcd" with "XY" and leaves "ef".
    r = string::change(&p, &xy, 4, false, 1);
    EXPECT_EQ(whole(*r), "XYef") << "a part replaces that many";
    cell_t q = text("ab");
    cell_t longer = text("WXYZ");
    // A replacement longer than what remains runs past the old tail.
    r = string::change(&q, &longer, -1, false, 1);
    EXPECT_EQ(whole(*r), "WXYZ");
    cell_t at_tail = text("ab");
    at_tail.data1 = 2;
    // Change at the tail replaces nothing and adds the value on.
    r = string::change(&at_tail, &xy, -1, false, 1);
    EXPECT_EQ(whole(*r), "abXY");
}

// A value whose form fails half-way leaves no trace in the target.
TEST_F(StringActions, FailedFormingLeavesTheTargetAsItWas) {
    cell_t money{TYPE_money, 0, 0, 0};
    // "ok" forms first, then the money! value writes "half-formed" and fails. Both of these writes
    // must be undone.
    cell_t mixed = block({text("ok"), money});
    // Mode 0 is append, mode 1 is insert at index 1, and mode 2 is change at index 1.
    for (int mode = 0; mode < 3; mode++) {
        cell_t t = text("abc");
        t.data1 = 1;
        err id = raised([&] {
            if (mode == 0) string::insert(&t, &mixed, -1, false, 1, true);
            if (mode == 1) string::insert(&t, &mixed, -1, false, 1, false);
            if (mode == 2) string::change(&t, &mixed, -1, false, 1);
        });
        EXPECT_EQ(id, err::invalid_arg);
        EXPECT_EQ(whole(t), "abc") << "mode " << mode;
    }
}

TEST_F(StringActions, Swap) {
    cell_t a = text("abc"), b = text(U"\u20ACz", 2);
    // Only the characters at the two heads are exchanged. The euro moves into a one-byte text,
    // which is widened to hold it.
    string::swap(&a, &b);
    EXPECT_EQ(chars(&a), U"\u20ACbc");
    EXPECT_EQ(chars(&b), U"az");

    cell_t bin = binary({1, 2});
    cell_t wide = text(U"\u0100", 2);
    // U+0100 cannot be stored in a byte, so the swap raises before either side changes. Both the
    // binary and the wide text keep their content and units.
    EXPECT_EQ(raised([&] { string::swap(&wide, &bin); }), err::out_of_range);
    EXPECT_EQ(alloc::buffer(bin.data2)->unit(), 1u) << "the binary is not widened";
    EXPECT_EQ(alloc::buffer(bin.data2)->data()[0], 1);
    EXPECT_EQ(chars(&wide), U"\u0100");

    cell_t latin = text("q");
    // A one-byte character and a binary byte are exchanged in place: the binary gets 'q' and the
    // text gets code 1.
    string::swap(&latin, &bin);
    EXPECT_EQ(alloc::buffer(bin.data2)->data()[0], 'q');
    EXPECT_EQ(chars(&latin), U"\u0001");

    cell_t number{TYPE_integer, 0, 1, 0};
    // An integer has no character to exchange, so the swap raises invalid_arg.
    EXPECT_EQ(raised([&] { string::swap(&a, &number); }), err::invalid_arg);
    cell_t empty = text("");
    string::swap(&a, &empty);
    EXPECT_EQ(chars(&a), U"\u20ACbc") << "nothing changes when one is at its tail";
}

}  // namespace
