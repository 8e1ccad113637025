/*
 * Generates sample listings and customers from two constant seeds, with every date counted back
 * from now_ms, so one build gives the same records for the same now_ms. Each generator owns one
 * Random whose state moves on with every draw, so adding, dropping or reordering a draw changes
 * the values that follow it. Listings come first, because customers' interactions quote listing
 * codes; the list handed to seed_clients must therefore not be empty.
 */
#include "realestate_seed.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace zelvo::realestate {
namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
constexpr std::int64_t kBillion = 1'000'000'000;
constexpr std::int64_t kMillion = 1'000'000;

// A fixed sequence (xorshift64*), the same on every machine, unlike the standard distributions.
class Random {
 public:
  // The seed must not be zero: shifts and xors of a zero state give zero again, so every later
  // draw would be 0.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ULL;
  }
  // In [lo, hi].
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    // Needs hi >= lo. The + 1 makes hi reachable: between(0, 3) takes the remainder by 4 and gives
    // 0, 1, 2 or 3.
    return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result is
  // at least 0 and below 1, so chance(0) never succeeds and chance(1) always does.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  bool chance(double p) { return unit() < p; }
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    // Entries are equally likely, so a value is made more frequent by repeating it in the array.
    return items[next() % N];
  }

 private:
  std::uint64_t state_;
};

// The listing generator draws wards with % 4 and streets with % 5, so these array sizes and those
// literals must change together, and every slot must be filled, since an empty one would be a null
// pointer.
struct District {
  const char* name;
  const char* code;
  double lat, lon;
  double price_factor;  // land price relative to the city's middle
  const char* wards[4];
  const char* streets[5];
};

