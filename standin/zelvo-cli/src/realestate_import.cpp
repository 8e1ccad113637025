/*
 * Turns the content of a file into listing records that import_listings can store.
 * read_import_file fetches the bytes from the import folder, and parse_import checks their
 * encoding and hands them to the CSV or the JSON parser. Both parsers pass each record through
 * normalise_listing, so later steps see one shape whatever the format was. Nothing is kept between
 * calls, and the first bad record throws, which ends the whole import before anything has been
 * stored.
 */
#include "realestate_import.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "confinement.hpp"
#include "http_types.hpp"
#include "utf8.hpp"

namespace zelvo::realestate {
namespace fs = std::filesystem;

namespace {

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which the bytes of accented UTF-8 letters are where char is signed.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view s) {
  auto start = s.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  auto end = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(start, end - start + 1));
}

// A plain decimal number ("12", "-3.5"), as CSV cells carry them.
std::optional<double> plain_number(const std::string& text) {
  // from_chars takes no leading plus sign or space and ignores the locale. The fixed format stops
  // at an exponent, so "1e5" ends early at the "e" and fails the end check below, as "12abc" does;
  // isfinite drops "inf" and "nan".
  if (text.empty() || text.size() > 40) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Whole values become integers, so a cell "3" is stored as 3 and not 3.0. Below 9e15, a little
// under 2^53, a double holds whole numbers exactly and the cast cannot overflow.
json number_json(double value) {
  if (std::floor(value) == value && std::fabs(value) < 9e15) return static_cast<std::int64_t>(value);
  return value;
}

// Splits the text in one pass, with `quoted` deciding whether commas and line ends are data or
// separators. The line a,"b ""c"", d" gives two cells: a and b "c", d.
std::vector<std::vector<std::string>> csv_rows(std::string_view text) {
  // A byte order mark would otherwise become part of the first column name, since trim does not
  // remove it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  // Set by the first character of a cell. A quote opens a quoted value only before that, so the
  // one in 5"2 stays as text.
  bool cell_started = false;
  std::size_t line = 1;
  std::size_t quote_line = 0;
  auto end_cell = [&] {
    row.push_back(std::move(cell));
    cell.clear();
    cell_started = false;
  };
  auto end_row = [&] {
    end_cell();
    // An empty line arrives here as a single blank cell and is dropped; a line of bare commas has
    // several cells and is kept.
    bool blank = row.size() == 1 && trim(row[0]).empty();
    if (!blank) rows.push_back(std::move(row));
    row.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // Line ends inside quotes count too, so that quote_line names the right line when a later
        // quote is left open.
        if (c == '\n') ++line;
        cell += c;
      }
      continue;
    }
    if (c == '"' && !cell_started) {
      quoted = true;
      cell_started = true;
      quote_line = line;
    } else if (c == ',') {
      end_cell();
    } else if (c == '\n') {
      end_row();
      ++line;
    } else if (c == '\r') {
      // part of a CRLF line end
    } else {
      cell += c;
      cell_started = true;
    }
  }
  if (quoted)
    throw bad_request("Line " + std::to_string(quote_line) +
                      " of the CSV file opens a quoted value that is never closed.");
  // Stores a last line that has no line end. After a final "\n" both are empty, and no extra row
  // appears.
  if (!cell.empty() || !row.empty()) end_row();
  return rows;
}

std::vector<json> parse_csv(std::string_view content) {
  auto rows = csv_rows(content);
  if (rows.empty())
    throw bad_request("The CSV file is empty. Its first line names the columns, such as code,price,status,address.");
  std::vector<std::string> header;
  for (const auto& name : rows[0]) header.push_back(lower(trim(name)));
  for (const auto& name : header) {
    if (name.empty()) throw bad_request("The first line of the CSV file has a column without a name.");
  }
  std::vector<json> out;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    // Rows are counted with the header as row 1, so the first record is row 2. Blank lines are
    // gone by now and are not counted.
    auto where = "row " + std::to_string(r + 1) + " of the CSV file";
    if (row.size() > header.size()) throw bad_request("The " + where + " has more values than the header has columns.");
    json record = json::object();
    for (std::size_t c = 0; c < row.size(); ++c) {
      auto value = trim(row[c]);
      // An empty cell leaves its member out, so the record gets the default for a missing value
      // instead of failing the non-empty check in normalise_listing.
      if (value.empty()) continue;
      const auto& name = header[c];
      // These stay text even when they look like numbers: a code "007" must not turn into 7, and
      // normalise_listing accepts only strings here.
      if (name == "code" || name == "status" || name == "ward") {
        record[name] = value;
      } else if (auto number = plain_number(value)) {
        record[name] = number_json(*number);
      } else if (name == "price") {
        throw bad_request("The price in " + where + " is not a number of VND: write it as digits, such as 2500000000.");
      } else {
        record[name] = value;
      }
    }
    out.push_back(normalise_listing(record, where));
  }
  return out;
}

