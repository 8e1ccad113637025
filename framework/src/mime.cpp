/*
 * Picks the MIME type for a response from the body's first bytes and, failing that, from the
 * path's extension. Content goes through a check for an opening HTML tag, a table of fixed
 * signatures and then the RIFF container, and the first match wins. An empty view means no match
 * by content, and the caller falls back to the extension table. The results are views of string
 * literals, so they stay valid after the path and body are gone.
 */
#include "mime.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace weft {
namespace {

// The size is compared first, so a short body fails instead of being read past its end. The cast
// matters where char is signed: '\x89' would be negative there and not equal the byte 137.
bool starts_with(std::span<const std::uint8_t> body, std::string_view magic, std::size_t offset = 0) {
  return body.size() >= offset + magic.size() &&
         std::equal(magic.begin(), magic.end(), body.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

bool looks_like_html(std::span<const std::uint8_t> body) {
  static constexpr std::array<std::string_view, 17> openings = {
      "<!doctype html", "<html",  "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table", "<a",
      "<style",         "<title", "<b",    "<body",   "<br",     "<p",  "<!--"};
  std::size_t i = 0;
  while (i < body.size() &&
         (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r' || body[i] == '\f'))
    ++i;
  for (std::string_view opening : openings) {
    std::size_t end = i + opening.size();
    // A byte must follow the tag because the terminator is read below, so a body of just "<html"
    // does not count.
    if (end >= body.size()) continue;
    bool match = true;
    for (std::size_t k = 0; k < opening.size() && match; ++k)
      match = std::tolower(body[i + k]) == static_cast<unsigned char>(opening[k]);
    // The name must end there: "<b" must not match "<base".
    if (match && (body[end] == ' ' || body[end] == '>')) return true;
  }
  return false;
}

// A magic that contains zero bytes needs its length spelled out, since a view built from a plain
// literal stops at the first zero.
struct Signature {
  std::string_view magic;
  std::string_view mime;
};

// Formats whose leading bytes identify them without doubt. ID3 tags are left out on purpose: they
// precede AAC as well as MP3 streams, so the extension decides those.
constexpr Signature signatures[] = {
    {"\x89PNG\r\n\x1A\n", "image/png"},
    {"\xFF\xD8\xFF", "image/jpeg"},
    {"GIF87a", "image/gif"},
    {"GIF89a", "image/gif"},
    {std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
    {"%PDF-", "application/pdf"},
    {"wOFF", "font/woff"},
    {"wOF2", "font/woff2"},
    {"OTTO", "font/otf"},
    {std::string_view("\x00\x01\x00\x00\x00", 5), "font/ttf"},
    {std::string_view("\x00"
                      "asm",
                      4),
     "application/wasm"},
    {"\xFF\xF1", "audio/aac"},
    {"\xFF\xF9", "audio/aac"},
    {"\xFF\xFB", "audio/mpeg"},
    {"\xFF\xF3", "audio/mpeg"},
    {"OggS", "audio/ogg"},
    {"fLaC", "audio/flac"},
    {"\x1A\x45\xDF\xA3", "video/webm"},
    {"\x1F\x8B", "application/gzip"},
    {"PK\x03\x04", "application/zip"},
};

struct Extension {
  std::string_view extension;
  std::string_view mime;
};

constexpr Extension extensions[] = {
    {"html", "text/html"},        {"htm", "text/html"},
    {"js", "text/javascript"},    {"mjs", "text/javascript"},
    {"css", "text/css"},          {"json", "application/json"},
    {"map", "application/json"},  {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},     {"png", "image/png"},
    {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},         {"webp", "image/webp"},
    {"avif", "image/avif"},       {"ico", "image/x-icon"},
    {"woff", "font/woff"},        {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},          {"otf", "font/otf"},
    {"wasm", "application/wasm"}, {"aac", "audio/aac"},
    {"mp3", "audio/mpeg"},        {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},         {"txt", "text/plain"},
    {"xml", "application/xml"},   {"pdf", "application/pdf"},
    {"csv", "text/csv"},
};

// A dot before the last separator belongs to a folder: "v1.2/readme" gives "", while
// "img/Logo.PNG" gives "png". Lower case matches the spelling in the table.
std::string extension_of(std::string_view path) {
  auto dot = path.rfind('.');
  auto separator = path.find_last_of("/\\");
  if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) return {};
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

std::string_view mime_from_content(std::span<const std::uint8_t> body) {
  if (looks_like_html(body)) return "text/html";
  for (const Signature& s : signatures)
    if (starts_with(body, s.magic)) return s.mime;
  // Several formats share the RIFF header; the four bytes after it hold a size, and the name of
  // the format follows at offset 8.
  if (starts_with(body, "RIFF")) {
    if (starts_with(body, "WEBP", 8)) return "image/webp";
    if (starts_with(body, "WAVE", 8)) return "audio/wav";
  }
  return {};
}

// An empty extension equals no table entry, so it ends in the default as well.
std::string_view mime_from_extension(std::string_view path) {
  std::string extension = extension_of(path);
  for (const Extension& e : extensions)
    if (e.extension == extension) return e.mime;
  return "application/octet-stream";
}

std::string_view mime_type_for(std::string_view path, std::span<const std::uint8_t> body) {
  if (extension_of(path) != "svg")
    if (std::string_view sniffed = mime_from_content(body); !sniffed.empty()) return sniffed;
  return mime_from_extension(path);
}

}  // namespace weft
