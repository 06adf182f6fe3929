# Read by ctest (never by CMake's configure): registers one test per suite of
# a GoogleTest program. The caller sets _brisolt_program, _brisolt_target,
# _brisolt_list (where the list is kept), _brisolt_dir (the working folder)
# and _brisolt_labels. The list is made again whenever the program is newer.
if(NOT EXISTS "${_brisolt_program}")
  # Not built: one test that fails, so that a missing program is seen.
  add_test("${_brisolt_target}:NOT_BUILT" "${_brisolt_target}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${_brisolt_list}" OR "${_brisolt_program}" IS_NEWER_THAN "${_brisolt_list}")
  execute_process(COMMAND "${_brisolt_program}" --gtest_list_tests
    WORKING_DIRECTORY "${_brisolt_dir}" TIMEOUT 120
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${_brisolt_program} --gtest_list_tests failed (${_rc}):\n${_out}\n${_err}")
  endif()
  set(_content "")
  string(REPLACE "\n" ";" _lines "${_out}")
  foreach(_line IN LISTS _lines)
    # A suite's line starts at the margin and ends its name with a dot; a
    # typed or parameterised suite adds a comment after it.
    if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      set(_suite "${CMAKE_MATCH_1}")
      set(_name "${_brisolt_target}:${_suite}")
      string(APPEND _content
        "add_test([==[${_name}]==] [==[${_brisolt_program}]==] [==[--gtest_filter=${_suite}.*]==])\n"
        "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${_brisolt_dir}]==]"
        " TIMEOUT 600 SKIP_RETURN_CODE 77")
      if(_brisolt_labels)
        string(APPEND _content " LABELS [==[${_brisolt_labels}]==]")
      endif()
      string(APPEND _content ")\n")
    endif()
  endforeach()
  file(WRITE "${_brisolt_list}" "${_content}")
endif()
include("${_brisolt_list}")