// Ward names come both with and without the leading "Phường"; the address code adds the word only
// where it is missing. The number of rows is the divisor when a district is drawn, so a new row
// changes the generated data throughout.
const District kDistricts[] = {
    {"Quận 1",
     "Q1",
     10.7769,
     106.7009,
     3.2,
     {"Bến Nghé", "Bến Thành", "Đa Kao", "Tân Định"},
     {"Nguyễn Huệ", "Lê Thánh Tôn", "Hai Bà Trưng", "Pasteur", "Nguyễn Thị Minh Khai"}},
    {"Quận 3",
     "Q3",
     10.7830,
     106.6860,
     2.4,
     {"Võ Thị Sáu", "Phường 9", "Phường 12", "Phường 14"},
     {"Võ Văn Tần", "Nam Kỳ Khởi Nghĩa", "Cách Mạng Tháng 8", "Trần Quốc Thảo", "Lý Chính Thắng"}},
    {"Quận 4",
     "Q4",
     10.7579,
     106.7040,
     1.5,
     {"Phường 1", "Phường 6", "Phường 13", "Phường 18"},
     {"Khánh Hội", "Hoàng Diệu", "Tôn Thất Thuyết", "Nguyễn Tất Thành", "Đoàn Văn Bơ"}},
    {"Quận 5",
     "Q5",
     10.7540,
     106.6630,
     1.8,
     {"Phường 2", "Phường 5", "Phường 11", "Phường 14"},
     {"Trần Hưng Đạo", "Nguyễn Trãi", "An Dương Vương", "Châu Văn Liêm", "Hùng Vương"}},
    {"Quận 7",
     "Q7",
     10.7340,
     106.7210,
     1.4,
     {"Tân Phong", "Tân Hưng", "Tân Phú", "Phú Mỹ"},
     {"Nguyễn Văn Linh", "Nguyễn Thị Thập", "Huỳnh Tấn Phát", "Nguyễn Hữu Thọ", "Lê Văn Lương"}},
    {"Quận 8",
     "Q8",
     10.7240,
     106.6286,
     0.8,
     {"Phường 4", "Phường 6", "Phường 15", "Phường 16"},
     {"Phạm Thế Hiển", "Tạ Quang Bửu", "Dương Bá Trạc", "Âu Dương Lân", "Bình Đông"}},
    {"Quận 10",
     "Q10",
     10.7730,
     106.6680,
     2.0,
     {"Phường 12", "Phường 14", "Phường 15", "Phường 2"},
     {"Ba Tháng Hai", "Sư Vạn Hạnh", "Thành Thái", "Tô Hiến Thành", "Lý Thường Kiệt"}},
    {"Quận 12",
     "Q12",
     10.8672,
     106.6413,
     0.6,
     {"Tân Chánh Hiệp", "Thạnh Lộc", "Hiệp Thành", "Đông Hưng Thuận"},
     {"Hà Huy Giáp", "Nguyễn Ảnh Thủ", "Tô Ký", "Lê Văn Khương", "Trường Chinh"}},
    {"Bình Thạnh",
     "BT",
     10.8106,
     106.7091,
     1.6,
     {"Phường 22", "Phường 25", "Phường 26", "Phường 13"},
     {"Xô Viết Nghệ Tĩnh", "Điện Biên Phủ", "Nguyễn Xí", "Phan Văn Trị", "Nguyễn Hữu Cảnh"}},
    {"Phú Nhuận",
     "PN",
     10.7990,
     106.6800,
     1.9,
     {"Phường 2", "Phường 7", "Phường 9", "Phường 15"},
     {"Phan Xích Long", "Phan Đình Phùng", "Hoàng Văn Thụ", "Nguyễn Văn Trỗi", "Huỳnh Văn Bánh"}},
    {"Gò Vấp",
     "GV",
     10.8387,
     106.6653,
     0.9,
     {"Phường 5", "Phường 10", "Phường 12", "Phường 17"},
     {"Quang Trung", "Nguyễn Oanh", "Phan Văn Trị", "Lê Đức Thọ", "Nguyễn Văn Lượng"}},
    {"Tân Bình",
     "TB",
     10.8015,
     106.6520,
     1.3,
     {"Phường 2", "Phường 4", "Phường 12", "Phường 15"},
     {"Cộng Hòa", "Hoàng Hoa Thám", "Trường Chinh", "Lạc Long Quân", "Bạch Đằng"}},
    {"Tân Phú",
     "TP",
     10.7900,
     106.6280,
     0.9,
     {"Tân Sơn Nhì", "Tây Thạnh", "Phú Thọ Hòa", "Hiệp Tân"},
     {"Lũy Bán Bích", "Tân Kỳ Tân Quý", "Âu Cơ", "Lê Trọng Tấn", "Thoại Ngọc Hầu"}},
    {"Bình Tân",
     "BTN",
     10.7650,
     106.6030,
     0.7,
     {"An Lạc", "Bình Trị Đông", "Tân Tạo", "Bình Hưng Hòa"},
     {"Kinh Dương Vương", "Tên Lửa", "Mã Lò", "Hồ Học Lãm", "Lê Văn Quới"}},
    {"Thủ Đức",
     "TD",
     10.8490,
     106.7537,
     1.2,
     {"Thảo Điền", "An Phú", "Thủ Thiêm", "Linh Trung"},
     {"Xa Lộ Hà Nội", "Quốc Hương", "Mai Chí Thọ", "Võ Văn Ngân", "Song Hành"}},
    {"Nhà Bè",
     "NB",
     10.6950,
     106.7400,
     0.6,
     {"Phước Kiển", "Nhơn Đức", "Phú Xuân", "Long Thới"},
     {"Nguyễn Hữu Thọ", "Lê Văn Lương", "Huỳnh Tấn Phát", "Nguyễn Bình", "Đào Sư Tích"}},
};

const char* kProjects[] = {"Sunrise City", "Vinhomes Central Park", "Masteri Thảo Điền", "The Sun Avenue",
                           "Saigon Royal", "Feliz en Vista",        "Hà Đô Centrosa",    "The Gold View",
                           "Empire City",  "Celadon City"};

const char* kNotes[] = {
    "Chủ nhà thiện chí, có thể thương lượng thêm.",
    "Nhà mới sơn lại, dọn vào ở ngay.",
    "Hẻm thông, xe hơi đậu cửa, khu dân trí cao.",
    "Gần chợ, trường học và bệnh viện.",
    "Chủ cần bán gấp trong tháng, giá tốt hơn thị trường.",
    "View sông, tầng cao, thoáng mát.",
    "Đang cho thuê 25 triệu/tháng, hợp đồng còn 8 tháng.",
    "Sổ hồng riêng, hoàn công đầy đủ.",
    "Khu an ninh, có bảo vệ 24/7.",
    "Phù hợp làm văn phòng hoặc kinh doanh online.",
};

