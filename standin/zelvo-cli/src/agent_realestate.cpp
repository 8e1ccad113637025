/*
 * Plays the real-estate tool steps of a scripted turn and answers two commands that list records,
 * all on the data of the turn's directory. A step opens a tool part with turn.tool and ends it
 * with turn.done or turn.fail, its output being Markdown. The steps run in a fixed order, since
 * the last one needs the customer record that the update returns. The two commands fetch a page of
 * records and share one function for the table, the title and the closing sentence. Values are
 * escaped on their way into a row, because the table builder joins them as they are.
 */
#include "agent_realestate.hpp"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "http_types.hpp"
#include "realestate_db.hpp"
#include "realestate_match.hpp"
#include "realestate_query.hpp"

namespace zelvo::agent {
namespace {

using realestate::RealEstateDb;

constexpr const char* kClientChanged = "zelvo.client.changed";

// The statement the analysis step runs; the backticks quote a table name, as SQLite allows, and
// the page must keep them inside its code block.
constexpr const char* kDistrictSql =
    "SELECT json_extract(tags, '$.district') AS \"Quận\", COUNT(*) AS \"Số tin\",\n"
    "       ROUND(AVG(price) / 1e9, 2) AS \"Giá TB (tỷ)\"\n"
    "FROM `listing`\n"
    "WHERE status = 'active' AND category = 'sale'\n"
    "GROUP BY 1\n"
    "ORDER BY 2 DESC, 1\n"
    "LIMIT 5";

// One cell of a Markdown table: a pipe would end the cell and a line break the row.
std::string cell(const json& value) {
  // A string is taken raw because dump() would put quotes around it. Null becomes an empty cell,
  // and other values appear as their JSON text, such as 72 or true.
  std::string text = value.is_string() ? value.get<std::string>() : value.is_null() ? "" : value.dump();
  std::string out;
  for (char c : text) {
    if (c == '|') out += "\\|";
    else if (c == '\n' || c == '\r') out += ' ';
    else out += c;
  }
  return out;
}

// Expects cells that are already escaped and rows as wide as the header. One column "A" with one
// row "1" gives "| A |", "|---|" and "| 1 |" on three lines, with no line break at the end.
// Without rows, the header and separator remain.
std::string table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
  std::string out = "|";
  for (const auto& h : header) out += " " + h + " |";
  out += "\n|";
  for (std::size_t i = 0; i < header.size(); ++i) out += "---|";
  for (const auto& row : rows) {
    out += "\n|";
    for (const auto& value : row) out += " " + value + " |";
  }
  return out;
}

// "3.5 tỷ", "850 triệu": how the agent writes money in its answers.
std::string money(const json& amount) {
  if (!amount.is_number()) return "—";
  double value = amount.get<double>();
  char buffer[64];
  // The unit follows the absolute value, so negative amounts switch at the same size. The test
  // comes before rounding: 999,999,999 is still below 1e9 and prints as "1000 triệu", not "1.0
  // tỷ".
  if (std::fabs(value) >= 1e9) std::snprintf(buffer, sizeof buffer, "%.1f tỷ", value / 1e9);
  else std::snprintf(buffer, sizeof buffer, "%.0f triệu", value / 1e6);
  return buffer;
}

// The agent writes a customer's status and readiness the way the page labels them, as a person
// reads them, not as stored; a value outside the tables stays as it is.
std::string label(const json& value, const std::vector<std::pair<std::string, std::string>>& labels) {
  // The first matching key wins and its text is returned unescaped, so the labels themselves must
  // hold no pipe or line break. Anything unmatched, null included, goes through cell and can still
  // stand in a table.
  if (value.is_string())
    for (const auto& [key, text] : labels)
      if (value.get<std::string>() == key) return text;
  return cell(value);
}

std::string status_label(const json& value) {
  return label(value, {{"new", "Mới"},
                       {"active", "Đang tư vấn"},
                       {"negotiating", "Đang thương lượng"},
                       {"closed_won", "Chốt thành công"},
                       {"closed_lost", "Không chốt"},
                       {"inactive", "Không hoạt động"}});
}

std::string readiness_label(const json& value) {
  return label(value, {{"hot", "🔥 Hot"}, {"warm", "🟡 Warm"}, {"cold", "🔵 Cold"}});
}

std::string text_tag(const json& record, const char* key) {
  // The record is const, so this lookup cannot add a missing key: the record must have "tags",
  // though its value need not be an object.
  const auto& tags = record["tags"];
  // An absent tag shows as a dash, while a tag stored as null passes through cell and leaves the
  // cell empty.
  return tags.is_object() && tags.contains(key) ? cell(tags[key]) : "—";
}

void database(Turn& turn, RealEstateDb& data) {
  // The part is opened before the query runs, so that an error has a part to be reported on.
  auto p = turn.tool("database", {{"description", "Số tin đang bán theo quận"}, {"sql", kDistrictSql}});
  try {
    // The query goes by the database's path and not through the data object. Its second sort key,
    // the district, settles the order of districts with equal counts, so unchanged data gives the
    // same table.
    auto result = realestate::run_read_only_query(data.path(), kDistrictSql);
    std::vector<std::string> header;
    for (const auto& column : result["columns"]) header.push_back(cell(column));
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : result["rows"]) {
      std::vector<std::string> cells;
      for (const auto& value : row) cells.push_back(cell(value));
      rows.push_back(std::move(cells));
    }
    // This number is the count of rows in the table, at most five because of the LIMIT, and not
    // the number of districts that have listings.
    auto output = table(header, rows) + "\n\n" + std::to_string(rows.size()) + " quận có nhiều tin đang bán nhất.";
    turn.done(p, output, {{"rowCount", result["rowCount"]}}, "Số tin đang bán theo quận");
  } catch (const ApiError& error) {
    // Only ApiError ends the part as failed and lets the later steps go on; any other exception
    // leaves this function.
    turn.fail(p, error.what());
  }
}

