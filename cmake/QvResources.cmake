# qv_add_resources(<target> <file> [IDS <table>] [FILES <file>...])
# Puts the resource text of a program or module beside its file, named after
# it with ".rc.txt" (platform/ui/Resource.h), where the platform looks for it.
# With IDS, the text names its ids by the rows of that table, which the code
# includes too, and gets their numbers here (QvResourceIds.cmake). FILES are
# the files the text names (icons, bitmaps, data), put beside it by their names.
function(qv_add_resources target file)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "IDS" "FILES")
    get_filename_component(source ${file} ABSOLUTE)
    if(arg_IDS)
        get_filename_component(ids ${arg_IDS} ABSOLUTE)
        set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QvResourceIds.cmake)
        set(resolved ${CMAKE_CURRENT_BINARY_DIR}/${target}-numbered.rc.txt)
        add_custom_command(OUTPUT ${resolved}
            COMMAND ${CMAKE_COMMAND} -DTEXT=${source} -DIDS=${ids} -DOUT=${resolved} -P ${script}
            DEPENDS ${source} ${ids} ${script}
            COMMENT "Numbering the ids of ${target}'s resources"
            VERBATIM)
        target_sources(${target} PRIVATE ${resolved})
        set(source ${resolved})
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source}
                $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.rc.txt
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${source})
    foreach(named ${arg_FILES})
        get_filename_component(named ${named} ABSOLUTE)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${named} $<TARGET_FILE_DIR:${target}>/
            VERBATIM)
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${named})
    endforeach()
endfunction()
