# The layering check: cmake -DGRAPH=<target graph> -P check_layers.cmake
#
# GRAPH is the file brisolt_write_target_graph writes at configure time: every
# target with its folder, its sources and the project targets it links. Each
# folder below belongs to one layer; a target may link only targets of its own
# layer and of the layers that layer may use, and compiles only sources in its
# own folder. Test programs, test helpers and benchmarks may link anything,
# and nothing else may link them. Every violation is listed; any fails.

cmake_minimum_required(VERSION 3.25)

# Folder (relative to the source root) -> layer. The longest match wins.
set(LAYER_FOLDERS
  "platform=platform"
  "analysis=analysis"
  "drawing=drawing"
  "common=common"
  "common/appui=common_qt"
  "common/appui/testing=test"
  "scope/messages=messages"
  "scope/model=model"
  "scope/instrument=instrument"
  "scope/engine=engine"
  "scope/ui=scope_windows"
  "scope/program=scope_windows"
  "editor/core=editor_core"
  "editor/app=editor_windows"
  "editor/program=editor_windows"
  "editor/res=editor_windows"
  "tests=test"
  "bench=test")

# Layer -> the layers it may use, besides itself.
set(USES_platform "")
set(USES_analysis platform)
set(USES_drawing platform)
set(USES_common platform)
set(USES_common_qt common platform)
set(USES_messages common platform analysis drawing)
set(USES_model messages common platform analysis drawing)
set(USES_instrument model messages common platform analysis drawing)
set(USES_engine instrument model messages common platform analysis drawing)
set(USES_editor_core common platform analysis drawing)
set(USES_scope_windows common_qt engine instrument model messages common platform analysis drawing)
set(USES_editor_windows common_qt editor_core common platform analysis drawing)
set(USES_test ANY)

if(NOT GRAPH OR NOT EXISTS "${GRAPH}")
  message(FATAL_ERROR "layers: no target graph at '${GRAPH}' (configure the tree first)")
endif()
include("${GRAPH}")
if(NOT GRAPH_TARGETS)
  message(FATAL_ERROR "layers: the target graph '${GRAPH}' lists no target")
endif()

# The folder of PATH relative to the source root, or empty outside it.
function(relative_folder path out_var)
  cmake_path(IS_PREFIX GRAPH_SOURCE_ROOT "${path}" NORMALIZE inside)
  cmake_path(IS_PREFIX GRAPH_BINARY_ROOT "${path}" NORMALIZE in_build)
  if(NOT inside OR in_build)
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${GRAPH_SOURCE_ROOT}" OUTPUT_VARIABLE rel)
  set(${out_var} "${rel}" PARENT_SCOPE)
endfunction()

# The layer of a folder relative to the source root, or empty.
function(layer_of rel out_var)
  set(best "")
  set(best_len 0)
  foreach(pair IN LISTS LAYER_FOLDERS)
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 folder)
    list(GET kv 1 layer)
    if(rel STREQUAL folder OR rel MATCHES "^${folder}/")
      string(LENGTH "${folder}" len)
      if(len GREATER best_len)
        set(best ${layer})
        set(best_len ${len})
      endif()
    endif()
  endforeach()
  set(${out_var} "${best}" PARENT_SCOPE)
endfunction()

set(violations)
foreach(t IN LISTS GRAPH_TARGETS)
  relative_folder("${GRAPH_${t}_DIR}" rel)
  layer_of("${rel}" layer)
  set(LAYER_${t} "${layer}")
  set(REL_${t} "${rel}")
  if(NOT layer)
    list(APPEND violations "${t} (${rel}): its folder belongs to no layer")
  endif()
endforeach()

foreach(t IN LISTS GRAPH_TARGETS)
  set(layer "${LAYER_${t}}")
  if(NOT layer OR layer STREQUAL "test")
    continue()
  endif()
  foreach(dep IN LISTS GRAPH_${t}_LINKS)
    set(dep_layer "${LAYER_${dep}}")
    if(NOT dep_layer)
      list(APPEND violations "${t} (${layer}) links ${dep} (${REL_${dep}}), which belongs to no layer")
    elseif(NOT dep_layer STREQUAL layer AND NOT dep_layer IN_LIST USES_${layer})
      list(APPEND violations "${t} (${layer}) links ${dep} (${dep_layer}): an edge that goes up or across")
    endif()
  endforeach()
  foreach(src IN LISTS GRAPH_${t}_SOURCES)
    relative_folder("${src}" src_rel)
    if(NOT src_rel)
      continue()  # generated in the build tree
    endif()
    cmake_path(IS_PREFIX GRAPH_${t}_DIR "${src}" NORMALIZE own)
    if(NOT own)
      list(APPEND violations "${t} (${REL_${t}}) compiles ${src_rel} from another folder")
    endif()
  endforeach()
endforeach()

list(LENGTH GRAPH_TARGETS count)
if(violations)
  list(LENGTH violations n)
  foreach(v IN LISTS violations)
    message("layers: ${v}")
  endforeach()
  message(FATAL_ERROR "layers: ${n} violation(s) among ${count} targets")
endif()
message("layers: ${count} targets, every edge goes down")
