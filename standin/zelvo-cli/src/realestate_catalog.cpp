/*
 * Supplies the tag definitions for property listings and for clients, and works out which of their
 * keys an editor manages. Each catalog is JSON text parsed anew on every call. For listings the
 * managed keys are derived from whatever definitions the caller passes in, so they follow the
 * data; for clients they are a fixed table written by hand. A change to the client catalog
 * therefore has to be repeated in that table where the editor should know of it, while a change to
 * the listing definitions needs no second edit here.
 */
#include "realestate_catalog.hpp"

namespace zelvo::realestate {

// Each definition has "key", "name", "type", "group" and "hidden"; "unit", "description" and
// "editable" appear only where needed. Enums carry "values", objects carry a "schema" whose fields
// have their own name and type, and an array may carry "values", as "amenities" does. A name or
// label is either a plain text or a map by language, and a map may lack a language ("amenities"
// has only "en"), so readers must accept all these forms.
ordered_json listing_tag_catalog() {
  // The raw string ends at the first closing parenthesis followed by a double quote, so no text
  // inside may contain that pair. The compiler does not look at the JSON: a missing comma or a
  // file saved in something other than UTF-8 shows up only when the function is called.
  static const char* text = R"([
  {"key": "category", "name": {"vi": "Loại giao dịch", "en": "Deal"}, "type": "enum", "group": "required", "hidden": false,
   "values": [{"key": "sale", "label": {"vi": "Bán", "en": "Sale"}}, {"key": "rent", "label": {"vi": "Cho thuê", "en": "Rent"}}]},
  {"key": "property_type", "name": {"vi": "Loại BĐS", "en": "Property type"}, "type": "enum", "group": "required", "hidden": false,
   "values": [{"key": "house", "label": {"vi": "Nhà phố", "en": "Town house"}},
              {"key": "apartment", "label": {"vi": "Căn hộ", "en": "Apartment"}},
              {"key": "villa", "label": {"vi": "Biệt thự", "en": "Villa"}},
              {"key": "land", "label": {"vi": "Đất nền", "en": "Land"}},
              {"key": "shophouse", "label": {"vi": "Shophouse", "en": "Shophouse"}},
              {"key": "office", "label": {"vi": "Văn phòng", "en": "Office"}},
              {"key": "warehouse", "label": {"vi": "Kho xưởng", "en": "Warehouse"}}]},
  {"key": "address", "name": {"vi": "Địa chỉ", "en": "Address"}, "type": "string", "group": "required", "hidden": false},
  {"key": "district", "name": {"vi": "Quận/Huyện", "en": "District"}, "type": "string", "group": "required", "hidden": false},
  {"key": "area", "name": {"vi": "Diện tích", "en": "Area"}, "type": "number", "unit": "m²", "group": "required", "hidden": false,
   "description": {"vi": "Diện tích đất hoặc diện tích sử dụng của căn hộ", "en": "Land area, or floor area of an apartment"}},
  {"key": "ward", "name": {"vi": "Phường/Xã", "en": "Ward"}, "type": "string", "group": "location", "hidden": false},
  {"key": "street", "name": {"vi": "Đường", "en": "Street"}, "type": "string", "group": "location", "hidden": false},
  {"key": "width", "name": {"vi": "Chiều ngang", "en": "Width"}, "type": "number", "unit": "m", "group": "size", "hidden": false},
  {"key": "length", "name": {"vi": "Chiều dài", "en": "Length"}, "type": "number", "unit": "m", "group": "size", "hidden": false},
  {"key": "floors", "name": {"vi": "Số tầng", "en": "Floors"}, "type": "number", "group": "size", "hidden": false},
  {"key": "bedrooms", "name": {"vi": "Phòng ngủ", "en": "Bedrooms"}, "type": "number", "group": "size", "hidden": false},
  {"key": "bathrooms", "name": {"vi": "Phòng tắm", "en": "Bathrooms"}, "type": "number", "group": "size", "hidden": false},
  {"key": "location_type", "name": {"vi": "Vị trí", "en": "Location"}, "type": "enum", "group": "location", "hidden": false,
   "values": [{"key": "mat_tien", "label": {"vi": "Mặt tiền", "en": "Street front"}},
              {"key": "hem_xe_hoi", "label": {"vi": "Hẻm xe hơi", "en": "Car alley"}},
              {"key": "hem_xe_may", "label": {"vi": "Hẻm xe máy", "en": "Motorbike alley"}},
              {"key": "hem_nho", "label": {"vi": "Hẻm nhỏ", "en": "Narrow alley"}}]},
  {"key": "facing_direction", "name": {"vi": "Hướng", "en": "Facing"}, "type": "enum", "group": "location", "hidden": false,
   "values": [{"key": "dong", "label": "Đông"}, {"key": "tay", "label": "Tây"}, {"key": "nam", "label": "Nam"},
              {"key": "bac", "label": "Bắc"}, {"key": "dong_nam", "label": "Đông Nam"}, {"key": "dong_bac", "label": "Đông Bắc"},
              {"key": "tay_nam", "label": "Tây Nam"}, {"key": "tay_bac", "label": "Tây Bắc"}]},
  {"key": "legal_status", "name": {"vi": "Pháp lý", "en": "Legal status"}, "type": "enum", "group": "legal", "hidden": false,
   "values": [{"key": "so_hong", "label": {"vi": "Sổ hồng", "en": "Pink book"}},
              {"key": "so_do", "label": {"vi": "Sổ đỏ", "en": "Red book"}},
              {"key": "hop_dong_mua_ban", "label": {"vi": "Hợp đồng mua bán", "en": "Sale contract"}},
              {"key": "dang_cho_so", "label": {"vi": "Đang chờ sổ", "en": "Title pending"}}]},
  {"key": "building_condition", "name": {"vi": "Hiện trạng", "en": "Condition"}, "type": "enum", "group": "legal", "hidden": false,
   "values": [{"key": "moi", "label": "Mới xây"}, {"key": "tot", "label": "Tốt"}, {"key": "can_sua", "label": "Cần sửa chữa"},
              {"key": "nha_cu", "label": "Nhà cũ"}]},
  {"key": "furnishing_status", "name": {"vi": "Nội thất", "en": "Furnishing"}, "type": "enum", "group": "legal", "hidden": false,
   "values": [{"key": "full", "label": "Đầy đủ nội thất"}, {"key": "basic", "label": "Nội thất cơ bản"}, {"key": "none", "label": "Nhà trống"}]},
  {"key": "year_built", "name": {"vi": "Năm xây dựng", "en": "Year built"}, "type": "number", "group": "legal", "hidden": false},
  {"key": "amenities", "name": {"en": "Amenities"}, "type": "array", "group": "features", "hidden": false,
   "values": [{"key": "elevator", "label": {"vi": "Thang máy", "en": "Lift"}},
              {"key": "parking", "label": {"vi": "Chỗ đậu ô tô", "en": "Car park"}},
              {"key": "pool", "label": {"vi": "Hồ bơi", "en": "Pool"}},
              {"key": "gym", "label": {"vi": "Phòng gym", "en": "Gym"}},
              {"key": "garden", "label": {"vi": "Sân vườn", "en": "Garden"}},
              {"key": "security", "label": {"vi": "Bảo vệ 24/7", "en": "Guarded"}},
              {"key": "balcony", "label": {"vi": "Ban công", "en": "Balcony"}}]},
  {"key": "notes", "name": {"vi": "Ghi chú", "en": "Notes"}, "type": "string", "group": "features", "hidden": false},
  {"key": "seller_profile", "name": {"vi": "Chân dung người bán", "en": "Seller"}, "type": "object", "group": "seller", "hidden": false,
   "schema": {
     "motivation": {"name": {"vi": "Lý do bán", "en": "Why selling"}, "type": "enum",
                    "values": [{"key": "upgrade", "label": "Đổi nhà lớn hơn"}, {"key": "cash_need", "label": "Cần vốn"},
                               {"key": "relocate", "label": "Chuyển nơi ở"}, {"key": "investment_exit", "label": "Chốt lời đầu tư"}]},
     "urgency": {"name": {"vi": "Mức độ gấp", "en": "Urgency"}, "type": "enum",
                 "values": [{"key": "high", "label": "Gấp"}, {"key": "medium", "label": "Vừa"}, {"key": "low", "label": "Không gấp"}]},
     "contact_preference": {"name": {"vi": "Cách liên hệ", "en": "How to reach"}, "type": "string"}}},
  {"key": "price_negotiation", "name": {"vi": "Thương lượng giá", "en": "Price talks"}, "type": "object", "group": "seller", "hidden": false,
   "schema": {
     "price": {"name": {"vi": "Giá chốt dự kiến", "en": "Expected price"}, "type": "price"},
     "confidence": {"name": {"vi": "Độ tin cậy", "en": "Confidence"}, "type": "number"},
     "notes": {"name": {"vi": "Ghi chú", "en": "Notes"}, "type": "string"}}},
  {"key": "exclusivity", "name": {"vi": "Độc quyền", "en": "Exclusivity"}, "type": "object", "group": "seller", "hidden": false,
   "schema": {
     "type": {"name": {"vi": "Hình thức", "en": "Kind"}, "type": "enum",
              "values": [{"key": "exclusive", "label": "Độc quyền"}, {"key": "open", "label": "Không độc quyền"}]},
     "until": {"name": {"vi": "Hết hạn", "en": "Until"}, "type": "string"}}},
  {"key": "commission_rate", "name": {"vi": "Hoa hồng", "en": "Commission"}, "type": "number", "unit": "%", "group": "business", "hidden": false},
  {"key": "price_per_m2", "name": {"vi": "Giá mỗi m²", "en": "Price per m²"}, "type": "number", "unit": "triệu/m²", "group": "business", "hidden": false},
  {"key": "view_count", "name": {"vi": "Lượt xem", "en": "Views"}, "type": "number", "group": "stats", "hidden": false, "editable": false},
  {"key": "internal_score", "name": {"vi": "Điểm nội bộ", "en": "Internal score"}, "type": "number", "group": "stats", "hidden": true},
  {"key": "lat", "name": {"vi": "Vĩ độ", "en": "Latitude"}, "type": "number", "group": "meta", "hidden": false},
  {"key": "lon", "name": {"vi": "Kinh độ", "en": "Longitude"}, "type": "number", "group": "meta", "hidden": false}
])";
  // Throws a parse error on malformed text. Each call returns its own copy, which the caller may
  // change without affecting the next call, at the cost of parsing again. The ordered type keeps
  // object fields as written above, so "motivation" stays ahead of "contact_preference";
  // converting to plain `json` sorts them by name. Two definitions with the same "key" would both
  // pass, as the parser sees them as separate array elements.
  return ordered_json::parse(text);
}

