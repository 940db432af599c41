// Lazy method bodies: the templates that the copies of a prototype's methods
// share until one is run or read.

#include <string>
#include <vector>

#include "datatypes/method_body.h"
#include "datatypes/object.h"
#include "function_fixture.h"
#include "interpreter/interpreter.h"

namespace zuv::test {
namespace {

using MethodBodies = FunctionTest;

// Every object made from a prototype copies each of its methods in turn: a
// copy of one method must not push out the template of another, or every
// object made holds fresh templates of its own. The bodies are loaded one
// after another, as a prototype's are, so their nodes lie close together.
TEST_F(MethodBodies, EachObjectMadeSharesEveryMethodsTemplate) {
    interpreter::general_path_only = false;
    cell_t spec = anchor(load("[a: 1]"));
    stack::clear_args();
    node_t octx = anchor(*object::construct(&spec, nullptr, false)).data1;
    for (int methods : {5, 12, 24, 48}) {
        std::vector<cell_t> bodies;
        for (int i = 0; i < methods; i++) {
            std::string text =
                "[a + " + std::to_string(i) + " [a (a) [" + std::to_string(i) + "]]]";
            bodies.push_back(anchor(load(text.c_str())));
        }
        std::vector<node_t> first;
        for (int made_objects = 0; made_objects < 3; made_objects++) {
            for (int i = 0; i < methods; i++) {
                cell_t lazy;
                ASSERT_TRUE(method_body::lazy_cell(&bodies[i], octx, -1, &lazy));
                anchor(lazy);
                if (made_objects == 0) first.push_back(lazy.data2);
                else EXPECT_EQ(lazy.data2, first[i]) << methods << " methods, body " << i;
            }
        }
    }
}

// The templates name series by node: a new runtime's nodes name others, so
// what the last one remembered must not be found (nor marked) in the next.
TEST_F(MethodBodies, ANewRuntimeFindsNoTemplateOfTheLast) {
    interpreter::general_path_only = false;
    auto template_of = [](const char* body_text) {
        cell_t spec = anchor(load("[a: 1]"));
        stack::clear_args();
        node_t octx = anchor(*object::construct(&spec, nullptr, false)).data1;
        cell_t body = anchor(load(body_text));
        cell_t lazy;
        EXPECT_TRUE(method_body::lazy_cell(&body, octx, -1, &lazy));
        anchor(lazy);
        cell_t copy;
        block::init_value(&copy, TYPE_block, lazy.data2);
        return molded(&copy);
    };
    EXPECT_EQ(template_of("[a + 1 [a (a)]]"), "[a + 1 [a (a)]]");
    testing::stop_runtime();
    testing::start_fresh_runtime();
    collector::do_cycle();
    EXPECT_EQ(template_of("[b c [d]]"), "[b c [d]]");
}

}  // namespace
}  // namespace zuv::test
