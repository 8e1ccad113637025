# Writes a C++ source that defines `std::string_view weft::<FUNCTION>()` returning the bytes of INPUT.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -P embed_text.cmake
file(READ "${INPUT}" text)
string(FIND "${text}" ")weft_embed\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter used to embed it")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\nnamespace weft {\n\nstd::string_view ${FUNCTION}() {\n  static constexpr char text[] = R\"weft_embed(${text})weft_embed\";\n  return {text, sizeof(text) - 1};\n}\n\n}  // namespace weft\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
