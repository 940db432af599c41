# Read by CTest when it starts (TEST_INCLUDE_FILES): one test per GoogleTest
# suite of zuv_unit, named unit/SUITE and labelled `unit` and `stress1`
# (`make test-stress` runs them collecting at every allocation). A suite is
# one process: each start of the sanitizer build's binary costs over half a
# second of CPU, paid once per suite rather than once per test case, and CI
# also runs every suite in one process, so none depends on a fresh one.
# ZUV_UNIT (the binary) and ZUV_LONG_TESTS (the costs of the long tests,
# cmake/test_costs.cmake) are set by the file CMake generates to include this one.

execute_process(COMMAND "${ZUV_UNIT}" --gtest_list_tests
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE status
                TIMEOUT 120)
if(NOT status EQUAL 0)
    # The listing failed (the binary is missing or crashed): a test that runs
    # it again shows why, rather than a unit run that silently has no tests.
    add_test(unit/listing "${ZUV_UNIT}" --gtest_list_tests)
    set_tests_properties(unit/listing PROPERTIES LABELS "unit;stress1")
    return()
endif()

# The suites' costs, as cost_SUITE.
file(STRINGS "${ZUV_LONG_TESTS}" long_tests REGEX "^unit/")
foreach(line IN LISTS long_tests)
    if(line MATCHES "^unit/([^ \t]+)[ \t]+([0-9]+)")
        set("cost_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
endforeach()

string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # Suite lines stand at the left and end with a dot; case lines are indented.
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        add_test("unit/${suite}" "${ZUV_UNIT}" "--gtest_filter=${suite}.*" --gtest_brief=1)
        set_tests_properties("unit/${suite}" PROPERTIES LABELS "unit;stress1")
        if(DEFINED "cost_${suite}")
            set_tests_properties("unit/${suite}" PROPERTIES COST "${cost_${suite}}")
        endif()
    endif()
endforeach()
