# The layering check: cmake -DGRAPH=<target graph> -P check_layers.cmake
#
# GRAPH is the file brisolt_write_target_graph writes at configure time: every
# target with its folder, its sources, the project targets it links and its
# public headers. Rules, for every target outside tests/ and bench/:
#   - its folder belongs to one layer; it links only targets of its own layer
#     and of the layers that layer may use (every edge goes down);
#   - it compiles only sources in its own folder;
#   - its folder builds no other target (one folder, one target; a helper's
#     inside piece, marked BRISOLT_PART_OF, counts with its target);
#   - each public header's include path starts with the target's folder
#     ("scope/engine/x.h" for a header of scope/engine), or with the prefix
#     that names that folder alone (an installed library's own name).
# Test programs, test helpers and benchmarks may link anything, and nothing
# else may link them. Every violation is listed; any fails.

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

# Folder -> the include prefix that names it alone, where it is not the
# folder's path: the installed libraries keep their public names.
set(OWN_PREFIXES
  "analysis/measure=tolvarin"
  "analysis/fft=spectrel"
  "drawing=dravelin")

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

# One folder, one target; public headers named by their folder.
set(folders)
foreach(t IN LISTS GRAPH_TARGETS)
  set(layer "${LAYER_${t}}")
  if(NOT layer OR layer STREQUAL "test")
    continue()
  endif()
  set(part_of "${GRAPH_${t}_PART_OF}")
  if(NOT part_of OR NOT REL_${part_of} STREQUAL REL_${t})
    string(MAKE_C_IDENTIFIER "${REL_${t}}" key)
    if(NOT key IN_LIST folders)
      list(APPEND folders ${key})
      set(FOLDER_${key} "${REL_${t}}")
    endif()
    list(APPEND BUILDS_${key} ${t})
  endif()
  set(prefix "${REL_${t}}")
  foreach(pair IN LISTS OWN_PREFIXES)
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 folder)
    if(folder STREQUAL REL_${t})
      list(GET kv 1 prefix)
    endif()
  endforeach()
  foreach(header IN LISTS GRAPH_${t}_INCLUDES)
    string(FIND "${header}" "${prefix}/" at)
    if(NOT at EQUAL 0)
      list(APPEND violations "${t} (${REL_${t}}) has the public header ${header}: its include path does not start with ${prefix}/")
    endif()
  endforeach()
endforeach()
foreach(key IN LISTS folders)
  list(LENGTH BUILDS_${key} n)
  if(n GREATER 1)
    string(REPLACE ";" ", " names "${BUILDS_${key}}")
    list(APPEND violations "${FOLDER_${key}} builds ${n} targets (${names}): one folder, one target")
  endif()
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