// Built like the listing catalog, but a key found in both can have another shape: "area" and
// "bedrooms" are numbers on a listing and objects with a "min" here, and "category" offers buy and
// rent instead of sale and rent. Code that handles both must look at the definition rather than at
// the key alone.
ordered_json client_tag_catalog() {
  // The value keys of "property_types" and "location_types" are the same as those of the listing's
  // "property_type" and "location_type". Keep the two sets in step when adding or renaming one, or
  // a client could not ask for something a listing can be. The labels may differ in form: here
  // they are plain texts, there maps by language.
  static const char* text = R"([
  {"key": "category", "name": {"vi": "Nhu cầu", "en": "Need"}, "type": "enum", "group": "required", "hidden": false,
   "values": [{"key": "buy", "label": {"vi": "Mua", "en": "Buy"}}, {"key": "rent", "label": {"vi": "Thuê", "en": "Rent"}}]},
  {"key": "budget", "name": {"vi": "Ngân sách", "en": "Budget"}, "type": "object", "group": "required", "hidden": false,
   "schema": {"min": {"name": {"vi": "Tối thiểu", "en": "From"}, "type": "price"},
              "max": {"name": {"vi": "Tối đa", "en": "Up to"}, "type": "price"},
              "notes": {"name": {"vi": "Ghi chú", "en": "Notes"}, "type": "string"}}},
  {"key": "email", "name": "Email", "type": "string", "group": "contact", "hidden": false},
  {"key": "age", "name": {"vi": "Tuổi", "en": "Age"}, "type": "number", "group": "profile", "hidden": false},
  {"key": "occupation", "name": {"vi": "Nghề nghiệp", "en": "Occupation"}, "type": "string", "group": "profile", "hidden": false},
  {"key": "property_types", "name": {"vi": "Loại BĐS mong muốn", "en": "Property types"}, "type": "array", "group": "needs", "hidden": false,
   "values": [{"key": "house", "label": "Nhà phố"}, {"key": "apartment", "label": "Căn hộ"}, {"key": "villa", "label": "Biệt thự"},
              {"key": "land", "label": "Đất nền"}, {"key": "shophouse", "label": "Shophouse"}, {"key": "office", "label": "Văn phòng"},
              {"key": "warehouse", "label": "Kho xưởng"}]},
  {"key": "districts", "name": {"vi": "Quận/Huyện", "en": "Districts"}, "type": "array", "group": "needs", "hidden": false},
  {"key": "location_types", "name": {"vi": "Vị trí", "en": "Location"}, "type": "array", "group": "needs", "hidden": false,
   "values": [{"key": "mat_tien", "label": "Mặt tiền"}, {"key": "hem_xe_hoi", "label": "Hẻm xe hơi"},
              {"key": "hem_xe_may", "label": "Hẻm xe máy"}, {"key": "hem_nho", "label": "Hẻm nhỏ"}]},
  {"key": "purpose", "name": {"vi": "Mục đích", "en": "Purpose"}, "type": "enum", "group": "needs", "hidden": false,
   "values": [{"key": "residence", "label": "Để ở"}, {"key": "investment", "label": "Đầu tư"}, {"key": "business", "label": "Kinh doanh"},
              {"key": "office", "label": "Văn phòng"}, {"key": "rental", "label": "Cho thuê lại"}]},
  {"key": "area", "name": {"vi": "Diện tích mong muốn", "en": "Area"}, "type": "object", "group": "needs", "hidden": false,
   "schema": {"min": {"name": {"vi": "Tối thiểu", "en": "From"}, "type": "number"}, "max": {"name": {"vi": "Tối đa", "en": "Up to"}, "type": "number"}}},
  {"key": "bedrooms", "name": {"vi": "Phòng ngủ", "en": "Bedrooms"}, "type": "object", "group": "needs", "hidden": false,
   "schema": {"min": {"name": {"vi": "Tối thiểu", "en": "At least"}, "type": "number"}}},
  {"key": "timeline", "name": {"vi": "Thời gian", "en": "Timeline"}, "type": "object", "group": "needs", "hidden": false,
   "schema": {"urgency": {"name": {"vi": "Mức độ gấp", "en": "Urgency"}, "type": "enum",
                          "values": [{"key": "urgent", "label": "Rất gấp"}, {"key": "soon", "label": "Sớm"},
                                     {"key": "flexible", "label": "Linh hoạt"}, {"key": "exploring", "label": "Đang tìm hiểu"}]},
              "deadline": {"name": {"vi": "Hạn chót", "en": "Deadline"}, "type": "string"},
              "notes": {"name": {"vi": "Ghi chú", "en": "Notes"}, "type": "string"}}},
  {"key": "source", "name": {"vi": "Nguồn lead", "en": "Lead source"}, "type": "object", "group": "meta", "hidden": false,
   "schema": {"channel": {"name": {"vi": "Kênh", "en": "Channel"}, "type": "enum",
                          "values": [{"key": "facebook", "label": "Facebook"}, {"key": "zalo", "label": "Zalo"},
                                     {"key": "website", "label": "Website"}, {"key": "batdongsan", "label": "Trang tin BĐS"},
                                     {"key": "referral", "label": "Giới thiệu"}, {"key": "walk_in", "label": "Khách vãng lai"},
                                     {"key": "call_in", "label": "Gọi đến"}, {"key": "other", "label": "Khác"}]},
              "first_message": {"name": {"vi": "Tin nhắn đầu tiên", "en": "First message"}, "type": "string"}}},
  {"key": "decision_process", "name": {"vi": "Quy trình quyết định", "en": "Decision"}, "type": "object", "group": "profile", "hidden": false,
   "schema": {"main_contact": {"name": {"vi": "Người liên hệ chính", "en": "Main contact"}, "type": "string"},
              "decision_maker": {"name": {"vi": "Người quyết định", "en": "Decision maker"}, "type": "string"}}},
  {"key": "requirements", "name": {"vi": "Yêu cầu", "en": "Requirements"}, "type": "array", "group": "needs", "hidden": false},
  {"key": "preferences", "name": {"vi": "Ưu tiên", "en": "Preferences"}, "type": "array", "group": "needs", "hidden": false},
  {"key": "dealbreakers", "name": {"vi": "Không chấp nhận", "en": "Deal breakers"}, "type": "array", "group": "needs", "hidden": false},
  {"key": "notes", "name": {"vi": "Ghi chú", "en": "Notes"}, "type": "string", "group": "profile", "hidden": false}
])";
  // Parsed on each call and returned as a separate copy, with the same parse error on malformed
  // text; "min" stays before "max" because the type keeps field order.
  return ordered_json::parse(text);
}

