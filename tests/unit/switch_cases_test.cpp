// The tables of switch's cases, kept per cases block.

#include <string>
#include <vector>

#include "datatypes/integer.h"
#include "function_fixture.h"
#include "interpreter/interpreter.h"
#include "natives/switch_cases.h"

namespace zuv::test {
namespace {

using SwitchCases = FunctionTest;

// The switches of one loop meet their tables in turn: one block's table must
// not push out another's, or each of them scans its cases at every turn. The
// worst case for a cache keyed by node: eight blocks whose nodes fall together
// under the golden-ratio hash, at any table size up to 128.
TEST_F(SwitchCases, SwitchesMetInTurnKeepTheirTables) {
    interpreter::general_path_only = false;
    std::vector<cell_t> blocks;
    uint32_t place = 0;
    for (int i = 0; blocks.size() < 8 && i < 100000; i++) {
        std::string text = "[1 [a] " + std::to_string(i + 2) + " [b]]";
        cell_t b = load(text.c_str());
        uint32_t at = static_cast<uint32_t>(b.data2) * 0x9E3779B1u >> 25;
        if (blocks.empty()) place = at;
        if (at == place) blocks.push_back(anchor(b));
    }
    ASSERT_EQ(blocks.size(), 8u);
    cell_t one;
    integer::make_at(&one, 1);
    for (int round = 0; round < 3; round++) {
        for (size_t i = 0; i < blocks.size(); i++) {
            int32_t at = natives::switch_cases::find(&blocks[i], &one);
            // Met once, a block is scanned; from its second use its table answers.
            if (round == 0) EXPECT_EQ(at, natives::switch_cases::SCAN);
            else EXPECT_EQ(at, 1) << "round " << round << ", block " << i;
        }
    }
}

}  // namespace
}  // namespace zuv::test