ImportDocument parse_json(std::string_view content) {
  auto value = json::parse(content, nullptr, false);
  if (value.is_discarded())
    throw bad_request("The import is not valid JSON. Send a list of listings or {\"listings\": [...]}.");
  ImportDocument doc;
  // Points into `value` to spare a copy of the list, so `value` has to outlive the loop at the
  // end.
  const json* list = &value;
  if (value.is_object()) {
    if (!value.contains("listings") || !value["listings"].is_array()) {
      throw bad_request("The JSON import needs a \"listings\" list.");
    }
    list = &value["listings"];
    if (value.contains("tags")) {
      // Parsed a second time because json sorts the members of an object by name, while
      // ordered_json keeps them as written.
      auto ordered = nlohmann::ordered_json::parse(content, nullptr, false);
      const auto& tags = ordered["tags"];
      if (!tags.is_array()) throw bad_request("\"tags\" of the JSON import must be a list of tag definitions.");
      for (std::size_t i = 0; i < tags.size(); ++i) {
        const auto& def = tags[i];
        if (!def.is_object() || !def.contains("key") || !def["key"].is_string() ||
            def["key"].get<std::string>().empty() || !def.contains("type") || !def["type"].is_string()) {
          throw bad_request("Tag definition " + std::to_string(i + 1) +
                            " of the import needs a \"key\" and a \"type\".");
        }
      }
      // Set only when "tags" is present. An empty list still counts as a catalogue and replaces
      // the stored one.
      doc.catalog = tags;
    }
  } else if (!value.is_array()) {
    throw bad_request("The JSON import must be a list of listings or {\"listings\": [...]}.");
  }
  doc.listings.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i)
    doc.listings.push_back(normalise_listing((*list)[i], "listing " + std::to_string(i + 1)));
  return doc;
}

}  // namespace

json normalise_listing(const json& in, const std::string& where) {
  if (!in.is_object()) throw bad_request("The " + where + " is not an object.");
  // Starts from the given tags and lets the loop write over them, so a top-level member wins:
  // {"area": 60, "tags": {"area": 50}} ends with an area of 60.
  json out = {{"tags", json::object()}};
  if (in.contains("tags")) {
    if (!in["tags"].is_object()) throw bad_request("\"tags\" of the " + where + " must be an object.");
    out["tags"] = in["tags"];
  }
  for (const auto& [key, value] : in.items()) {
    // The database assigns its own id and times, so those of the record are dropped.
    if (key == "tags" || key == "id" || key == "createdAt" || key == "updatedAt") continue;
    if (key == "code" || key == "status") {
      if (!value.is_string() || value.get<std::string>().empty())
        throw bad_request("\"" + key + "\" of the " + where + " must be a non-empty text.");
      out[key] = value;
    } else if (key == "price") {
      // The type is tested first because get<double> throws on a non-number. Fractions pass here
      // and are rounded by whole_vnd when the listing is stored.
      if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
          value.get<double>() > 1e15) {
        throw bad_request("\"price\" of the " + where + " must be a number of VND, 0 or more.");
      }
      out["price"] = value;
    } else if (key == "ward") {
      if (!value.is_string()) throw bad_request("\"ward\" of the " + where + " must be a text.");
      out["tags"]["ward"] = value;
    } else if (!value.is_null()) {
      // A null member is left out, whereas nulls inside the given `tags` were copied with them.
      out["tags"][key] = value;
    }
  }
  return out;
}

ImportDocument parse_import(std::string_view content, std::string_view filename) {
  // Checked before parsing because the tags are later written with dump(), which throws on invalid
  // UTF-8.
  if (!is_valid_utf8(content)) throw bad_request("The import is not UTF-8 text. Save the file as UTF-8 and try again.");
  auto name = lower(filename);
  auto ends_with = [&](std::string_view suffix) {
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (ends_with(".json")) return parse_json(content);
  if (ends_with(".csv")) return ImportDocument{parse_csv(content), std::nullopt};
  if (!name.empty() && fs::path(name).has_extension()) {
    throw bad_request("Listings are imported from .json or .csv files, not \"" + fs::path(name).extension().string() +
                      "\".");
  }
  // Skips white space and the bytes of a byte order mark to reach the first real character. Blank
  // content falls through to the CSV parser, which reports an empty file.
  auto first = content.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (first != std::string_view::npos && (content[first] == '[' || content[first] == '{')) return parse_json(content);
  return ImportDocument{parse_csv(content), std::nullopt};
}

std::string read_import_file(const std::string& import_dir, const std::string& requested) {
  if (requested.empty())
    throw bad_request("Give the file to import in \"path\", relative to the import folder " + import_dir + ".");
  // System calls end a path at the first NUL, so the path opened would differ from the one
  // checked.
  if (requested.find('\0') != std::string::npos) throw bad_request("The import path holds a NUL character.");
  std::error_code ec;
  fs::create_directories(import_dir, ec);
  auto refused = [&] {
    return forbidden("Listings are imported only from the import folder " + import_dir +
                     ". Copy the file there and give its name.");
  };
  // The text first: a path that climbs out is refused whether or not it exists.
  auto relative = confinement::relative_path(import_dir, requested);
  if (!relative || relative->empty()) throw refused();
  // The file type is known only after opening. O_NONBLOCK keeps a FIFO without a writer from
  // hanging the call, and O_NOCTTY keeps a terminal from becoming the controlling one.
  auto opened = confinement::Root(import_dir).open(*relative, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (opened.error == EXDEV || opened.error == ELOOP) throw refused();
  if (!opened.fd) throw not_found("There is no file " + requested + " in the import folder " + import_dir + ".");
  struct stat st {};
  // Asks the open descriptor, not the path, so the checks concern the very file that is read below
  // even if its name is replaced meanwhile.
  if (::fstat(opened.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw bad_request(requested + " is not a file.");
  // A hard link is the same file as its other names, which may lie anywhere on the disk; nothing
  // tells which name came first, so a file with several is refused.
  if (st.st_nlink > 1) {
    throw forbidden(requested + " has other names (hard links) and may be a file from outside the import folder " +
                    import_dir + ". Copy the file there instead of linking it.");
  }
  // Tested before reading, so an oversized file never fills memory. Exactly 268435456 bytes still
  // pass.
  if (static_cast<std::size_t>(st.st_size) > kImportFileLimit) {
    throw bad_request(requested + " is larger than 256 MiB; split it into smaller files.");
  }
  return confinement::read_all(opened.fd.get());
}

}  // namespace zelvo::realestate
