include(GoogleTest)

# qv_add_test(<name> SOURCES <files...> LIBS <libraries...>)
# One GoogleTest program; each test runs in its own process on a fresh
# machine folder (the test main makes one), so tests may run in parallel.
function(qv_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_testing GTest::gmock)
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 ENVIRONMENT "QUORVANE_MACHINE_DIR=${CMAKE_BINARY_DIR}/machine-at-load")
endfunction()
