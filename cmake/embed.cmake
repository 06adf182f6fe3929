# Turns a file into a C++ source holding its bytes.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> [-DPROGRAM=Scope|Editor] -P embed.cmake
# With PROGRAM the source also installs the bytes as that program's built-in
# language file while the program starts (static initialisation).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  " bytes "${bytes}")
set(install "")
if(PROGRAM)
  if(NOT PROGRAM MATCHES "^(Scope|Editor)$")
    message(FATAL_ERROR "embed.cmake: PROGRAM must be Scope or Editor, not '${PROGRAM}'")
  endif()
  set(install "
#include <common/lang/langres.h>

namespace {
const bool kInstalled = (InstallBuiltInLanguageFile(LanguageProgram::${PROGRAM},
                                                    {scope::embedded::${SYMBOL}, scope::embedded::${SYMBOL}_size}),
                         true);
}  // namespace
")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include <cstddef>

namespace scope::embedded {
// One byte more than the file so that an empty file still gives an array.
extern const unsigned char ${SYMBOL}[] = {
  ${bytes}0x00};
extern const std::size_t ${SYMBOL}_size = ${size};
}  // namespace scope::embedded
${install}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
