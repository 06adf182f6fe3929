# What `cmake --install` lays out, under any prefix, and the Debian package.
# Included after every area, so it sees each target that was built.
#
#   <prefix>/bin                      Brisolt, Quennet (run path $ORIGIN/../lib)
#   <prefix>/lib                      libTolvarin, libSpectrel, libDravelin,
#                                     libplatform_gdi (versioned, with SONAME)
#   <prefix>/lib/cmake/<Name>         find_package(Tolvarin|Spectrel|Dravelin)
#   <prefix>/lib/pkgconfig            tolvarin.pc, spectrel.pc, dravelin.pc
#   <prefix>/include                  the libraries' public headers
#   <prefix>/share/applications       brisolt.desktop, quennet.desktop
#   <prefix>/share/icons/hicolor      the programs' icons
#   <prefix>/share/mime/packages      the ".spj" document type
#   <prefix>/share/<program>/help     the programs' HTML help (docs/help)
#   <prefix>/lib/udev/rules.d         the USBTMC rule (or /etc/udev/rules.d
#                                     with BRISOLT_INSTALL_SYSTEM_UDEV=ON)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(BRISOLT_INSTALL_SYSTEM_UDEV
  "Install the udev rule into /etc/udev/rules.d instead of <prefix>/lib/udev/rules.d" OFF)

set(BRISOLT_SOVERSION ${PROJECT_VERSION_MAJOR})
set(_brisolt_icon_sizes 16 22 24 32 48 64 128 256)

# Run paths relative to the installed file, so the tree works under any
# prefix (and wherever it is moved).
file(RELATIVE_PATH _bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(_program_rpath "$ORIGIN/${_bin_to_lib}")

# ---------------------------------------------------------------- libraries
# name: target name; export: the package it belongs to (optional).
function(_brisolt_install_library name)
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${BRISOLT_SOVERSION}
    INSTALL_RPATH "$ORIGIN")
  set(export)
  if(ARGC GREATER 1)
    set(export EXPORT ${ARGV1}Targets)
  endif()
  install(TARGETS ${name} ${export}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

# find_package(<name>) files: <name>Config.cmake, its version file and the
# imported targets <name>::<target>.
function(_brisolt_install_package name)
  set(dest ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${dest})
  set(BRISOLT_PACKAGE_NAME ${name})
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PackageConfig.cmake.in
    ${CMAKE_BINARY_DIR}/install-files/${name}Config.cmake
    INSTALL_DESTINATION ${dest})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/install-files/${name}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/install-files/${name}Config.cmake
                ${CMAKE_BINARY_DIR}/install-files/${name}ConfigVersion.cmake
          DESTINATION ${dest})
endfunction()

