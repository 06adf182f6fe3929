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
foreach(_src IN LISTS _brisolt_unity_alone)
  get_filename_component(_dir ${CMAKE_SOURCE_DIR}/${_src} DIRECTORY)
  get_filename_component(_dir ${_dir} DIRECTORY)  # the area's folder, above src/
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${_src} DIRECTORY ${_dir}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()

# A batch includes its sources by name, which the static analysis would
# report as the inclusion of a source file; each inclusion says it is meant.
_brisolt_collect_targets(${CMAKE_SOURCE_DIR} _brisolt_unity_targets)
foreach(_target IN LISTS _brisolt_unity_targets)
  get_target_property(_type ${_target} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY" AND NOT _type STREQUAL "UTILITY")
    set_property(TARGET ${_target} PROPERTY UNITY_BUILD_CODE_BEFORE_INCLUDE
      "// NOLINTNEXTLINE(bugprone-suspicious-include)")
  endif()
endforeach()
