# Configures tests/layers/missing_area, which lists a folder that does not
# exist, and checks that the configure fails and names the folder.
#   cmake -DPROJECT=<dir> -DWORK=<dir> -DCMAKE_DIR=<cmake/> -P check_missing_area.cmake

cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT} -B ${WORK} -DBRISOLT_CMAKE_DIR=${CMAKE_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "a project listing a missing area configured:\n${out}${err}")
endif()
if(NOT err MATCHES "the area 'absent' has no CMakeLists.txt")
  message(FATAL_ERROR "the configure failed without naming the missing area:\n${out}${err}")
endif()
message("a missing area fails the configure")