const char* kFamily[] = {"Nguyễn", "Trần", "Lê",  "Phạm", "Hoàng", "Huỳnh", "Phan", "Vũ",
                         "Võ",     "Đặng", "Bùi", "Đỗ",   "Hồ",    "Ngô",   "Dương"};
const char* kMiddle[] = {"Văn", "Thị", "Minh", "Hoàng", "Thanh", "Ngọc", "Quốc", "Thu", "Đức", "Bảo"};
const char* kGiven[] = {"An",   "Bình", "Châu", "Dũng", "Giang", "Hà",   "Hải",  "Hạnh", "Hùng",
                        "Khoa", "Lan",  "Linh", "Long", "Mai",   "Nam",  "Ngân", "Phúc", "Phương",
                        "Quân", "Sơn",  "Tâm",  "Thảo", "Trang", "Tuấn", "Vy",   "Yến"};
const char* kOccupations[] = {"Kỹ sư phần mềm", "Bác sĩ",       "Giáo viên",           "Kinh doanh tự do",
                              "Kế toán",        "Kiến trúc sư", "Nhân viên ngân hàng", "Chủ nhà hàng",
                              "Luật sư",        "Quản lý dự án"};

// Pads to two digits for apartment numbers: 3 becomes "03" and 12 stays "12".
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Prices are whole VND, rounded to a step people quote in.
std::int64_t round_to(double amount, std::int64_t step) {
  // Goes to the nearest multiple, with halves away from zero: 7,234,000,000 at a step of 50
  // million is 144.68 steps, so 145, which gives 7,250,000,000. An amount under half a step
  // becomes 0.
  return static_cast<std::int64_t>(std::llround(amount / static_cast<double>(step))) * step;
}

double round1(double x) { return std::round(x * 10.0) / 10.0; }

