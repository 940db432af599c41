// String storage: widening, the raw character operations, joining texts of
// different units, hexadecimal text, and form and mold.
#include <vector>

#include "datatypes/string.h"
#include "text_fixture.h"

using namespace zuv;
using zuv::test::TextTest;

namespace {

class StringStorage : public TextTest {};

TEST_F(StringStorage, AppendWidensOnlyWhenAWiderCharacterArrives) {
    struct {
        const char* what;
        int32_t unit;
        uint32_t c;
        uint32_t expect_unit;
    } cases[] = {
        {"ASCII stays in bytes", 1, 'a', 1},
        {"233 appended widens bytes to 2", 1, 233, 2},
        {"65535 appended widens bytes to 2", 1, 0xFFFF, 2},
        {"65536 appended widens bytes straight to 4", 1, 0x10000, 4},
        {"2-byte units take 233", 2, 233, 2},
        {"2-byte units widen to 4 for 65536", 2, 0x10000, 4},
        {"4-byte units take anything", 4, 0x10FFFF, 4},
    };
    for (auto& c : cases) {
        // The same two characters are stored in units of 1, 2 or 4, depending on the case.
        cell_t s = text(U"xy", c.unit);
        // Appending widens only as far as the new character needs. 233 moves a one-byte text to 2,
        // and 65536 goes straight to 4.
        string::append_char(&s, c.c);
        EXPECT_EQ(unit_of(&s), c.expect_unit) << c.what;
        EXPECT_EQ(chars(&s), (std::u32string{U'x', U'y', static_cast<char32_t>(c.c)})) << c.what;
    }
}

TEST_F(StringStorage, PositionalStoresKeepLatin1InBytes) {
    cell_t s = text("abc");
    // Unlike append_char, which widens for 233, a store at a position keeps 233 in one byte.
    string::set_char(string::buffer_of(&s), string::rs_head(&s), 233);
    EXPECT_EQ(unit_of(&s), 1u) << "storing 233 at a position keeps unit 1";
    // The euro needs 2 units. The é stored earlier must survive the widening, as the next check
    // shows.
    string::set_char(string::buffer_of(&s), string::rs_head(&s) + 1, 0x20AC);
    EXPECT_EQ(unit_of(&s), 2u);
    EXPECT_EQ(chars(&s), U"\u00E9\u20ACc");

    cell_t t = text("ac");
    // poke_char inserts at the index, so "ac" becomes "abc". Poking at index 3, the tail, then
    // adds the emoji and widens the text to 4.
    string::poke_char(string::buffer_of(&t), 1, 'b');
    string::poke_char(string::buffer_of(&t), 3, 0x1F600);
    EXPECT_EQ(chars(&t), U"abc\U0001F600");
    string::overwrite_char(string::buffer_of(&t), 4, 'z');
    EXPECT_EQ(chars(&t), U"abc\U0001F600z") << "a store at the tail moves the tail";
    string::overwrite_char(string::buffer_of(&t), 0, 'A');
    EXPECT_EQ(chars(&t), U"Abc\U0001F600z");
    // Two characters are removed from index 1, "bc", leaving "A", the emoji and "z".
    string::remove_part(&t, 1, 2);
    EXPECT_EQ(chars(&t), U"A\U0001F600z");
    string::remove_part(&t, 9, 1);
    EXPECT_EQ(chars(&t), U"A\U0001F600z") << "an index past the tail removes nothing";
}

TEST_F(StringStorage, ConcatenateWidensTargetOrSource) {
    cell_t target = text("ab");
    cell_t wide = text(U"\u20AC", 2);
    // The arguments are target, source, part, offset, keep-unit flag and mode. A target in units
    // of 1 must widen to 2 to take the euro.
    string::concatenate(&target, &wide, -1, 0, false, string::MODE_APPEND);
    EXPECT_EQ(unit_of(&target), 2u) << "a 2-unit source widens a 1-unit target";
    EXPECT_EQ(chars(&target), U"ab\u20AC");

    cell_t source = text("cd");
    // With keep-unit set, the source keeps its units of 1 while it is copied into the wider
    // target.
    string::concatenate(&target, &source, -1, 0, true, string::MODE_APPEND);
    EXPECT_EQ(unit_of(&source), 1u) << "keep-unit leaves the source alone";
    string::concatenate(&target, &source, -1, 0, false, string::MODE_APPEND);
    EXPECT_EQ(unit_of(&source), 2u) << "without keep-unit the source is widened";
    EXPECT_EQ(narrow(&source), "cd");
    EXPECT_EQ(chars(&target), U"ab\u20ACcdcd");
}

// A part of 2 takes "XY" from "XYZ". INSERT at offset 1 pushes "bc" right. OVERWRITE at offset 1
// replaces "bc". A longer overwrite at offset 2 runs past the old tail, giving "abXYZW".
TEST_F(StringStorage, ConcatenateModes) {
    struct {
        const char* target;
        const char* source;
        int32_t part, offset, mode;
        const char* expect;
    } cases[] = {
        {"abc", "XY", -1, 0, string::MODE_APPEND, "abcXY"},
        {"abc", "XYZ", 2, 0, string::MODE_APPEND, "abcXY"},
        {"abc", "XY", -1, 1, string::MODE_INSERT, "aXYbc"},
        {"abc", "XY", -1, 1, string::MODE_OVERWRITE, "aXY"},
        {"abc", "XYZW", -1, 2, string::MODE_OVERWRITE, "abXYZW"},
        {"abc", "", -1, 0, string::MODE_APPEND, "abc"},
    };
    for (auto& c : cases) {
        cell_t t = text(c.target);
        cell_t s = text(c.source);
        string::concatenate(&t, &s, c.part, c.offset, false, c.mode);
        EXPECT_EQ(narrow(&t), c.expect) << c.target << " + " << c.source << " mode " << c.mode;
    }
    // A string joined onto itself, at the tail and in the middle.
    cell_t self = text("ab");
    // Source and target are one series, so the copy must take the two original characters even
    // while the buffer grows. The result is "abab", not an endless repeat.
    string::concatenate(&self, &self, -1, 0, false, string::MODE_APPEND);
    EXPECT_EQ(narrow(&self), "abab");
    cell_t middle = text("ab");
    // Inserted at offset 1 into itself, "ab" goes between "a" and "b", giving "aabb".
    string::concatenate(&middle, &middle, -1, 1, false, string::MODE_INSERT);
    EXPECT_EQ(narrow(&middle), "aabb");
}

TEST_F(StringStorage, GrowingKeepsEveryCharacter) {
    cell_t s;
    // Starting with capacity 0 forces repeated growth over 5000 appends.
    string::make_at(&s, 0);
    std::u32string expect;
    for (uint32_t i = 0; i < 5000; i++) {
        // At i = 3000 a character above 0xFFFF arrives, so the 3000 one-byte characters already
        // stored must be carried over into units of 4.
        uint32_t c = i == 3000 ? 0x10400 : 'a' + i % 26;
        string::append_char(&s, c);
        expect.push_back(static_cast<char32_t>(c));
    }
    EXPECT_EQ(unit_of(&s), 4u);
    EXPECT_TRUE(chars(&s) == expect);
}

TEST_F(StringStorage, LiteralsAndBytes) {
    cell_t s;
    string::make_at(&s, 0);
    string::concatenate_literal(&s, "abc");
    // Only 2 bytes are taken, each as one character, so 0xE9 becomes é, "x" follows, and "yz" is
    // left out.
    string::append_bytes(&s, "\xE9xyz", 2);
    EXPECT_EQ(chars(&s), U"abc\u00E9x");
    // These three bytes are decoded as UTF-8 into one euro character.
    string::append_utf8(&s, "\xE2\x82\xAC", 3);
    EXPECT_EQ(chars(&s), U"abc\u00E9x\u20AC");
}

TEST_F(StringStorage, HeadBeyondTheTailIsPulledBack) {
    cell_t s = text("abc");
    // Head 7 is past the tail at 3, so the length is 0.
    s.data1 = 7;
    EXPECT_EQ(string::rs_length_q(&s), 0);
    // rs_head pulls data1 back to the tail.
    string::rs_head(&s);
    EXPECT_EQ(s.data1, 3u);
    EXPECT_TRUE(string::rs_tail_q(&s));
    // A step back of one moves the head to 2.
    EXPECT_FALSE(string::rs_skip(&s, -1));
    EXPECT_EQ(s.data1, 2u);
    // The search starts at the head: "c" is found at offset 0, while "a", which lies before the
    // head, is not found.
    EXPECT_EQ(string::rs_find_char(&s, 'c'), 0);
    EXPECT_EQ(string::rs_find_char(&s, 'a'), -1);
}

TEST_F(StringStorage, StartsWith) {
    cell_t s = text("https://x");
    EXPECT_TRUE(string::starts_with_q(&s, "http"));
    EXPECT_TRUE(string::starts_with_q(&s, "https://x"));
    // A prefix longer than the text never matches.
    EXPECT_FALSE(string::starts_with_q(&s, "https://xy"));
    EXPECT_FALSE(string::starts_with_q(&s, "ftp"));
    // U+0168 has 0x68, the code of "h", as its low byte. The check shows that the character is not
    // cut down to a byte.
    cell_t wide = text(U"\u0168ttp", 2);
    EXPECT_FALSE(string::starts_with_q(&wide, "http")) << "a character above 255 never matches";
}

// Trimmed non-negative values keep whole bytes: 30 gives "1E", 0 gives "00" and 0x20AC gives
// "20AC". Untrimmed values always have eight digits, and negatives show their two's complement, so
// -2 gives "FFFFFFFE".
TEST_F(StringStorage, HexText) {
    struct {
        int32_t value;
        bool trim;
        const char* expect;
    } cases[] = {{255, true, "FF"},       {255, false, "000000FF"},
                 {-2, false, "FFFFFFFE"}, {0, true, "00"},
                 {-1, true, ""},          {0, false, "00000000"},
                 {30, true, "1E"},        {0x20AC, true, "20AC"},
                 {-16, true, "0"},        {INT32_MIN, false, "80000000"}};
    for (auto& c : cases)
        EXPECT_STREQ(string::to_hex(c.value, c.trim).c_str(), c.expect) << c.value;
    EXPECT_STREQ(string::byte_to_hex(10).c_str(), "0A");
    EXPECT_STREQ(string::byte_to_hex(255).c_str(), "FF");
}

TEST_F(StringStorage, SwapRangesExchangesAroundAGap) {
    char text_[] = "AAAgBBBBB";
    // A block of 3 bytes and a block of 5 bytes, separated by a one-byte gap, exchange places
    // while the gap byte stays between them.
    string::swap_ranges(reinterpret_cast<uint8_t*>(text_), 3, reinterpret_cast<uint8_t*>(text_ + 4),
                        5, 1);
    EXPECT_STREQ(text_, "BBBBBgAAA");
}

TEST_F(StringStorage, LoadAtMakesAString) {
    const uint8_t in[] = {'h', 0xC3, 0xA9};
    // The UTF-8 bytes 0xC3 0xA9 decode to é.
    cell_t* c = string::load(in, 3, string::ENCODING_UTF8);
    EXPECT_EQ(type_of(c), TYPE_string);
    EXPECT_EQ(chars(c), U"h\u00E9");
    // Read as UTF-16LE, 'h' and 0 give "h", and 0xAC then 0x20 give 0x20AC.
    const uint8_t in16[] = {'h', 0, 0xAC, 0x20};
    cell_t* d = string::load(in16, 4, string::ENCODING_UTF16LE);
    EXPECT_EQ(chars(d), U"h\u20AC");
}

// --- form and mold ---------------------------------------------------------

class StringMold : public TextTest {
protected:
    // The molded text and the remaining limit.
    std::u32string molded(const std::u32string& in, bool all = false, int32_t limit = -1,
                          int32_t* left = nullptr) {
        // Any euro forces units of 2. Everything else, é included, fits in units of 1.
        cell_t v = text(in, in.find_first_of(U"\u20AC") != std::u32string::npos ? 2 : 1);
        cell_t out;
        string::make_at(&out, 0);
        // part is set only when a non-negative limit is given. mold returns the limit left after
        // writing.
        int32_t r = string::mold(&v, &out, {.all = all, .part = limit >= 0, .limit = limit});
        if (left) *left = r;
        return chars(&out);
    }
};

// Map keys compare their bytes in words, the tail read overlapping: a
// difference at any place of any length up to three words is seen, and one
// past the length is not.
TEST(SameBytes, EveryPlaceOfEveryLength) {
    // Lengths 0 to 24 cover every tail size of up to three 8-byte words.
    for (int32_t n = 0; n <= 24; n++) {
        // Both buffers are 32 bytes long, so b[n] exists even at n = 24.
        std::vector<uint8_t> a(32, 'k'), b(32, 'k');
        b[static_cast<size_t>(n)] = 'x';  // past the length: not compared
        EXPECT_TRUE(string::same_bytes_q(a.data(), b.data(), n)) << n;
        // Each byte inside the length is changed in turn, and each change must be seen.
        for (int32_t k = 0; k < n; k++) {
            std::vector<uint8_t> c = a;
            c[static_cast<size_t>(k)] = 'K';
            EXPECT_FALSE(string::same_bytes_q(a.data(), c.data(), n)) << n << " at " << k;
        }
    }
}

TEST_F(StringMold, ChoosesQuotesOrBraces) {
    // At 49 characters the text is still quoted; at 50 it takes braces.
    std::u32string n49(49, U'x'), n50(50, U'x');
    struct {
        const char* what;
        std::u32string in;
        std::u32string expect;
    } cases[] = {
        {"plain", U"abc", U"\"abc\""},
        {"empty", U"", U"\"\""},
        {"49 characters", n49, U"\"" + n49 + U"\""},
        {"50 characters", n50, U"{" + n50 + U"}"},
        {"a quote takes braces, unescaped", U"a\"b", U"{a\"b}"},
        {"two line feeds", U"a\nb\nc", U"\"a^/b^/c\""},
        {"three line feeds", U"a\nb\nc\nd", U"{a^/b^/c^/d}"},
        {"tab and caret", U"\t^", U"\"^-^^\""},
        {"caret inside braces", U"\"^", U"{\"^^}"},
        {"balanced braces", U"\"{a}", U"{\"{a}}"},
        {"unmatched open brace", U"\"{a", U"{\"^{a}"},
        {"after one unmatched, every open brace", U"\"{ {}", U"{\"^{ ^{^}}"},
        {"unmatched close brace in braces", U"\"}a", U"{\"^}a}"},
        {"unmatched close brace in quotes", U"}a", U"\"}a\""},
        {"an open outer brace escapes the closed inner ones", U"\"{{a}", U"{\"^{^{a^}}"},
        {"closed braces before the open one stay", U"\"{a}}{b", U"{\"{a}^}^{b}"},
    };
    for (auto& c : cases) EXPECT_TRUE(molded(c.in) == c.expect) << c.what;
}

TEST_F(StringMold, DeeplyNestedBraces) {
    // Deep enough that asking brace by brace whether each one closes would
    // take minutes.
    std::u32string in = U"\"" + std::u32string(200000, U'{') + std::u32string(200000, U'}');
    EXPECT_TRUE(molded(in) == U"{" + in + U"}");
    // One brace left open at the end: only it is escaped.
    EXPECT_TRUE(molded(in + U"{") == U"{" + in + U"^{}");
    // One left open at the start: every brace after it is escaped too.
    std::u32string escaped = U"\"^{";
    for (int i = 0; i < 200000; i++) escaped += U"^{";
    for (int i = 0; i < 200000; i++) escaped += U"^}";
    // Dropping one closing brace leaves the first opening brace unmatched, so all the braces that
    // follow it are escaped.
    EXPECT_TRUE(molded(U"\"{" + in.substr(1)) == U"{" + escaped + U"}");
}

// Control codes take a caret form: 0 gives "^@", 7 gives "^G" and 27 gives "^[". Codes 30, 133 and
// 159 take hexadecimal in parentheses. With all set, é and the euro are escaped as hexadecimal
// too.
TEST_F(StringMold, EscapesCharacters) {
    struct {
        char32_t c;
        bool all;
        std::u32string expect;  // between the quotes
    } cases[] = {
        {0, false, U"^@"},          {7, false, U"^G"},      {27, false, U"^["},
        {127, false, U"^~"},        {30, false, U"^(1E)"},  {31, false, U"^_"},
        {28, false, U"^\\"},        {133, false, U"^(85)"}, {159, false, U"^(9F)"},
        {233, false, U"\u00E9"},    {233, true, U"^(E9)"},  {0x20AC, false, U"\u20AC"},
        {0x20AC, true, U"^(20AC)"}, {'a', true, U"a"},      {10, false, U"^/"},
        {9, false, U"^-"},
    };
    for (auto& c : cases) {
        std::u32string in(1, c.c);
        EXPECT_TRUE(molded(in, c.all) == U"\"" + c.expect + U"\"")
            << "code point " << static_cast<uint32_t>(c.c);
    }
}

TEST_F(StringMold, PartLimit) {
    int32_t left = 0;
    // The limit of 2 keeps "ab". Taking those two characters and the two quotes off 2 leaves -2.
    EXPECT_TRUE(molded(U"abcdef", false, 2, &left) == U"\"ab\"");
    EXPECT_EQ(left, -2) << "the caller cuts the output back to the limit";
    molded(U"abc", false, -1, &left);
    // With no limit the count starts from -1, and 3 characters and 2 quotes are taken off.
    EXPECT_EQ(left, -1 - 3 - 2);
}

TEST_F(StringMold, FormAppendsWithoutWideningTheValue) {
    cell_t v = text(U"\u00E9t\u00E9");
    // The target already holds units of 2. The value is copied in without being widened itself, as
    // the unit check shows.
    cell_t out = text(U"\u20AC", 2);
    int32_t r = string::form(&v, &out, false, 10);
    EXPECT_EQ(chars(&out), U"\u20AC\u00E9t\u00E9");
    // Ten minus the three characters formed leaves 7.
    EXPECT_EQ(r, 7);
    EXPECT_EQ(unit_of(&v), 1u);
    cell_t part;
    string::make_at(&part, 0);
    // With a limit of 2, only "ét" is kept, yet the return is 2 - 3 = -1.
    EXPECT_EQ(string::form(&v, &part, true, 2), -1);
    EXPECT_EQ(chars(&part), U"\u00E9t");
}

}  // namespace
