# qv_include_root(<target> <folder> [TREE])
# Code includes a library's headers as "<folder name>/Header.h". Each library
# gets an include root of its own in the build tree, handed on to those who
# link it, so a header of a library that a target does not link is not found:
# the build keeps the layers one-way. The root holds the headers that lie in
# the library's folder itself and none of the folders below it (its tests,
# the libraries kept inside it); TREE hands on the whole folder instead.
function(qv_include_root target folder)
    cmake_parse_arguments(ARG "TREE" "" "" ${ARGN})
    get_filename_component(name ${folder} NAME)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    set(link ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    # A tree configured before may hold a link to the whole folder: it is
    # removed as a link, never followed into the sources.
    if(IS_SYMLINK ${link} AND NOT ARG_TREE)
        file(REMOVE ${link})
    endif()
    if(ARG_TREE)
        file(CREATE_LINK ${folder} ${link} SYMBOLIC)
    else()
        file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h ${folder}/*.def ${folder}/*.inc)
        file(MAKE_DIRECTORY ${link})
        file(GLOB stale LIST_DIRECTORIES false ${link}/*)
        foreach(header ${headers})
            get_filename_component(file ${header} NAME)
            list(REMOVE_ITEM stale ${link}/${file})
            file(CREATE_LINK ${header} ${link}/${file} SYMBOLIC)
        endforeach()
        if(stale)
            file(REMOVE ${stale})
        endif()
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# qv_add_include_probe(<test> LIKE <target> FOUND <source> REFUSED <source> HEADER <include>)
# A test that the include roots keep <target>'s own code away from a header:
# REFUSED, compiled with <target>'s flags, must fail because HEADER is not
# found, and FOUND, compiled the same way, must compile, so that the refusal
# is the header's and not that of a broken probe. The probes are built only by
# the test (cmake/QvIncludeProbe.cmake).
function(qv_add_include_probe test)
    cmake_parse_arguments(ARG "" "LIKE;FOUND;REFUSED;HEADER" "" ${ARGN})
    foreach(kind found refused)
        string(TOUPPER ${kind} key)
        add_library(${test}_${kind} OBJECT EXCLUDE_FROM_ALL ${ARG_${key}})
        foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
            set_property(TARGET ${test}_${kind} PROPERTY ${property} $<TARGET_PROPERTY:${ARG_LIKE},${property}>)
        endforeach()
    endforeach()
    add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -DTREE=${CMAKE_BINARY_DIR} -DFOUND=${test}_found
             -DREFUSED=${test}_refused -DHEADER=${ARG_HEADER} -P ${CMAKE_SOURCE_DIR}/cmake/QvIncludeProbe.cmake)
endfunction()
