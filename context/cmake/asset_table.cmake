# korth_add_asset_table(<name> <input folder> [<file or target the table depends on>...])
# Packs every file under the input folder into a static library `korth_<name>_assets` that defines
# korth::<name>_asset_index(). The compressed bodies stay out of C++ sources: one blob, linked in by
# the assembler.
set(KORTH_ASSET_QUALITY 9 CACHE STRING
    "Brotli quality (0-11) of the embedded assets: 9 packs ~50 MB in seconds; 11 saves ~10% on scripts at ~10x the time")

function(korth_add_asset_table name input)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/assets/${name}")
  set(blob "${out}/${name}_assets.blob")
  set(assembly "${out}/${name}_assets.s")
  set(index "${out}/${name}_assets_index.cpp")
  add_custom_command(
    OUTPUT "${blob}" "${assembly}" "${index}"
    COMMAND korth-assetgen --input "${input}" --output "${out}" --name "${name}" --cache "${out}/cache"
            --quality "${KORTH_ASSET_QUALITY}"
    DEPENDS korth-assetgen ${ARGN}
    COMMENT "Packing the ${name} asset table from ${input}"
    VERBATIM)
  # The assembler does not report .incbin files as dependencies.
  set_source_files_properties("${assembly}" PROPERTIES OBJECT_DEPENDS "${blob}")
  add_library(korth_${name}_assets STATIC "${assembly}" "${index}")
  target_link_libraries(korth_${name}_assets PUBLIC korth_asset_table)
endfunction()
