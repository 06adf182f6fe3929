# What `cmake --install` lays out, under any prefix, and the Debian package.
# Included after every area, so it sees each target that was built.
#
#   <prefix>/bin                      Brisolt, Quennet (run path $ORIGIN/../<libdir>)
#   <prefix>/<libdir>                 libTolvarin, libSpectrel, libDravelin,
#                                     libdravelin-gdi, libbrisolt-trace
#                                     (versioned, with SONAME); <libdir> is
#                                     lib/<multiarch> on Debian
#   <prefix>/<libdir>/cmake/<Name>    find_package(Tolvarin|Spectrel|Dravelin)
#   <prefix>/<libdir>/pkgconfig       tolvarin.pc, spectrel.pc, dravelin.pc
#   <prefix>/include                  the libraries' public headers
#                                     (the device-context header below
#                                     include/dravelin-gdi)
#   <prefix>/share/applications       brisolt.desktop, quennet.desktop
#   <prefix>/share/metainfo           the programs' AppStream metainfo
#   <prefix>/share/icons/hicolor      the programs' icons
#   <prefix>/share/mime/packages      the ".spj" document type
#   <prefix>/share/man/man1           Brisolt.1, Quennet.1
#   <prefix>/share/<program>/help     the programs' HTML help (docs/help)
#   <prefix>/share/doc/<package>      the package's changelog
#   <prefix>/lib/udev/rules.d         the USBTMC rule (or /etc/udev/rules.d
#                                     with BRISOLT_INSTALL_SYSTEM_UDEV=ON)
#
# Two components, as Debian splits a library: "runtime" (programs,
# libraries, data) and "development" (headers, the unversioned .so links,
# CMake and pkg-config files), the packages brisolt and brisolt-dev.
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
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

# find_package(<name>) files: <name>Config.cmake, its version file and the
# imported targets <name>::<target>.
function(_brisolt_install_package name)
  set(dest ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${dest} COMPONENT development)
  set(BRISOLT_PACKAGE_NAME ${name})
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PackageConfig.cmake.in
    ${PROJECT_BINARY_DIR}/install-files/${name}Config.cmake
    INSTALL_DESTINATION ${dest})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/install-files/${name}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/install-files/${name}Config.cmake
                ${PROJECT_BINARY_DIR}/install-files/${name}ConfigVersion.cmake
          DESTINATION ${dest} COMPONENT development)
endfunction()

