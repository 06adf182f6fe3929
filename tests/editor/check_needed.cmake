# Fails when a program or library needs (DT_NEEDED) any of the libraries
# named in FORBIDDEN. Arguments: -DFILE=path -DREADELF=path -DFORBIDDEN=a;b;c
# Without readelf it prints "SKIPPED: ...", which the tests declare as their
# skip expression.
if(NOT READELF OR NOT EXISTS "${READELF}")
  message("SKIPPED: readelf was not found (binutils), so the needed libraries cannot be read")
  return()
endif()
execute_process(COMMAND ${READELF} -d ${FILE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf -d ${FILE} failed (${rc})")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "${FILE} shows no needed libraries at all: not a dynamic program?")
endif()
foreach(lib IN LISTS FORBIDDEN)
  foreach(line IN LISTS needed)
    if(line MATCHES "\\[lib${lib}\\.so")
      message(FATAL_ERROR "${FILE} needs lib${lib}.so: ${line}")
    endif()
  endforeach()
endforeach()
message(STATUS "${FILE}: none of ${FORBIDDEN} is needed")
