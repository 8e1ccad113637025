// The real-estate operations: listings, customers, their search, matching and tag catalogues, on
// the working directory's own database. Every change sends one change event for that directory.
#include <algorithm>
#include <charconv>
#include <memory>

#include "realestate_db.hpp"
#include "realestate_import.hpp"
#include "realestate_match.hpp"
#include "realestate_query.hpp"
#include "routes.hpp"

namespace zelvo {
namespace {

using realestate::ClientFilter;
using realestate::ListingFilter;
using realestate::RealEstateDb;
using realestate::RealEstateFolders;

constexpr std::int64_t kMaxPage = 1000;
constexpr const char* kListingChanged = "zelvo.listing.changed";
constexpr const char* kClientChanged = "zelvo.client.changed";

// An empty parameter counts as absent, so "?ward=" sets no filter instead of asking for an empty
// ward.
std::optional<std::string> text_query(const Request& q, const char* name) {
  auto value = q.query_value(name);
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<double> number_query(const Request& q, const char* name) {
  auto text = q.query_value(name);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be used up, so "12abc" and "1,5" are refused, while "1e3" is read as
  // 1000. `std::from_chars` also accepts "inf" and "nan", which is why the value must be finite.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    throw bad_request(std::string("\"") + name + "\" must be a number.");
  }
  return value;
}

std::optional<std::int64_t> whole_query(const Request& q, const char* name) {
  auto value = number_query(q, name);
  if (!value) return std::nullopt;
  // The bound lies just under 2^53 (about 9.007e15), up to which a double holds each whole number
  // exactly, and it keeps the rounded value well inside 64 bits. Fractions round to the nearest
  // whole number, halves away from zero: "2.5" gives 3 and "-2.5" gives -3.
  if (std::fabs(*value) > 9e15) throw bad_request(std::string("\"") + name + "\" is out of range.");
  return static_cast<std::int64_t>(std::llround(*value));
}

// A default goes through the same check as a value that was sent, so it must lie between 1 and
// `kMaxPage` too. The outputs are written before the checks and mean nothing after a throw.
void read_paging(const Request& q, std::int64_t& limit, std::int64_t& offset, std::int64_t default_limit = 50) {
  limit = whole_query(q, "limit").value_or(default_limit);
  offset = whole_query(q, "offset").value_or(0);
  if (limit < 1 || limit > kMaxPage) throw bad_request("\"limit\" must be from 1 to " + std::to_string(kMaxPage) + ".");
  if (offset < 0) throw bad_request("\"offset\" must be 0 or more.");
}

std::int64_t id_param(const Request& q, const char* what) {
  const auto& text = q.param("id");
  std::int64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Text that cannot be an id is answered as a missing record, not as a malformed request: "abc",
  // "7x", "0", "-4" and a number too large for 64 bits all end here.
  if (ec != std::errc() || end != text.data() + text.size() || id < 1) {
    throw not_found(std::string(what) + " " + text + " does not exist.");
  }
  return id;
}

// An absent parameter leaves its field empty, which sets no condition. Areas may have fractions,
// while prices and bedrooms are rounded to whole numbers. The first number that cannot be read
// throws, before the database is queried.
ListingFilter listing_filter(const Request& q) {
  ListingFilter f;
  f.status = text_query(q, "status");
  f.min_price = whole_query(q, "minPrice");
  f.max_price = whole_query(q, "maxPrice");
  f.ward = text_query(q, "ward");
  f.category = text_query(q, "category");
  f.property_type = text_query(q, "property_type");
  f.location_type = text_query(q, "location_type");
  f.legal_status = text_query(q, "legal_status");
  f.district = text_query(q, "district");
  f.min_area = number_query(q, "minArea");
  f.max_area = number_query(q, "maxArea");
  f.bedrooms = whole_query(q, "bedrooms");
  f.search = text_query(q, "search");
  read_paging(q, f.limit, f.offset);
  return f;
}

ClientFilter client_filter(const Request& q) {
  ClientFilter f;
  f.status = text_query(q, "status");
  f.readiness = text_query(q, "readiness");
  f.name = text_query(q, "name");
  f.phone = text_query(q, "phone");
  f.source_channel = text_query(q, "source_channel");
  f.min_budget = whole_query(q, "minBudget");
  f.max_budget = whole_query(q, "maxBudget");
  f.search = text_query(q, "search");
  read_paging(q, f.limit, f.offset);
  return f;
}

// A request without a body passes as {}, so a handler has to check for the fields it cannot do
// without.
json object_body(const Request& q) {
  auto body = q.body_json();
  if (!body.is_object()) throw bad_request("The request body must be a JSON object.");
  return body;
}

// Missing and null both mean false. A text such as "true" or the number 1 is refused rather than
// taken for a yes.
bool replace_flag(const json& body) {
  if (!body.contains("replace") || body["replace"].is_null()) return false;
  if (!body["replace"].is_boolean()) throw bad_request("\"replace\" must be true or false.");
  return body["replace"].get<bool>();
}

}  // namespace

void add_realestate_routes(Router& router, App& app) {
  // Every operation here reads or writes a database file (an import or a query may take seconds), so
  // none of them runs on the I/O thread.
  auto add = [&router](const char* method, std::string pattern, Handler handler, Body body = Body::Fields) {
    router.add(method, std::move(pattern), std::move(handler), Work::Blocking, body);
  };
  // Taken once at registration and copied into the handlers, so the object behind it must live as
  // long as the router. The database itself is looked up per request by `q.directory`, which lets
  // one route table serve many folders.
  RealEstateFolders* folders = &app.realestate();
  auto db = [folders](const Request& q) -> RealEstateDb& { return folders->at(q.directory); };
  // Handlers call this only after the database call has returned, so a change that throws sends no
  // event. The event names the record and the action but does not carry the record.
  auto listing_changed = [&app](const Request& q, json properties) {
    app.emit(q.directory, kListingChanged, std::move(properties));
  };
  auto client_changed = [&app](const Request& q, json properties) {
    app.emit(q.directory, kClientChanged, std::move(properties));
  };

  // Listings. The fixed paths come before "{id}", which would take them otherwise.
  add("GET", "/zelvo/listings/stats", [db](const Request& q) { return Response::of(db(q).listing_stats()); });
  // The statement runs on the database's path rather than through the methods of `RealEstateDb`,
  // and no change event follows it.
  add("POST", "/zelvo/listings/query", [db](const Request& q) {
    auto body = object_body(q);
    if (!body.contains("sql") || !body["sql"].is_string())
      throw bad_request("Send the SQL statement to run in \"sql\".");
    return Response::of(realestate::run_read_only_query(db(q).path(), body["sql"].get<std::string>()));
  });
  // The common end of both import routes. The tags event is sent only when the catalogue changed,
  // and ahead of the listings event, so a listener can fetch the new catalogue before it hears of
  // the listings. The listings event goes out even when the count is 0.
  auto import = [db, listing_changed, &app](const Request& q, const realestate::ImportDocument& document,
                                            bool replace) {
    auto result = db(q).import_listings(document, replace, now_ms());
    if (result.catalog_changed) app.emit(q.directory, "zelvo.tags.changed", {{"kind", "listings"}});
    listing_changed(q, {{"action", "imported"}, {"count", result.summary["imported"]}});
    return Response::of(result.summary);
  };
  add("POST", "/zelvo/listings/import", [folders, import](const Request& q) {
    auto body = object_body(q);
    if (!body.contains("path") || !body["path"].is_string()) throw bad_request("Give the file to import in \"path\".");
    auto path = body["path"].get<std::string>();
    auto content = realestate::read_import_file(folders->import_dir(), path);
    // Both arguments are worked out before `import` runs, in either order, so text that cannot be
    // parsed or a bad "replace" is refused before any listing is stored.
    return import(q, realestate::parse_import(content, path), replace_flag(body));
  });
  add(
      "POST", "/zelvo/listings/import-content",
      [import](const Request& q) {
        auto body = object_body(q);
        if (!body.contains("content") || !body["content"].is_string())
          throw bad_request("Send the file's text in \"content\".");
        std::string filename;
        // The name is optional: missing or null leaves it empty, and `parse_import` then has only
        // the text to go by.
        if (body.contains("filename") && !body["filename"].is_null()) {
          if (!body["filename"].is_string()) throw bad_request("\"filename\" must be a text.");
          filename = body["filename"].get<std::string>();
        }
        return import(q, realestate::parse_import(body["content"].get<std::string>(), filename), replace_flag(body));
      },
      Body::Files);  // the whole text of the file imported
  add("GET", "/zelvo/listings", [db](const Request& q) { return Response::of(db(q).listings(listing_filter(q))); });
  add("POST", "/zelvo/listings", [db, listing_changed](const Request& q) {
    auto listing = db(q).create_listing(object_body(q), now_ms());
    listing_changed(q, {{"id", listing["id"]}, {"action", "created"}});
    return Response::of(listing);
  });
  add("GET", "/zelvo/listings/{id}", [db](const Request& q) {
    auto listing = db(q).listing(id_param(q, "Listing"));
    if (!listing) throw not_found("Listing " + q.param("id") + " does not exist.");
    return Response::of(*listing);
  });
  add("PUT", "/zelvo/listings/{id}", [db, listing_changed](const Request& q) {
    auto listing = db(q).update_listing(id_param(q, "Listing"), object_body(q), now_ms());
    if (!listing) throw not_found("Listing " + q.param("id") + " does not exist. It may have been deleted.");
    // Reached only when a record was found, so an update of an unknown id sends no event.
    listing_changed(q, {{"id", (*listing)["id"]}, {"action", "updated"}});
    return Response::of(*listing);
  });
  add("DELETE", "/zelvo/listings/{id}", [db, listing_changed](const Request& q) {
    // The parsed id is kept because the event and the answer need it once the record is gone. Both
    // carry the number, so a path ending in "0042" reports 42.
    auto id = id_param(q, "Listing");
    if (!db(q).delete_listing(id))
      throw not_found("Listing " + q.param("id") + " does not exist. It may have been deleted already.");
    listing_changed(q, {{"id", id}, {"action", "deleted"}});
    return Response::of({{"deleted", true}, {"id", id}});
  });
  // Matches are worked out against the database on each request. The listing is read first,
  // because an unknown id has nothing to match and is answered as missing.
  add("GET", "/zelvo/listings/{id}/matches", [db](const Request& q) {
    auto& data = db(q);
    auto listing = data.listing(id_param(q, "Listing"));
    if (!listing) throw not_found("Listing " + q.param("id") + " does not exist.");
    return Response::of({{"listing", (*listing)["id"]}, {"data", realestate::clients_for_listing(data, *listing)}});
  });

  // Search
  add("GET", "/zelvo/search/quick", [db](const Request& q) {
    ListingFilter lf;
    lf.search = text_query(q, "q");
    ClientFilter cf;
    cf.search = lf.search;
    // The limit applies to each list on its own: the default of 5 can bring back five listings and
    // five customers. This route takes no offset, hence the separate check instead of
    // `read_paging`.
    lf.limit = cf.limit = whole_query(q, "limit").value_or(5);
    if (lf.limit < 1 || lf.limit > kMaxPage)
      throw bad_request("\"limit\" must be from 1 to " + std::to_string(kMaxPage) + ".");
    auto& data = db(q);
    // Only the "data" part of each result is kept; whatever else the full searches return beside
    // it is left out.
    return Response::of({{"listings", data.listings(lf)["data"]}, {"clients", data.clients(cf)["data"]}});
  });
  add("GET", "/zelvo/search/listings", [db](const Request& q) {
    ListingFilter f;
    // The text comes from "q" here, while the plain list route reads it from "search"; both fill
    // the same filter field.
    f.search = text_query(q, "q");
    f.category = text_query(q, "category");
    f.min_price = whole_query(q, "minPrice");
    f.max_price = whole_query(q, "maxPrice");
    read_paging(q, f.limit, f.offset);
    return Response::of(db(q).listings(f));
  });
  add("GET", "/zelvo/search/clients", [db](const Request& q) {
    ClientFilter f;
    f.search = text_query(q, "q");
    f.readiness = text_query(q, "readiness");
    f.status = text_query(q, "status");
    read_paging(q, f.limit, f.offset);
    return Response::of(db(q).clients(f));
  });
  add("GET", "/zelvo/search", [db](const Request& q) {
    auto types = q.query_value("types");
    // The test looks for a piece of text, so "listing", "listings" and "listings,clients" all ask
    // for listings. Leaving "types" out asks for both kinds.
    bool listings = types.empty() || types.find("listing") != std::string::npos;
    bool clients = types.empty() || types.find("client") != std::string::npos;
    ListingFilter lf;
    ClientFilter cf;
    lf.search = cf.search = text_query(q, "q");
    // One page setting serves both kinds, 10 records each by default: with "offset=10" the first
    // ten listings and the first ten customers are both skipped.
    read_paging(q, lf.limit, lf.offset, 10);
    cf.limit = lf.limit;
    cf.offset = lf.offset;
    auto& data = db(q);
    // Starts as an object so that a "types" value naming neither kind answers {} rather than null.
    json out = json::object();
    if (listings) out["listings"] = data.listings(lf);
    if (clients) out["clients"] = data.clients(cf);
    return Response::of(out);
  });

  // Customers
  add("GET", "/zelvo/clients/stats", [db](const Request& q) { return Response::of(db(q).client_stats()); });
  // This has to be added ahead of "/zelvo/clients/{id}": the first match wins, and "hot" would
  // otherwise be read as an id and answered as a missing customer.
  add("GET", "/zelvo/clients/hot", [db](const Request& q) { return Response::of(db(q).hot_clients()); });
  add("GET", "/zelvo/clients", [db](const Request& q) { return Response::of(db(q).clients(client_filter(q))); });
  add("POST", "/zelvo/clients", [db, client_changed](const Request& q) {
    auto client = db(q).create_client(object_body(q), now_ms());
    client_changed(q, {{"id", client["id"]}, {"action", "created"}});
    return Response::of(client);
  });
  add("GET", "/zelvo/clients/{id}", [db](const Request& q) {
    auto client = db(q).client(id_param(q, "Customer"));
    if (!client) throw not_found("Customer " + q.param("id") + " does not exist.");
    return Response::of(*client);
  });
  add("PUT", "/zelvo/clients/{id}", [db, client_changed](const Request& q) {
    auto client = db(q).update_client(id_param(q, "Customer"), object_body(q), now_ms());
    if (!client) throw not_found("Customer " + q.param("id") + " does not exist. They may have been deleted.");
    client_changed(q, {{"id", (*client)["id"]}, {"action", "updated"}});
    return Response::of(*client);
  });
  add("DELETE", "/zelvo/clients/{id}", [db, client_changed](const Request& q) {
    auto id = id_param(q, "Customer");
    if (!db(q).delete_client(id))
      throw not_found("Customer " + q.param("id") + " does not exist. They may have been deleted already.");
    client_changed(q, {{"id", id}, {"action", "deleted"}});
    return Response::of({{"deleted", true}, {"id", id}});
  });
  // The body is the interaction, but the answer is the customer it was added to. The event has an
  // action of its own, so a listener can tell this from an edit of the customer.
  add("POST", "/zelvo/clients/{id}/interactions", [db, client_changed](const Request& q) {
    auto client = db(q).add_interaction(id_param(q, "Customer"), object_body(q), now_ms());
    if (!client) throw not_found("Customer " + q.param("id") + " does not exist.");
    client_changed(q, {{"id", (*client)["id"]}, {"action", "interaction"}});
    return Response::of(*client);
  });
  // The mirror of the listing route: the customer is read first, then compared with the listings
  // of the same database.
  add("GET", "/zelvo/clients/{id}/matches", [db](const Request& q) {
    auto& data = db(q);
    auto client = data.client(id_param(q, "Customer"));
    if (!client) throw not_found("Customer " + q.param("id") + " does not exist.");
    return Response::of({{"client", (*client)["id"]}, {"data", realestate::listings_for_client(data, *client)}});
  });

  // Tag catalogues, as stored: the fields of a schema keep their order.
  for (const char* kind : {"listings", "clients"}) {
    // Each handler owns a copy of its kind. The kind is part of the literal path, so any other
    // name after "/zelvo/tags/" finds no route and never reaches the database.
    add("GET", std::string("/zelvo/tags/") + kind, [db, kind = std::string(kind)](const Request& q) {
      Response response;
      // The stored text goes out as it is instead of through a `json` value, because that type
      // sorts the keys of an object and the stored order would be lost.
      response.body = db(q).tag_catalog_body(kind);
      return response;
    });
  }
}

}  // namespace zelvo
