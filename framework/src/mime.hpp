// MIME types of own-content responses.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace weft {

// The type recognised from the body's leading bytes, or empty when the content says nothing more
// specific than plain text.
std::string_view mime_from_content(std::span<const std::uint8_t> body);

// The type for the path's extension (letter case ignored); "application/octet-stream" when unknown.
std::string_view mime_from_extension(std::string_view path);

// The response type: by content where it is recognisable, else by extension; SVG always by extension,
// since an SVG file's leading bytes look like generic XML or HTML.
std::string_view mime_type_for(std::string_view path, std::span<const std::uint8_t> body);

}  // namespace weft