# pkg-config file <module>.pc; its prefix is found from the file's own
# place, so an installed tree can be moved.
function(_brisolt_install_pkgconfig module description libs)
  file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(BRISOLT_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  set(BRISOLT_PC_NAME ${module})
  set(BRISOLT_PC_DESCRIPTION "${description}")
  set(BRISOLT_PC_LIBS "${libs}")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/library.pc.in
    ${CMAKE_BINARY_DIR}/install-files/${module}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/install-files/${module}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# A library for other code: its shared libraries (TARGETS, the first named
# after the package), its public headers (each installed at its include
# path, the part of its path after include/), the CMake package and the
# pkg-config file of the same name in lower case.
function(_brisolt_install_public name)
  cmake_parse_arguments(P "" "DESCRIPTION;LIBS" "TARGETS;HEADERS" ${ARGN})
  foreach(target IN LISTS P_TARGETS)
    _brisolt_install_library(${target} ${name})
  endforeach()
  foreach(header IN LISTS P_HEADERS)
    string(REGEX REPLACE "^.*/include/" "" folder ${header})
    get_filename_component(folder ${folder} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
  endforeach()
  _brisolt_install_package(${name})
  string(TOLOWER ${name} module)
  _brisolt_install_pkgconfig(${module} "${P_DESCRIPTION}" "${P_LIBS}")
endfunction()

if(TARGET Tolvarin)
  _brisolt_install_public(Tolvarin TARGETS Tolvarin
    HEADERS analysis/measure/include/tolvarin/tolvarin.h
    DESCRIPTION "Waveform measurements on 16-bit sample arrays" LIBS "-lTolvarin")
endif()
if(TARGET Spectrel)
  _brisolt_install_public(Spectrel TARGETS Spectrel
    HEADERS analysis/fft/include/spectrel/spectrel.h
    DESCRIPTION "Windowed FFT magnitude spectrum" LIBS "-lSpectrel")
endif()
# Dravelin draws into the device contexts of libplatform_gdi, whose header
# its own includes: both belong to the Dravelin package.
if(TARGET Dravelin AND TARGET platform_gdi)
  _brisolt_install_public(Dravelin TARGETS Dravelin platform_gdi
    HEADERS drawing/include/dravelin/dravelin.h platform/gdi/include/platform/gdi/gdi.h
    DESCRIPTION "Oscilloscope display drawing primitives" LIBS "-lDravelin -lplatform_gdi")
elseif(TARGET platform_gdi)
  _brisolt_install_library(platform_gdi)
endif()

# ---------------------------------------------------------------- programs
# program: target; id: lower-case name of its desktop entry and icon;
# res: the folder holding <id>.desktop and icons/<id>.svg, <id>-<size>.png;
# LANGUAGE_DIR (optional): where below the prefix the program lists its
# language files, installed from res/language/*.lug.
function(_brisolt_install_program program id res)
  cmake_parse_arguments(P "" "LANGUAGE_DIR" "" ${ARGN})
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "${_program_rpath}")
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${res}/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${res}/icons/${id}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size IN LISTS _brisolt_icon_sizes)
    install(FILES ${res}/icons/${id}-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${id}.png)
  endforeach()
  # Language files shipped with the program (none today: the built-in
  # English table is compiled in).
  file(GLOB lang_files ${res}/language/*.lug)
  if(lang_files AND P_LANGUAGE_DIR)
    install(FILES ${lang_files} DESTINATION ${P_LANGUAGE_DIR})
  endif()
endfunction()

if(TARGET Brisolt)
  # Each program lists the language files of its own folder below
  # "language" beside it, so neither offers the other's files.
  _brisolt_install_program(Brisolt brisolt ${PROJECT_SOURCE_DIR}/scope/ui/res
    LANGUAGE_DIR ${CMAKE_INSTALL_BINDIR}/language/brisolt)
  # The desktop learns the document type from this at install time.
  install(FILES ${PROJECT_SOURCE_DIR}/scope/ui/res/brisolt-document.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
endif()
if(TARGET Quennet)
  _brisolt_install_program(Quennet quennet ${PROJECT_SOURCE_DIR}/editor/res
    LANGUAGE_DIR ${CMAKE_INSTALL_BINDIR}/language/quennet)
endif()

# Lets members of "plugdev" open USBTMC instruments without root. udev reads
# /usr/lib/udev/rules.d and /usr/local/lib/udev/rules.d itself; for any other
# prefix the rule is linked into /etc/udev/rules.d by hand (README).
if(TARGET platform_visa)
  if(BRISOLT_INSTALL_SYSTEM_UDEV)
    set(_udev_dir /etc/udev/rules.d)
  else()
    set(_udev_dir lib/udev/rules.d)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/platform/visa/udev/99-brisolt-usbtmc.rules DESTINATION ${_udev_dir})
endif()

# ---------------------------------------------------------------- Debian package
# `cpack -G DEB` in the build tree gives brisolt_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisolt)
set(CPACK_PACKAGE_VENDOR "Brisolt developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Oscilloscope client, waveform editor and their libraries")
set(CPACK_PACKAGE_DESCRIPTION
  "Brisolt drives a four-channel storage oscilloscope with signal generator and logic channels over USB, LAN or a serial line; Quennet edits arbitrary waveforms and downloads them into the instrument. The package also holds the measurement (Tolvarin), FFT (Spectrel) and drawing (Dravelin) libraries with their headers, CMake and pkg-config files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brisolt developers <brisolt@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Dependencies from the libraries the programs and libraries link
# (dpkg-shlibdeps), plus the fonts the device-context layer substitutes for
# the Windows faces.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
include(CPack)
