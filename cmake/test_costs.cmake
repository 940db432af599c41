# CTest starts the tests of a parallel run costliest first. A build folder's
# first run has no record of past times (a fresh clone never has one), so it
# starts them in declaration order, and a long test starting last keeps one
# worker busy after the others ran out of tests. tests/long_tests.txt names
# the long ones with a rough cost; zuv_test_costs() gives those the calling
# directory declares their COST property. Call it after the directory's
# add_test calls.

set(ZUV_LONG_TESTS ${CMAKE_SOURCE_DIR}/tests/long_tests.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUV_LONG_TESTS})

function(zuv_test_costs)
    file(STRINGS ${ZUV_LONG_TESTS} lines REGEX "^[^#]")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^([^ \t]+)[ \t]+([0-9]+)[ \t]*$")
            message(FATAL_ERROR "${ZUV_LONG_TESTS}: not a `NAME SECONDS` line: ${line}")
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(cost "${CMAKE_MATCH_2}")
        if(TEST "${name}")
            set_tests_properties("${name}" PROPERTIES COST ${cost})
        endif()
    endforeach()
endfunction()

# Under the sanitizers every program a test starts runs several times
# slower, beside the other tests' worker pools: the calling directory's
# tests get `factor` times their limit in a sanitizer build only.
function(zuv_sanitizer_time factor)
    if(NOT ZUV_SANITIZE)
        return()
    endif()
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(name IN LISTS tests)
        get_test_property(${name} TIMEOUT seconds)
        if(seconds)
            math(EXPR seconds "${seconds} * ${factor}")
            set_tests_properties(${name} PROPERTIES TIMEOUT ${seconds})
        endif()
    endforeach()
endfunction()
