# Lists the translation units the static analysis reads, one per line, from
# a compile database: every unit of the programs' and libraries' own sources
# (platform/ analysis/ drawing/ common/ scope/ editor/ under ROOT). A batch of
# a unity build is one unit: its sources are read together, as the compiler
# reads them, and the analysis reports what it finds in each of them
# (.clang-tidy's HeaderFilterRegex covers the tree's files).
#   cmake -DDB=build/compile_commands.json -DROOT=<tree> -DOUT=<list> -P tidy_units.cmake
if(NOT DB OR NOT ROOT OR NOT OUT)
  message(FATAL_ERROR "tidy_units: DB, ROOT and OUT are needed")
endif()
file(READ "${DB}" db)
string(JSON count LENGTH "${db}")
string(REGEX REPLACE "([][+.*()^$?|\\{}])" "\\\\\\1" root_re "${ROOT}")
set(own "^${root_re}/(platform|analysis|drawing|common|scope|editor)/")
set(units "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${db}" ${i} file)
  if(file MATCHES "/Unity/unity_[0-9]+_(cxx|c)\\.(cxx|c)$")
    file(STRINGS "${file}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"(.*)\"$" "\\1" source "${line}")
      if(source MATCHES "${own}")
        list(APPEND units "${file}")
        break()
      endif()
    endforeach()
  elseif(file MATCHES "${own}")
    list(APPEND units "${file}")
  endif()
endforeach()
list(REMOVE_DUPLICATES units)
list(SORT units)
list(JOIN units "\n" text)
file(WRITE "${OUT}" "${text}\n")
