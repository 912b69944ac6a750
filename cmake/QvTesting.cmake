# The folder the package's 32-bit driver is built in, its interface module
# beside the stand-ins of its companions, with every dependent file of theirs
# (testing/DriverPackage.h installs the driver from it).
set(QV_DRIVER_PACKAGE_DIR ${CMAKE_BINARY_DIR}/driverpkg-x86)
# The Type 1 fonts a test machine installs: their metrics files and the
# manifest testing/Type1Fonts.h registers them from.
set(QV_TYPE1_FONTS_DIR ${CMAKE_BINARY_DIR}/type1-fonts)
# The sample install media (testing/installer/make-media.py), whose MEDIA.txt
# says what it holds.
set(QV_INSTALL_MEDIA_DIR ${CMAKE_BINARY_DIR}/testing/installer/media)

# qv_add_test(<name> SOURCES <files...> LIBS <libraries...> [SHARDS <n>]
#             [FIXTURES <fixtures...>])
# One GoogleTest program, registered with CTest as one entry, or as <n>
# entries that each run a share of its cases, so a long program spreads over
# the cores. The test main gives every case a fresh machine folder of its own;
# what the shards share beyond it is made once, before them, by the CTest
# fixtures named.
function(qv_add_test name)
    cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS;FIXTURES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_testmain)
    # GoogleTest's headers are half of a test file's compile time; every test
    # program uses the one header precompiled by the test main's library.
    target_precompile_headers(${name} REUSE_FROM qv_testmain)
    if(QV_SANITIZE)
        # Tests that must tell the leak checker about the host's own leaks see
        # that the program is linked with it.
        target_compile_options(${name} PRIVATE -fno-sanitize=all)
        target_compile_definitions(${name} PRIVATE QV_SANITIZED)
    endif()
    if(NOT ARG_SHARDS)
        set(ARG_SHARDS 1)
    endif()
    # Every program a test starts may draw text, whose font lookups leave
    # fontconfig's patterns where the leak checker cannot see them held.
    set(environment "QUORVANE_MACHINE_DIR=${CMAKE_BINARY_DIR}/machine-at-load"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testing/lsan.supp")
    if(ARG_SHARDS EQUAL 1)
        add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
        set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "${environment}"
                             FIXTURES_REQUIRED "${ARG_FIXTURES}")
    else()
        math(EXPR last "${ARG_SHARDS} - 1")
        foreach(index RANGE ${last})
            add_test(NAME ${name}/${index} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
            set_tests_properties(${name}/${index} PROPERTIES TIMEOUT 900 ENVIRONMENT
                "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
                FIXTURES_REQUIRED "${ARG_FIXTURES}")
        endforeach()
    endif()
endfunction()
