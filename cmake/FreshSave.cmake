# Writes the endings record IN to OUT with every ending set to false (unreached).
# usage: cmake -DIN=assets/save.json -DOUT=build/share/save.json -P FreshSave.cmake
file(READ "${IN}" record)
string(JSON count LENGTH "${record}")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name MEMBER "${record}" ${i})
    string(JSON record SET "${record}" "${name}" false)
  endforeach()
endif()
file(WRITE "${OUT}" "${record}\n")