// Returns a separate object of tag groups for the caller to copy into the listing. Interactions
// are present every time, the other groups by chance. The caller passes the listing's update time
// as now_ms, so the dates spread over the listing's own life and not up to the present.
json listing_activity(Random& r, std::int64_t created_ms, std::int64_t now_ms, std::int64_t price, bool sale) {
  json tags = json::object();
  const char* types[] = {"call", "meeting", "message", "site_visit", "photo_session", "contract_sign"};
  const char* whom[] = {"owner", "spouse", "broker", "family", "other"};
  const char* outcomes[] = {"positive", "neutral", "negative"};
  const char* signals[] = {"Chủ muốn bán nhanh", "Đã có khách khác hỏi", "Chủ đang cần tiền",
                           "Gia đình chưa thống nhất"};
  const char* hints[] = {"Có thể giảm 200 triệu", "Giá chót không dưới 95%", "Chủ muốn giữ giá"};
  // A listing can be updated at the very moment it was created; the minimum of one day keeps its
  // events from all falling on the same millisecond.
  auto span = std::max<std::int64_t>(now_ms - created_ms, kDayMs);
  // Spaces events evenly and leaves both ends free: three events in a span of 8 days fall on days
  // 2, 4 and 6. `order` counts from 0, so dates rise with the index.
  auto date_in_span = [&](std::int64_t order, std::int64_t count) {
    return created_ms + span * (order + 1) / (count + 1);
  };

  auto n_interactions = r.between(1, 4);
  json interactions = json::array();
  for (std::int64_t i = 0; i < n_interactions; ++i) {
    json entry = {{"type", r.pick(types)},
                  {"date", date_in_span(i, n_interactions)},
                  {"with_whom", r.pick(whom)},
                  {"notes", r.pick(kNotes)},
                  {"outcome", r.pick(outcomes)}};
    if (r.chance(0.6))
      entry["insights"] = {{"signals", json::array({r.pick(signals)})}, {"price_hints", json::array({r.pick(hints)})}};
    interactions.push_back(entry);
  }
  tags["interactions"] = interactions;

  if (r.chance(0.7)) {
    const char* levels[] = {"very_interested", "interested", "neutral", "not_interested"};
    json viewings = json::array();
    auto n = r.between(1, 3);
    for (std::int64_t i = 0; i < n; ++i) {
      viewings.push_back({{"client_name", std::string(r.pick(kFamily)) + " " + r.pick(kGiven)},
                          {"date", date_in_span(i, n)},
                          {"duration_minutes", r.between(2, 9) * 5},
                          {"client_feedback",
                           {{"interest_level", r.pick(levels)},
                            {"likes", json::array({"Vị trí thuận tiện", "Nhà sáng"})},
                            {"dislikes", json::array({"Hẻm hơi nhỏ"})},
                            {"objections", json::array({"Giá cao hơn dự kiến"})}}},
                          {"follow_up", {{"next_action", "Gửi thêm hình ảnh và bản vẽ"}}}});
    }
    tags["viewings"] = viewings;
  }
  if (r.chance(0.6)) {
    const char* statuses[] = {"interested", "viewing_scheduled", "viewed", "negotiating",
                              "offer_made", "rejected",          "lost"};
    json interested = json::array();
    auto n = r.between(1, 3);
    for (std::int64_t i = 0; i < n; ++i) {
      json entry = {{"client_name", std::string(r.pick(kFamily)) + " " + r.pick(kMiddle) + " " + r.pick(kGiven)},
                    {"interest_date", date_in_span(i, n)},
                    {"status", r.pick(statuses)}};
      // An offer lies between 88% and 98% of the asking price: for a sale at 10 billion, from 8.8
      // to 9.8 billion. Rents are far smaller, so they round to 1 million where sales round to 50
      // million.
      if (r.chance(0.5))
        entry["offered_price"] =
            round_to(static_cast<double>(price) * (0.88 + 0.1 * r.unit()), sale ? 50 * kMillion : kMillion);
      interested.push_back(entry);
    }
    tags["interested_clients"] = interested;
  }
  // Rentals skip this block and, because && stops early, do not even make the draw.
  if (sale && r.chance(0.7)) {
    const char* motivations[] = {"upgrade", "cash_need", "relocate", "investment_exit"};
    const char* urgencies[] = {"high", "medium", "low"};
    tags["seller_profile"] = {
        {"motivation", r.pick(motivations)}, {"urgency", r.pick(urgencies)}, {"contact_preference", "Gọi sau 18h"}};
    // The negotiated price is a fixed 94% of the asking price, so 5 billion gives 4.7 billion.
    // Confidence runs from 0.5 to 0.95 and is kept to two decimals.
    tags["price_negotiation"] = {{"price", round_to(static_cast<double>(price) * 0.94, 50 * kMillion)},
                                 {"confidence", std::round((0.5 + 0.45 * r.unit()) * 100) / 100}};
    if (r.chance(0.5)) tags["exclusivity"] = {{"type", r.chance(0.5) ? "exclusive" : "open"}, {"until", "31/12/2025"}};
  }
  return tags;
}

}  // namespace

