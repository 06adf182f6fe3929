# Sources compiled on their own when the libraries are built in batches:
# each has a file-local helper whose name another source of its library
# uses too, or a member whose type is file-local (which a batch reports).
set(_brisolt_unity_alone
  platform/gdi/src/gdi_text.cpp
  platform/gdi/src/gdi_objects.cpp
  platform/gdi/font/src/font_engine.cpp
  platform/aa/src/aa_graphics.cpp
  analysis/measure/src/auxiliary.cpp
  scope/model/trigger/src/trigger_mode.cpp
)
# Only for the areas this build adds (a build of the libraries alone, inside
# another project, has no scope model).
_brisolt_collect_targets(${Brisolt_SOURCE_DIR} _brisolt_unity_targets)
set(_brisolt_unity_dirs)
foreach(_target IN LISTS _brisolt_unity_targets)
  get_target_property(_dir ${_target} SOURCE_DIR)
  list(APPEND _brisolt_unity_dirs ${_dir})
endforeach()
foreach(_src IN LISTS _brisolt_unity_alone)
  get_filename_component(_dir ${Brisolt_SOURCE_DIR}/${_src} DIRECTORY)
  get_filename_component(_dir ${_dir} DIRECTORY)  # the area's folder, above src/
  if(_dir IN_LIST _brisolt_unity_dirs)
    set_source_files_properties(${Brisolt_SOURCE_DIR}/${_src} DIRECTORY ${_dir}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endforeach()

# A batch includes its sources by name, which the static analysis would
# report as the inclusion of a source file; each inclusion says it is meant.
foreach(_target IN LISTS _brisolt_unity_targets)
  get_target_property(_type ${_target} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY" AND NOT _type STREQUAL "UTILITY")
    set_property(TARGET ${_target} PROPERTY UNITY_BUILD_CODE_BEFORE_INCLUDE
      "// NOLINTNEXTLINE(bugprone-suspicious-include)")
  endif()
endforeach()