void listing(Turn& turn, RealEstateDb& data) {
  realestate::ListingFilter filter;
  filter.status = "active";
  filter.category = "sale";
  filter.limit = 1;
  auto page = data.listings(filter);
  auto p = turn.tool("listing", {{"action", "search"}, {"status", "active"}, {"category", "sale"}, {"limit", 1}});
  // An empty result must be caught here, because the code below reads the first element. The
  // failure ends only this step, and the customer update still follows.
  if (page["data"].empty()) {
    turn.fail(p, "No listing is for sale.");
    return;
  }
  // Refers into page, which therefore has to live until the output is built.
  const auto& found = page["data"][0];
  auto code = found["code"].get<std::string>();
  auto output = "**" + code + "** — " + text_tag(found, "address") + "\n\n" +
                table({"Thuộc tính", "Giá trị"}, {{"Giá", money(found["price"])},
                                                  {"Loại", text_tag(found, "property_type")},
                                                  {"Diện tích (m²)", text_tag(found, "area")},
                                                  {"Phòng ngủ", text_tag(found, "bedrooms")},
                                                  {"Quận", text_tag(found, "district")}});
  turn.done(p, output, {{"title", code}, {"id", found["id"]}}, code);
}

// The first new customer is taken into negotiation: the stored record changes and the page hears of it.
std::optional<json> update_client(Turn& turn, RealEstateDb& data) {
  // The update below moves the customer out of this filter, so a repeated run takes another new
  // customer until none is left.
  realestate::ClientFilter filter;
  filter.status = "new";
  filter.limit = 1;
  auto page = data.clients(filter);
  auto p = turn.tool("client", {{"action", "update"}, {"status", "negotiating"}, {"readiness", "hot"}});
  if (page["data"].empty()) {
    turn.fail(p, "No new customer to update.");
    return std::nullopt;
  }
  // Still holds the values from before the update, since page is a separate copy; the "Trước"
  // column depends on that.
  const auto& before = page["data"][0];
  std::int64_t id = before["id"].get<std::int64_t>();
  auto after = data.update_client(id, {{"status", "negotiating"}, {"readiness", "hot"}}, now_ms());
  // The customer was found a moment ago but can be gone by the time of the update. Then no event
  // is sent and the caller skips the matching.
  if (!after) {
    turn.fail(p, "Customer " + std::to_string(id) + " does not exist. They may have been deleted.");
    return std::nullopt;
  }
  // Sent only once the update has succeeded, so a page that reloads on this event finds the new
  // values.
  turn.app().emit(turn.directory(), kClientChanged, {{"id", id}, {"action", "updated"}});
  auto name = (*after)["name"].get<std::string>();
  auto output = "Đã cập nhật khách hàng **" + cell(name) + "**:\n\n" +
                table({"Trường", "Trước", "Sau"},
                      {{"Trạng thái", status_label(before["status"]), status_label((*after)["status"])},
                       {"Độ nóng", readiness_label(before["readiness"]), readiness_label((*after)["readiness"])}});
  turn.done(p, output, {{"title", name}, {"id", id}}, name);
  // The updated record, not the one found first, is what the matching works on.
  return after;
}

