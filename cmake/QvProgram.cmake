# qv_add_program(<library> PROGRAM <target> MAIN <file> [SHARED]
#                [PUBLIC <libraries...>] [PRIVATE <libraries...>] [PROGRAM_LIBS <libraries...>])
# A program's folder: every source of the folder but the main file in the
# static library <library>, which the tests link, with the folder's headers as
# its include root; PUBLIC what its headers include, PRIVATE what only its
# sources use. The program <target> (a shared library with SHARED) is the main
# file over the library and PROGRAM_LIBS; the folder's tests/ come last.
function(qv_add_program library)
    cmake_parse_arguments(ARG "SHARED" "PROGRAM;MAIN" "PUBLIC;PRIVATE;PROGRAM_LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_MAIN})
    add_library(${library} STATIC ${sources})
    qv_include_root(${library} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${library} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})

    if(ARG_SHARED)
        add_library(${ARG_PROGRAM} SHARED ${ARG_MAIN})
    else()
        add_executable(${ARG_PROGRAM} ${ARG_MAIN})
    endif()
    target_link_libraries(${ARG_PROGRAM} PRIVATE ${library} ${ARG_PROGRAM_LIBS})

    if(QV_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
        add_subdirectory(tests)
    endif()
endfunction()