# pkg-config file <module>.pc; its prefix is found from the file's own
# place, so an installed tree can be moved.
function(_brisolt_install_pkgconfig module description libs cflags)
  file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(BRISOLT_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  set(BRISOLT_PC_NAME ${module})
  set(BRISOLT_PC_DESCRIPTION "${description}")
  set(BRISOLT_PC_LIBS "${libs}")
  set(BRISOLT_PC_CFLAGS "${cflags}")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/library.pc.in
    ${PROJECT_BINARY_DIR}/install-files/${module}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/install-files/${module}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endfunction()

# A library for other code: its shared libraries (TARGETS, the first named
# after the package), its public headers (each installed at its include
# path, the part of its path after include/, below INCLUDE_SUBDIR if given),
# the CMake package and the pkg-config file of the same name in lower case.
function(_brisolt_install_public name)
  cmake_parse_arguments(P "" "DESCRIPTION;LIBS;CFLAGS" "TARGETS;HEADERS;INCLUDE_SUBDIRS" ${ARGN})
  foreach(target IN LISTS P_TARGETS)
    _brisolt_install_library(${target} ${name})
  endforeach()
  foreach(header IN LISTS P_HEADERS)
    # dir/include/a/b.h -> a; sub:dir/include/a/b.h -> sub/a
    set(sub "")
    if(header MATCHES "^([^:]+):(.*)$")
      set(sub "${CMAKE_MATCH_1}/")
      set(header "${CMAKE_MATCH_2}")
    endif()
    string(REGEX REPLACE "^.*/include/" "" folder ${header})
    get_filename_component(folder ${folder} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${sub}${folder}
            COMPONENT development)
  endforeach()
  _brisolt_install_package(${name})
  string(TOLOWER ${name} module)
  _brisolt_install_pkgconfig(${module} "${P_DESCRIPTION}" "${P_LIBS}" "${P_CFLAGS}")
endfunction()

if(TARGET Tolvarin)
  _brisolt_install_public(Tolvarin TARGETS Tolvarin
    HEADERS analysis/measure/include/tolvarin/tolvarin.h
    DESCRIPTION "Waveform measurements on 16-bit sample arrays" LIBS "-lTolvarin")
  # It calls nothing of the C library itself, so a linker that drops unused
  # libraries would leave libc out of its needs; a library names the C
  # library it runs on (and the run-time libraries of its language).
  target_link_options(Tolvarin PRIVATE LINKER:--no-as-needed)
endif()
if(TARGET Spectrel)
  _brisolt_install_public(Spectrel TARGETS Spectrel
    HEADERS analysis/fft/include/spectrel/spectrel.h
    DESCRIPTION "Windowed FFT magnitude spectrum" LIBS "-lSpectrel")
endif()
# Dravelin draws into the device contexts of libdravelin-gdi, whose header
# its own includes: both belong to the Dravelin package, with the trace
# library the device-context layer writes its debug lines to. The
# device-context header keeps its include path (platform/gdi/gdi.h) below a
# folder of the library's own name, include/dravelin-gdi.
set(_brisolt_gdi_include ${CMAKE_INSTALL_INCLUDEDIR}/dravelin-gdi)
if(TARGET platform_trace)
  set_target_properties(platform_trace PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${BRISOLT_SOVERSION})
endif()
if(TARGET Dravelin AND TARGET platform_gdi)
  _brisolt_install_public(Dravelin TARGETS Dravelin platform_gdi platform_trace
    HEADERS drawing/include/dravelin/dravelin.h dravelin-gdi:platform/gdi/include/platform/gdi/gdi.h
    DESCRIPTION "Oscilloscope display drawing primitives" LIBS "-lDravelin -ldravelin-gdi"
    CFLAGS "-I\${includedir}/dravelin-gdi")
  target_include_directories(platform_gdi PUBLIC $<INSTALL_INTERFACE:${_brisolt_gdi_include}>)
elseif(TARGET platform_gdi)
  _brisolt_install_library(platform_gdi)
  _brisolt_install_library(platform_trace)
endif()

# ---------------------------------------------------------------- programs
# A text file installed compressed (gzip -9n: no name, no time stamp, the
# same bytes on every build), as Debian keeps manual pages and changelogs.
function(_brisolt_install_gzipped file destination)
  cmake_parse_arguments(G "" "COMPONENT;SUBDIR" "" ${ARGN})
  if(NOT G_COMPONENT)
    set(G_COMPONENT runtime)
  endif()
  get_filename_component(name ${file} NAME)
  set(out_dir ${PROJECT_BINARY_DIR}/install-files/gz/${G_SUBDIR})
  set(out ${out_dir}/${name}.gz)
  file(MAKE_DIRECTORY ${out_dir})
  find_program(BRISOLT_GZIP gzip REQUIRED)
  execute_process(COMMAND ${BRISOLT_GZIP} -9nc ${file} OUTPUT_FILE ${out} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  install(FILES ${out} DESTINATION ${destination} COMPONENT ${G_COMPONENT})
endfunction()

# program: target; id: lower-case name of its desktop entry and icon;
# res: the folder holding <id>.desktop and icons/<id>.svg, <id>-<size>.png;
# LANGUAGE_DIR (optional): where below the prefix the program lists its
# language files, installed from res/language/*.lug.
function(_brisolt_install_program program id res)
  cmake_parse_arguments(P "" "LANGUAGE_DIR" "" ${ARGN})
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "${_program_rpath}")
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  install(FILES ${res}/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${id}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT runtime)
  _brisolt_install_gzipped(${PROJECT_SOURCE_DIR}/packaging/${program}.1 ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${res}/icons/${id}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT runtime)
  foreach(size IN LISTS _brisolt_icon_sizes)
    install(FILES ${res}/icons/${id}-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${id}.png COMPONENT runtime)
  endforeach()
  # Language files shipped with the program (none today: the built-in
  # English table is compiled in).
  file(GLOB lang_files ${res}/language/*.lug)
  if(lang_files AND P_LANGUAGE_DIR)
    install(FILES ${lang_files} DESTINATION ${P_LANGUAGE_DIR} COMPONENT runtime)
  endif()
endfunction()

if(TARGET Brisolt)
  # Each program lists the language files of its own folder below
  # "language" beside it, so neither offers the other's files.
  _brisolt_install_program(Brisolt brisolt ${PROJECT_SOURCE_DIR}/scope/ui/res
    LANGUAGE_DIR ${CMAKE_INSTALL_BINDIR}/language/brisolt)
  # The desktop learns the document type from this at install time.
  install(FILES ${PROJECT_SOURCE_DIR}/scope/ui/res/brisolt-document.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT runtime)
endif()
if(TARGET Quennet)
  _brisolt_install_program(Quennet quennet ${PROJECT_SOURCE_DIR}/editor/res
    LANGUAGE_DIR ${CMAKE_INSTALL_BINDIR}/language/quennet)
endif()

# Gives the user at the seat (the "uaccess" tag, which systemd-logind reads
# in 73-seat-late.rules: the rule's name sorts before it) and members of
# "plugdev" access to USBTMC instruments without root. udev reads
# /usr/lib/udev/rules.d and /usr/local/lib/udev/rules.d itself; for any other
# prefix the rule is linked into /etc/udev/rules.d by hand (README).
if(TARGET platform_visa)
  if(BRISOLT_INSTALL_SYSTEM_UDEV)
    set(_udev_dir /etc/udev/rules.d)
  else()
    set(_udev_dir lib/udev/rules.d)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/platform/visa/udev/70-brisolt-usbtmc.rules DESTINATION ${_udev_dir}
          COMPONENT runtime)
endif()

# The changelog of each package (a native package: changelog.gz).
set(BRISOLT_PACKAGE_MAINTAINER_DEFAULT "Brisolt developers <brisolt-packaging@example.org>")
if(DEFINED ENV{DEBEMAIL})
  if(DEFINED ENV{DEBFULLNAME})
    set(BRISOLT_PACKAGE_MAINTAINER_DEFAULT "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(BRISOLT_PACKAGE_MAINTAINER_DEFAULT "Brisolt developers <$ENV{DEBEMAIL}>")
  endif()
endif()
set(BRISOLT_PACKAGE_MAINTAINER "${BRISOLT_PACKAGE_MAINTAINER_DEFAULT}" CACHE STRING
  "Maintainer of the Debian packages, \"Name <address>\" (default: DEBFULLNAME and DEBEMAIL of the environment)")
if(NOT BRISOLT_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$"
   OR BRISOLT_PACKAGE_MAINTAINER MATCHES "@(localhost|localdomain)")
  message(FATAL_ERROR "BRISOLT_PACKAGE_MAINTAINER '${BRISOLT_PACKAGE_MAINTAINER}' is not \"Name <address>\" "
                      "with a mail host")
endif()
string(TIMESTAMP _brisolt_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(_package brisolt:runtime brisolt-dev:development)
  string(REPLACE ":" ";" _package ${_package})
  list(GET _package 0 _name)
  list(GET _package 1 _component)
  set(BRISOLT_CHANGELOG_PACKAGE ${_name})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
    ${PROJECT_BINARY_DIR}/install-files/${_name}/changelog @ONLY)
  _brisolt_install_gzipped(${PROJECT_BINARY_DIR}/install-files/${_name}/changelog
    ${CMAKE_INSTALL_DATADIR}/doc/${_name} COMPONENT ${_component} SUBDIR ${_name})
endforeach()

# ---------------------------------------------------------------- Debian package
# `cpack -G DEB` in the build tree gives brisolt_<version>_<arch>.deb (the
# programs and the libraries) and brisolt-dev_<version>_<arch>.deb (what
# code that uses the libraries builds with). Only for the suite built on
# its own: inside another project, that project packages.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisolt)
set(CPACK_PACKAGE_VENDOR "Brisolt developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's summary is the first line of its description below (with
# CPACK_PACKAGE_DESCRIPTION_SUMMARY set, both packages would get that one).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRISOLT_PACKAGE_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME brisolt)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION science)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Oscilloscope client, waveform editor and their libraries
Brisolt drives a four-channel storage oscilloscope with signal generator
and logic channels over USB, LAN or a serial line; Quennet edits arbitrary
waveforms and downloads them into the instrument. The package also holds
the measurement (Tolvarin), FFT (Spectrel) and drawing (Dravelin) libraries
the programs use.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME brisolt-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "brisolt (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "Headers and build files of the Tolvarin, Spectrel and Dravelin libraries
The C headers of the measurement (Tolvarin) and FFT (Spectrel) libraries,
the C++ headers of the drawing library (Dravelin) and its device contexts,
with their CMake packages (find_package) and pkg-config files.")
# Dependencies from the libraries the programs and libraries link
# (dpkg-shlibdeps), plus the fonts the device-context layer substitutes for
# the Windows faces.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
# The libraries are made known to the dynamic linker by dpkg's ldconfig
# trigger, not by maintainer scripts: the packages carry none.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_no_maintscripts.cmake)
include(CPack)