void match(Turn& turn, RealEstateDb& data, const json& client) {
  auto name = client["name"].get<std::string>();
  auto p = turn.tool("match", {{"clientId", client["id"]}});
  auto matches = realestate::listings_for_client(data, client);
  std::vector<std::vector<std::string>> rows;
  for (const auto& m : matches) {
    // Keeps the first five in the order given. With eight matches the table has five rows, while
    // the "count" in the metadata below is still 8.
    if (rows.size() == 5) break;
    std::string reasons;
    // Joins without a leading separator: reasons a and b become "a; b". Each is escaped by itself,
    // since the joined text goes into the table unchanged.
    for (const auto& reason : m["reasons"]) reasons += (reasons.empty() ? "" : "; ") + cell(reason);
    rows.push_back(
        {cell(m["listing"]["code"]), money(m["listing"]["price"]), std::to_string(m["score"].get<int>()), reasons});
  }
  // Having no match is a normal answer, so the part ends as done with a sentence instead of as
  // failed.
  auto output = rows.empty() ? "Chưa có căn nào phù hợp với **" + cell(name) + "**."
                             : "Các căn phù hợp nhất với **" + cell(name) + "**:\n\n" +
                                   table({"Mã", "Giá", "Điểm", "Lý do"}, rows);
  turn.done(p, output, {{"title", name}, {"count", matches.size()}}, name);
}

// How many records a command's table shows; the tabs of the side panel show them all.
constexpr int kCommandRows = 10;

// What differs between the record commands. The row function must return its cells escaped and in
// the order of the header; being a plain function pointer, it accepts only lambdas that capture
// nothing.
struct RecordList {
  const char* tool;
  std::string noun;   // "tin", "khách hàng"
  std::string tab;    // the side panel's tab that shows them all
  std::string empty;  // the output when there is none
  std::vector<std::string> header;
  std::vector<std::string> (*row)(const json& record);
};

// A command's answer: the newest records of `page` as the tool's table, their count as its title.
// Returns the sentence the reply ends with.
std::string answer_with_records(Turn& turn, const RecordList& list, const json& page) {
  // The limit here only describes the call. The rows are not cut in this function, so the caller
  // must have fetched the page with the same limit.
  auto p = turn.tool(list.tool, {{"action", "list"}, {"limit", kCommandRows}});
  auto total = page["total"].get<std::int64_t>();
  std::vector<std::vector<std::string>> rows;
  for (const auto& record : page["data"]) rows.push_back(list.row(record));
  // The title uses the page's total, the closing sentence the rows shown. With a total of 37 and
  // ten rows, the title says 37 and the sentence says 10.
  auto title = std::to_string(total) + " " + list.noun;
  auto output = rows.empty() ? list.empty : "**" + title + "**, mới nhất trước:\n\n" + table(list.header, rows);
  turn.done(p, output, {{"title", title}, {"count", total}}, title);
  return "Đây là " + std::to_string(rows.size()) + " " + list.noun + " mới nhất. Mở tab " + list.tab +
         " để xem tất cả.";
}

}  // namespace

std::string listings_command(Turn& turn) {
  realestate::ListingFilter filter;
  filter.limit = kCommandRows;
  auto page = turn.app().realestate().at(turn.directory()).listings(filter);
  return answer_with_records(turn,
                             {"listing",
                              "tin",
                              "Kho hàng",
                              "Kho hàng chưa có tin nào.",
                              {"Mã", "Giá", "Trạng thái", "Loại", "Diện tích (m²)", "Quận"},
                              [](const json& l) -> std::vector<std::string> {
                                // The status is shown as stored, unlike a customer's, which is
                                // turned into a label.
                                return {cell(l["code"]),     money(l["price"]),
                                        cell(l["status"]),   text_tag(l, "property_type"),
                                        text_tag(l, "area"), text_tag(l, "district")};
                              }},
                             page);
}

std::string customers_command(Turn& turn) {
  realestate::ClientFilter filter;
  filter.limit = kCommandRows;
  auto page = turn.app().realestate().at(turn.directory()).clients(filter);
  return answer_with_records(turn,
                             {"client",
                              "khách hàng",
                              "Khách hàng",
                              "Chưa có khách hàng nào.",
                              {"Tên", "Điện thoại", "Trạng thái", "Độ nóng"},
                              [](const json& c) -> std::vector<std::string> {
                                // The phone may be missing from a record and then shows as a dash.
                                // The other fields are read without a check and must be present.
                                return {cell(c["name"]), c.contains("phone") ? cell(c["phone"]) : "—",
                                        status_label(c["status"]), readiness_label(c["readiness"])};
                              }},
                             page);
}

void realestate_tools(Turn& turn) {
  auto& data = turn.app().realestate().at(turn.directory());
  database(turn, data);
  listing(turn, data);
  // Without an updated customer there is nobody to match, so this step is left out and no part is
  // opened for it.
  if (auto client = update_client(turn, data)) match(turn, data, *client);
}

}  // namespace zelvo::agent