std::vector<SeedRecord> seed_listings(std::int64_t now_ms) {
  Random r(0x5EEDBD5ULL);
  // Out of twelve entries, houses and apartments have three each and land has two, so a quarter of
  // the listings are expected to be houses and a twelfth villas.
  const char* types[] = {"house", "house", "house", "apartment", "apartment", "apartment",
                         "villa", "land",  "land",  "shophouse", "office",    "warehouse"};
  const char* locations[] = {"mat_tien", "hem_xe_hoi", "hem_xe_hoi", "hem_xe_may", "hem_nho"};
  const char* facings[] = {"dong", "tay", "nam", "bac", "dong_nam", "dong_bac", "tay_nam", "tay_bac"};
  const char* legal[] = {"so_hong", "so_hong", "so_hong", "so_do", "hop_dong_mua_ban", "dang_cho_so"};
  const char* conditions[] = {"moi", "tot", "tot", "can_sua", "nha_cu"};
  const char* furnishing[] = {"full", "basic", "none"};

  constexpr int kCount = 250;
  std::vector<SeedRecord> out;
  out.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    const auto& d = kDistricts[r.next() % std::size(kDistricts)];
    std::string type = r.pick(types);
    // Land is for sale without a draw, which is why the rent formula further down has no rate for
    // it. Offices and warehouses are for sale in about 30% of cases, everything else in about 75%.
    bool sale = type == "land" ? true : r.chance(type == "office" || type == "warehouse" ? 0.3 : 0.75);
    std::string ward = d.wards[r.next() % 4];
    std::string street = d.streets[r.next() % 5];
    json tags = {{"category", sale ? "sale" : "rent"},
                 {"property_type", type},
                 {"district", d.name},
                 {"ward", ward},
                 {"street", street}};

    double area = 0;
    std::int64_t price = 0;
    if (type == "apartment") {
      area = static_cast<double>(r.between(45, 140));
      auto project = r.pick(kProjects);
      // A ward that already starts with "Phường " loses that prefix before the word is written, so
      // "Phường 9" is not doubled and "Đa Kao" becomes "Phường Đa Kao".
      tags["address"] = "Căn " + std::string(1, static_cast<char>('A' + r.between(0, 3))) + "-" +
                        two(static_cast<int>(r.between(3, 28))) + "." + two(static_cast<int>(r.between(1, 12))) + ", " +
                        project + ", " + street + ", Phường " +
                        (ward.rfind("Phường ", 0) == 0 ? ward.substr(std::string("Phường ").size()) : ward) + ", " +
                        d.name;
      // Rooms follow from the area so that the two agree: below 60 m² one bedroom, below 90 two,
      // from 90 on three. An apartment of 75 m² gets two bedrooms and two bathrooms.
      tags["bedrooms"] = area < 60 ? 1 : area < 90 ? 2 : 3;
      tags["bathrooms"] = area < 60 ? 1 : 2;
      tags["furnishing_status"] = r.pick(furnishing);
      json list = json::array({"elevator", "security"});
      if (r.chance(0.6)) list.push_back("pool");
      if (r.chance(0.5)) list.push_back("gym");
      if (r.chance(0.5)) list.push_back("balcony");
      tags["amenities"] = list;
      // The last factor varies the price by up to 20% either way. At its middle, 80 m² with a
      // price_factor of 1.4 sells for 80 * 45 million * 1.4 = 5.04 billion, rounded to 5.05
      // billion, and rents for 24.64 million, rounded to 24.5 million.
      price = sale ? round_to(area * 45 * kMillion * d.price_factor * (0.8 + 0.4 * r.unit()), 50 * kMillion)
                   : round_to(area * 0.22 * kMillion * d.price_factor * (0.8 + 0.4 * r.unit()), 500'000);
    } else {
      // Drawing whole tenths gives widths from 3.5 to 12.0 with one decimal. Villas and warehouses
      // are then enlarged before the area is computed, so the area matches the sides that are
      // stored.
      double width = static_cast<double>(r.between(35, 120)) / 10.0;
      double length = static_cast<double>(r.between(12, 30));
      if (type == "villa") width += 6, length += 8;
      if (type == "warehouse") width *= 3, length *= 2;
      area = std::round(width * length * 10.0) / 10.0;
      std::string number = std::to_string(r.between(2, 480));
      if (r.chance(0.4)) number += "/" + std::to_string(r.between(1, 60));
      tags["address"] =
          number + " " + street + ", " + (ward.rfind("Phường", 0) == 0 ? ward : "Phường " + ward) + ", " + d.name;
      // Some older records name the plot's sides the way the first import did.
      if (r.chance(0.12)) {
        tags["frontage"] = width;
        tags["depth"] = length;
      } else {
        tags["width"] = width;
        tags["length"] = length;
      }
      tags["location_type"] = r.pick(locations);
      tags["facing_direction"] = r.pick(facings);
      // Bare land gets no floors, condition or year of building. Offices and warehouses do, but
      // the next block gives them no bedrooms or bathrooms.
      if (type != "land") {
        tags["floors"] = r.between(1, type == "office" ? 9 : 5);
        tags["building_condition"] = r.pick(conditions);
        tags["year_built"] = r.between(1995, 2024);
      }
      if (type == "house" || type == "villa" || type == "shophouse") {
        tags["bedrooms"] = r.between(2, type == "villa" ? 7 : 5);
        tags["bathrooms"] = r.between(2, 5);
      }
      if (type == "villa") tags["amenities"] = json::array({"garden", "parking", "security"});
      // Sale price in VND per square metre before the district's factor. A house of 100 m² with a
      // factor of 1.4 comes to 100 * 110 million * 1.4 = 15.4 billion, which the random factor
      // then moves by up to 25% either way.
      double per_m2 = (type == "land" ? 60.0 : type == "villa" ? 140.0 : type == "warehouse" ? 25.0 : 110.0) * kMillion;
      price = sale ? round_to(area * per_m2 * d.price_factor * (0.75 + 0.5 * r.unit()), 100 * kMillion)
                   : round_to(area * (type == "warehouse" ? 0.12 : 0.35) * kMillion * d.price_factor *
                                  (0.8 + 0.4 * r.unit()),
                              kMillion);
    }
    tags["area"] = area;
    if (sale) {
      tags["legal_status"] = r.pick(legal);
      // The nested draw splits the rates into about 50% at 1, 25% at 1.5 and 25% at 2. The mixed
      // operands make the whole expression a double, so 1 and 2 are stored as floating-point
      // numbers too.
      tags["commission_rate"] = r.chance(0.5) ? 1 : r.chance(0.5) ? 1.5 : 2;
      // In millions per square metre, taken from the rounded price so that it agrees with the
      // stored one: 5.05 billion over 80 m² is 63.125, stored as 63.1.
      tags["price_per_m2"] = round1(static_cast<double>(price) / area / static_cast<double>(kMillion));
    }
    if (r.chance(0.45)) tags["notes"] = r.pick(kNotes);
    tags["view_count"] = r.between(0, 900);
    tags["internal_score"] = r.between(20, 100);

    // Coordinates: most listings sit around their district's centre; some were never placed and a
    // few were entered wrongly (swapped, out of range, or zero), as real imports have.
    if (i % 20 == 7) {
      // none
    } else if (i % 40 == 13) {
      // The districts' longitudes are above 106, so a swapped pair has a latitude beyond 90 and
      // can be told by its range. The index picks these cases, not a draw, so they stay on the
      // same listings whatever the seed.
      tags["lat"] = d.lon;
      tags["lon"] = d.lat;
    } else if (i % 40 == 33) {
      tags["lat"] = 0;
      tags["lon"] = 0;
    } else if (i % 83 == 41) {
      // Of the indexes 41, 124 and 207 that meet this condition, 207 has already been taken by the
      // first branch (207 % 20 is 7), so two listings end up here.
      tags["lat"] = 123.456;
      tags["lon"] = 999.0;
    } else {
      // Shifts each coordinate by at most 0.012 degrees, about 1.3 km north or south, and keeps
      // six decimals. The branches above draw nothing, so moving a listing from one branch to
      // another shifts the draws that follow.
      tags["lat"] = std::round((d.lat + (r.unit() - 0.5) * 0.024) * 1e6) / 1e6;
      tags["lon"] = std::round((d.lon + (r.unit() - 0.5) * 0.024) * 1e6) / 1e6;
    }

    // Listings start a day and a half apart, and the random part stays under a day, so creation
    // times rise strictly with i. The first is 375 to 376 days old, the last 1.5 to 2.5 days.
    std::int64_t created = now_ms - (kCount - i) * kDayMs * 3 / 2 - r.between(0, kDayMs - 1);
    // The cap keeps recent listings from being updated in the future, so created <= updated <=
    // now_ms holds.
    std::int64_t updated = std::min(now_ms, created + r.between(0, 40) * kDayMs);
    // Every sixth listing, 42 of the 250, has a history; the others have none of these tag groups.
    if (i % 6 == 0) {
      auto activity = listing_activity(r, created, updated, price, sale);
      for (auto& [key, value] : activity.items()) tags[key] = value;
    }
    std::string status = "active";
    // One draw settles the status: below 0.07 inactive, from there to 0.15 closed, the rest
    // active. A roll of 0.1 makes a sale "sold" and a rental "rented".
    double roll = r.unit();
    if (roll < 0.07) {
      status = "inactive";
    } else if (roll < 0.15) {
      status = sale ? "sold" : "rented";
    }
    // The number comes from the index and runs from 1001 to 1250, so codes are unique even within
    // one district: the first listing, if in Quận 7, is "Q7-1001".
    std::string code = std::string(d.code) + "-" + std::to_string(1001 + i);
    out.push_back({{{"code", code}, {"price", price}, {"status", status}, {"tags", tags}}, created, updated});
  }
  return out;
}

