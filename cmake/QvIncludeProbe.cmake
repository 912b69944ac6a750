# The test of an include probe (qv_add_include_probe): builds the probe that
# must compile, then the one that must not, and passes when the second stops
# at its header not found.
#   cmake -DTREE=<build tree> -DFOUND=<target> -DREFUSED=<target> -DHEADER=<include> -P QvIncludeProbe.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} --target ${FOUND}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${FOUND} does not compile, so the probe proves nothing:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} --target ${REFUSED}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
    message(FATAL_ERROR "${REFUSED} compiles: ${HEADER} is within reach")
endif()
string(FIND "${output}" "${HEADER}: No such file or directory" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${REFUSED} fails, but not for ${HEADER} not found:\n${output}")
endif()
