# cmake -DTEXT=<resource text> -DIDS=<id table> -DOUT=<file> -P QvResourceIds.cmake
# Writes the resource text with each id that it names by a row of the table
# (QV_RESOURCE_ICON, _BITMAP, _DIALOG or _CONTROL(name, number)) replaced by
# the row's number. A name only stands where a statement of the row's kind
# takes its id, and a name left over fails the build, so that the text and the
# code cannot name a resource differently.
file(READ ${IDS} table)
file(READ ${TEXT} text)
# Every statement then starts after a line feed, the first one too.
set(text "\n${text}")
string(REGEX MATCHALL "QV_RESOURCE_[A-Z]+\\([A-Za-z0-9_]+, *[0-9]+\\)" rows "${table}")
foreach(row IN LISTS rows)
    string(REGEX MATCH "QV_RESOURCE_([A-Z]+)\\(([A-Za-z0-9_]+), *([0-9]+)\\)" row "${row}")
    string(REGEX REPLACE "(\n[ \t]*${CMAKE_MATCH_1}[ \t]+)${CMAKE_MATCH_2}([ \t])" "\\1${CMAKE_MATCH_3}\\2"
           text "${text}")
endforeach()
string(REGEX MATCH "\n[ \t]*(DIALOG|CONTROL|ICON|BITMAP|CURSOR|STRING)[ \t]+[A-Za-z_][A-Za-z0-9_]*" left "${text}")
if(left)
    string(STRIP "${left}" left)
    message(FATAL_ERROR "${TEXT}: '${left}' names no id of its kind in ${IDS}")
endif()
string(SUBSTRING "${text}" 1 -1 text)
file(WRITE ${OUT} "${text}")
