// Writing the asset table's build files: the blob of compressed bodies, the assembler file that links
// it in, and the C++ index. Files whose content is unchanged are left untouched, so the build
// recompiles and relinks only when the web build really changed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "packing.hpp"

namespace assetgen {

// Writes <name>_assets.blob, <name>_assets.s and <name>_assets_index.cpp into `dir`; the index
// defines korth::<name>_asset_index() over the blob symbol korth_<name>_assets_blob.
void emit_table(const std::vector<PackedFile>& files, const std::filesystem::path& dir, const std::string& name);

}  // namespace assetgen
