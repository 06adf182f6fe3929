# Runs the layering check on a hand-made graph and checks that it fails,
# naming each planted fault and none of the allowed edges.
#   cmake -DCHECK=check_layers.cmake -DFIXTURE=fixture_graph.cmake -P check_fixture.cmake

cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DGRAPH=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a graph with planted faults:\n${text}")
endif()
set(expected
  "transport_t \\(common\\) links model_t \\(model\\): an edge that goes up"
  "instrument_t \\(scope/instrument\\) compiles scope/engine/src/borrowed.cpp from another folder"
  "engine_t \\(engine\\) links helper \\(test\\)"
  "stray \\(scope/link/messages\\): its folder belongs to no layer"
  "ui \\(scope_windows\\) links editor_app \\(editor_windows\\): an edge that goes up or across"
  "ui \\(scope_windows\\) links stray \\(scope/link/messages\\), which belongs to no layer"
  "screen_t \\(common/screen\\) has the public header scope/screen.h: its include path does not start with common/screen/"
  "scope/model/core builds 2 targets \\(model_t, model_two\\): one folder, one target"
  "8 violation\\(s\\) among 16 targets")
foreach(line IN LISTS expected)
  if(NOT text MATCHES "${line}")
    message(FATAL_ERROR "the check missed '${line}':\n${text}")
  endif()
endforeach()
foreach(allowed "transport_t \\(common\\) links plat" "model_t \\(model\\) links transport_t"
                "instrument_t \\(instrument\\) links" "editor_app \\(editor_windows\\) links"
                "helper \\(test\\) links" "helper \\(tests/support\\) compiles" "prog_test" "embedded.cpp"
                "lang_t" "tests/support builds" "common/transport/device.h" "common/screen/grid.h"
                "dravelin/dravelin.h")
  if(text MATCHES "${allowed}")
    message(FATAL_ERROR "the check refused an allowed edge or source ('${allowed}'):\n${text}")
  endif()
endforeach()
message("the check names every planted fault")
