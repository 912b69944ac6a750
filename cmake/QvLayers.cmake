# qv_include_root(<target> <folder>)
# Code includes a library's headers as "<folder name>/Header.h". Each library
# gets an include root of its own in the build tree that holds only its own
# folder, handed on to those who link it, so a header of a library that a
# target does not link is not found: the build keeps the layers one-way.
function(qv_include_root target folder)
    get_filename_component(name ${folder} NAME)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()