// Keeps the definitions' order and does not merge duplicates: two definitions with one key give
// two entries. Given the 29 definitions of `listing_tag_catalog`, it returns 27 keys, leaving out
// "view_count", which is not editable, and "internal_score", which is hidden. An empty input gives
// an empty list.
std::vector<ManagedKey> listing_editor_keys(const std::vector<json>& definitions) {
  std::vector<ManagedKey> out;
  for (const auto& def : definitions) {
    // The order of these tests matters: `value` below throws on anything but an object, and
    // reading a missing key through a const reference is undefined. A definition without a text
    // key is skipped rather than failing the whole list.
    if (!def.is_object() || !def.contains("key") || !def["key"].is_string()) continue;
    // A missing "hidden" counts as visible. If present it must be a boolean, since `value` throws
    // when it cannot convert what it finds.
    if (def.value("hidden", false) == true) continue;
    // Missing means editable, so only an explicit false excludes a key; "view_count" is the one
    // listing definition that has it. Comparing the JSON value directly means a non-boolean is
    // simply unequal to false and the key stays in.
    if (def.contains("editable") && def["editable"] == false) continue;
    ManagedKey key{def["key"].get<std::string>(), {}};
    // Field names are collected only for objects with a schema. Any other type, and an object
    // without a schema, keeps the empty list: "amenities" gives {"amenities", {}} although it has
    // "values".
    if (def.value("type", std::string()) == "object" && def.contains("schema") && def["schema"].is_object()) {
      // Plain `json` iterates its fields sorted by name, not in catalog order, so
      // "price_negotiation" yields confidence, notes, price. Every schema field is listed, as
      // "hidden" and "editable" are looked at only on the definition itself.
      for (const auto& [field, _] : def["schema"].items()) key.fields.push_back(field);
    }
    out.push_back(std::move(key));
  }
  return out;
}

// Names 14 of the 18 keys in `client_tag_catalog`; "decision_process", "requirements",
// "preferences" and "dealbreakers" are left out. Some objects are covered only in part: "budget"
// without its notes, "timeline" without deadline and notes, "source" without the first message.
// Running the client catalog through `listing_editor_keys` would name all of these, so the two are
// not interchangeable.
const std::vector<ManagedKey>& client_editor_keys() {
  // Built once, on the first call, which the language makes thread-safe; the returned reference
  // stays valid until the program's static objects are destroyed. "area" and "bedrooms" have empty
  // field lists although the catalog gives them a schema, unlike the entries derived for listings,
  // where an object with a schema lists its fields.
  static const std::vector<ManagedKey> keys = {
      {"category", {}},
      {"email", {}},
      {"age", {}},
      {"occupation", {}},
      {"property_types", {}},
      {"districts", {}},
      {"location_types", {}},
      {"purpose", {}},
      {"notes", {}},
      {"area", {}},
      {"bedrooms", {}},
      {"budget", {"min", "max"}},
      {"timeline", {"urgency"}},
      {"source", {"channel"}},
  };
  return keys;
}

}  // namespace zelvo::realestate
