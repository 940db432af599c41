// Case folding and character widths.
#include <gtest/gtest.h>

#include "runtime/case_folding.h"

using namespace zuv;

namespace {

// case_folding::init runs before every test, so the tables the tests read are always built.
class CaseFolding : public ::testing::Test {
protected:
    void SetUp() override { case_folding::init(); }
};

// Rows include one-way mappings: 0x0130 lowers to 0x0069 but stays itself when upper-cased, while
// 0x0069 upper-cases to 0x0049; the title-case 0x01C5 maps up to 0x01C4 and down to 0x01C6.
TEST_F(CaseFolding, NamedRows) {
    struct {
        uint32_t cp;
        bool upper;
        uint32_t expected;
    } cases[] = {
        {0x0061, true, 0x0041},
        {0x0041, false, 0x0061},
        {0x00FF, true, 0x0178},
        {0x0131, true, 0x0049},
        {0x017F, true, 0x0053},
        {0x0130, false, 0x0069},
        {0x0130, true, 0x0130},
        {0x0069, true, 0x0049},
        {0x01C5, true, 0x01C4},
        {0x01C5, false, 0x01C6},
        {0x03C2, true, 0x03A3},
        {0x1E9E, false, 0x00DF},
        {0x2126, false, 0x03C9},
        {0x212A, false, 0x006B},
        {0x10D0, true, 0x1C90},
        {0xFF5A, true, 0xFF3A},
        {0xFF3A, false, 0xFF5A},
        {0x1E922, true, 0x1E900},
        {0x1E943, true, 0x1E921},
        {0x1E900, false, 0x1E922},
        {0x10428, true, 0x10400},
        {0x16E7F, true, 0x16E5F},
        {0x0031, true, 0x0031},
        {0x4E00, false, 0x4E00},
        {0x0000, true, 0x0000},
        {0x10FFFF, true, 0x10FFFF},
        // No one-character upper case: the letter stays as it is.
        {0x00DF, true, 0x00DF},
        {0xFB01, true, 0xFB01},
    };
    for (auto& c : cases)
        EXPECT_EQ(case_folding::change(c.cp, c.upper), c.expected)
            << std::hex << "U+" << c.cp << (c.upper ? " upper" : " lower");
}

// Code points below 256 take the small table; every one must map as the
// BMP tables and the pair lists say, both ways.
TEST_F(CaseFolding, SmallTableAgreesWithTheLargeOnes) {
    for (int upper = 0; upper < 2; upper++) {
        const case_folding::pair_list_t& list =
            upper ? case_folding::bmp_upper : case_folding::bmp_lower;
        for (uint32_t cp = 0; cp < 256; cp++) {
            // The expected value comes from a scan of the whole pair list; a code point with no
            // pair keeps its own value.
            uint32_t want = cp;
            for (int32_t i = 0; i < list.count; i++)
                if (list.pairs[i].from == cp) want = list.pairs[i].to;
            uint32_t large = (upper ? case_folding::upper_table : case_folding::lower_table).to[cp];
            // A table entry of 0 stands for no mapping, so the code point itself is used in its
            // place.
            EXPECT_EQ(large ? large : cp, want) << std::hex << "U+" << cp;
            EXPECT_EQ(case_folding::change(cp, upper != 0), want)
                << std::hex << "U+" << cp << (upper ? " upper" : " lower");
        }
    }
}

TEST_F(CaseFolding, ListsAreSortedAndSupplementaryListsInverse) {
    for (const auto* list : {&case_folding::bmp_upper, &case_folding::bmp_lower,
                             &case_folding::supp_upper, &case_folding::supp_lower})
        for (int32_t i = 1; i < list->count; i++)
            ASSERT_LT(list->pairs[i - 1].from, list->pairs[i].from);
    EXPECT_EQ(case_folding::supp_upper.count, 225);
    EXPECT_EQ(case_folding::bmp_lower.count, 1158);
    // Lowering the target of each supplementary upper pair must give back its source.
    for (int32_t i = 0; i < case_folding::supp_upper.count; i++) {
        auto p = case_folding::supp_upper.pairs[i];
        EXPECT_EQ(case_folding::change(p.to, false), p.from);
    }
}

// The compiler builds the BMP tables from the pair lists: every code point
// maps as its pair says, and one with no pair maps to itself.
TEST_F(CaseFolding, BmpTablesHoldExactlyThePairs) {
    for (bool upper : {true, false}) {
        const auto& list = upper ? case_folding::bmp_upper : case_folding::bmp_lower;
        // next is a cursor into the sorted list that moves only when its pair's code point is
        // reached.
        int32_t next = 0;
        for (uint32_t cp = 0; cp <= 0xFFFF; cp++) {
            uint32_t expected = cp;
            if (next < list.count && list.pairs[next].from == cp) expected = list.pairs[next++].to;
            ASSERT_EQ(case_folding::change(cp, upper), expected)
                << std::hex << "U+" << cp << (upper ? " upper" : " lower");
        }
        // If any pair were skipped because it was out of order or above 0xFFFF, next would stop
        // short of the count.
        EXPECT_EQ(next, list.count);
    }
}

TEST_F(CaseFolding, SwapCase) {
    EXPECT_EQ(case_folding::swap_case('a'), uint32_t{'A'});
    EXPECT_EQ(case_folding::swap_case('A'), uint32_t{'a'});
    EXPECT_EQ(case_folding::swap_case('1'), uint32_t{'1'});
}

// Null and combining marks such as 0x0300 are width 0, while the control 0x0007 and 0x00AD are
// width 1.
TEST_F(CaseFolding, Widths) {
    struct {
        uint32_t cp;
        int width;
    } cases[] = {
        {0x0000, 0},  {0x0007, 1},  {0x0041, 1}, {0x0300, 0}, {0x0600, 0},  {0x00AD, 1},
        {0x200B, 1},  {0x1100, 2},  {0x3000, 2}, {0xFF01, 2}, {0x4E00, 2},  {0x1F600, 2},
        {0x20000, 2}, {0x3FFFD, 2}, {0x009F, 1}, {0x00E9, 1}, {0x1E944, 0}, {0xE0100, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(terminal::char_width(c.cp), c.width) << std::hex << "U+" << c.cp;
    // The CJK variant gives 2 for 0x00A1 and 0x10FFFD, while 0x0041 stays 1.
    EXPECT_EQ(terminal::char_width_cjk(0x00A1), 2);
    EXPECT_EQ(terminal::char_width_cjk(0x0041), 1);
    EXPECT_EQ(terminal::char_width_cjk(0x10FFFD), 2);
}

}  // namespace
