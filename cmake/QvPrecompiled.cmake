# qv_precompile_std(<target>...)
# The standard headers most sources of the larger libraries include, parsed
# once per library rather than once per source: about a quarter of such a
# library's build time in the test and fuzz trees. A library of a few sources
# would spend more on its own precompiled header than it saves. The release
# tree keeps to plain includes: there GCC's optimiser reports false string
# overflows in more places when the standard headers come precompiled.
function(qv_precompile_std)
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        return()
    endif()
    foreach(target ${ARGN})
        target_precompile_headers(${target} PRIVATE <algorithm> <atomic> <cstring> <filesystem> <functional> <map>
                                  <memory> <mutex> <string> <vector>)
    endforeach()
endfunction()