// Uses its own seed, so the customers' draws do not depend on how many the listings used. The
// listings matter through their number and their codes, and each one must have a "code".
std::vector<SeedRecord> seed_clients(std::int64_t now_ms, const std::vector<SeedRecord>& listings) {
  Random r(0xC11E27ULL);
  const char* statuses[] = {"new",         "new",        "active",      "active",  "active",
                            "negotiating", "closed_won", "closed_lost", "inactive"};
  const char* readiness[] = {"cold", "warm", "warm", "hot"};
  const char* types[] = {"house", "apartment", "villa", "land", "shophouse", "office"};
  const char* locations[] = {"mat_tien", "hem_xe_hoi", "hem_xe_may", "hem_nho"};
  const char* purposes[] = {"residence", "investment", "business", "office", "rental"};
  const char* urgencies[] = {"urgent", "soon", "flexible", "exploring"};
  const char* channels[] = {"facebook", "zalo", "website", "batdongsan", "referral", "walk_in", "call_in", "other"};
  const char* interaction_types[] = {"call", "meeting", "message", "email", "viewing"};
  const char* summaries[] = {"Gọi tư vấn lần đầu", "Gửi danh sách căn phù hợp", "Dẫn đi xem nhà",
                             "Trao đổi về ngân sách", "Khách hỏi thêm về pháp lý"};
  const char* needs[] = {"Gần trường quốc tế", "Có chỗ đậu ô tô", "Pháp lý rõ ràng", "Tầng thấp", "Hướng Đông Nam"};
  const char* dislikes[] = {"Hẻm nhỏ", "Gần chợ ồn ào", "Nhà nở hậu", "Tầng quá cao"};

  constexpr int kCount = 60;
  std::vector<SeedRecord> out;
  for (int i = 0; i < kCount; ++i) {
    std::string name = std::string(r.pick(kFamily)) + " " + r.pick(kMiddle) + " " + r.pick(kGiven);
    bool buy = r.chance(0.7);
    json tags = {{"category", buy ? "buy" : "rent"}};
    // Counted in billions for buyers and in millions for renters; `unit` scales it below. The
    // maximum is 1.2 to 1.8 times the minimum, so a buyer starting at 5 billion ends between 6 and
    // 9 billion, and rounding never brings the two together.
    double min_b = buy ? static_cast<double>(r.between(2, 25)) : static_cast<double>(r.between(8, 60));
    double max_b = min_b * (1.2 + 0.6 * r.unit());
    std::int64_t unit = buy ? kBillion : kMillion;
    json budget = {{"min", round_to(min_b * static_cast<double>(unit), buy ? 100 * kMillion : kMillion)},
                   {"max", round_to(max_b * static_cast<double>(unit), buy ? 100 * kMillion : kMillion)}};
    if (r.chance(0.3)) budget["notes"] = buy ? "Có thể vay ngân hàng 30%" : "Đặt cọc tối đa 2 tháng";
    tags["budget"] = budget;
    json property_types = json::array({r.pick(types)});
    if (r.chance(0.35)) property_types.push_back(r.pick(types));
    tags["property_types"] = property_types;
    json districts = json::array();
    auto n_districts = r.between(1, 3);
    for (std::int64_t k = 0; k < n_districts; ++k) {
      std::string district = kDistricts[r.next() % std::size(kDistricts)].name;
      // A district drawn again is skipped, so three draws may leave fewer entries. The first draw
      // is always kept, which is what lets the first message below read districts[0] unchecked.
      if (std::find(districts.begin(), districts.end(), district) == districts.end()) districts.push_back(district);
    }
    tags["districts"] = districts;
    if (r.chance(0.4)) tags["location_types"] = json::array({r.pick(locations)});
    tags["purpose"] = buy ? r.pick(purposes) : "residence";
    if (r.chance(0.6)) tags["email"] = "khach" + std::to_string(100 + i) + "@example.com";
    if (r.chance(0.7)) tags["age"] = r.between(24, 62);
    if (r.chance(0.6)) tags["occupation"] = r.pick(kOccupations);
    // The minimum ends at 100 and the maximum starts at 110, so the range cannot be reversed.
    if (r.chance(0.5)) tags["area"] = {{"min", r.between(4, 10) * 10}, {"max", r.between(11, 25) * 10}};
    if (r.chance(0.5)) tags["bedrooms"] = {{"min", r.between(1, 4)}};
    json timeline = {{"urgency", r.pick(urgencies)}};
    if (r.chance(0.3)) timeline["deadline"] = "Trước Tết";
    tags["timeline"] = timeline;
    json source = {{"channel", r.pick(channels)}};
    if (r.chance(0.5))
      source["first_message"] = "Chào anh/chị, em đang tìm nhà khu " + districts[0].get<std::string>() + ".";
    tags["source"] = source;
    if (r.chance(0.4))
      tags["decision_process"] = {{"main_contact", name}, {"decision_maker", r.chance(0.5) ? "Vợ/chồng" : "Bản thân"}};
    if (r.chance(0.5)) tags["requirements"] = json::array({r.pick(needs)});
    if (r.chance(0.4)) tags["preferences"] = json::array({r.pick(needs)});
    if (r.chance(0.3)) tags["dealbreakers"] = json::array({r.pick(dislikes)});
    if (r.chance(0.3)) tags["notes"] = "Khách thiện chí, ưu tiên xem nhà cuối tuần.";

    // Customers are five days apart with less than a day of variation, so they too run from oldest
    // to newest, the last one 5 to 6 days old.
    std::int64_t created = now_ms - (kCount - i) * kDayMs * 5 - r.between(0, kDayMs - 1);
    std::int64_t updated = std::min(now_ms, created + r.between(0, 60) * kDayMs);
    if (r.chance(0.7)) {
      json interactions = json::array();
      auto n = r.between(1, 4);
      for (std::int64_t k = 0; k < n; ++k) {
        // The extra day separates the dates even when the customer was never updated after
        // creation. With 7 days between the two times and three interactions, they fall 2, 4 and 6
        // days after creation.
        json entry = {{"type", r.pick(interaction_types)},
                      {"date", created + (updated - created + kDayMs) * (k + 1) / (n + 1)},
                      {"summary", r.pick(summaries)},
                      {"notes", "Khách phản hồi nhanh, cần gửi thêm thông tin."}};
        // The remainder by the list's size is what requires at least one listing. Any listing may
        // be drawn, whatever its status or kind of deal, so a quoted code says nothing about how
        // well it suits the customer.
        const auto& listing = listings[r.next() % listings.size()];
        entry["listing_codes"] = json::array({listing.record["code"]});
        if (r.chance(0.5))
          entry["insights"] = {{"signals", json::array({"Sẵn sàng đặt cọc"})},
                               {"objections", json::array({"Giá hơi cao"})}};
        interactions.push_back(entry);
      }
      tags["interactions"] = interactions;
    }
    json record = {{"name", name}, {"status", r.pick(statuses)}, {"readiness", r.pick(readiness)}, {"tags", tags}};
    // The lower bound already has eight digits, so the number has ten without padding. About one
    // customer in ten has no "phone" member at all.
    if (r.chance(0.9)) record["phone"] = "09" + std::to_string(r.between(10000000, 99999999));
    out.push_back({record, created, updated});
  }
  return out;
}

}  // namespace zelvo::realestate
