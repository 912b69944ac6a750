# qv_add_resources(<target> <file>)
# Puts the resource text of a program or module beside its file, named after
# it with ".rc.txt" (platform/ui/Resource.h), where the platform looks for it.
function(qv_add_resources target file)
    get_filename_component(source ${file} ABSOLUTE)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source}
                $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.rc.txt
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${source})
endfunction()
