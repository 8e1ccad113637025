// Whole-file replacement that never leaves a half-written file behind: a crash leaves the old or the new file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "weft/result.hpp"

namespace weft::services {

// Writes `bytes` to a temporary file beside `target`, fsyncs it, gives it `mode`, renames it over
// `target` and fsyncs the folder. Creates missing parent folders (mode 0700).
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode);
// The same with the whole content of the open file `source_fd`, copied piece by piece.
Result<void> copy_file_atomically(const std::filesystem::path& target, int source_fd, mode_t mode);

// The whole file; none when it does not exist.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path);

}  // namespace weft::services
