/*
 * Splits a URL into scheme, host and port and leaves the path unread. parse_web_url cleans the
 * text, takes the scheme, and then treats file URLs, the other special schemes and the rest in
 * separate ways. It cuts out the authority, drops any user info and gives the host to parse_host,
 * which chooses between IPv6, opaque, IPv4 and domain rules. A nullopt from a helper ends the
 * whole parse, so a caller gets a complete result or none.
 */
#include "web_url.hpp"

#include <arpa/inet.h>

#include <array>
#include <vector>

#include "weft/url.hpp"

namespace korth {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Only for characters that pass is_hex: "F" is lowered to "f" and gives 5 + 10 = 15.
int hex_value(char c) { return is_digit(c) ? c - '0' : to_lower(c) - 'a' + 10; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// "file" has no default port, so it has to be named beside the lookup.
bool is_special(std::string_view scheme) { return default_port(scheme) || scheme == "file"; }

// Leading and trailing C0 controls and spaces go; tabs and line breaks go wherever they are.
std::string clean_input(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  // Removal inside the text joins its halves: "ht", a line break and "tps:" read as "https:".
  std::string out;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

bool forbidden_host_char(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Runs on text that is already percent-decoded, so a "%" still present, as from "%2525", makes the
// host invalid.
bool forbidden_domain_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return forbidden_host_char(c) || u <= 0x1F || c == '%' || u == 0x7F;
}

// The compressed form the standard writes: lower-case hex, the first longest run of two or more
// zero pieces as "::", and never a dotted IPv4 tail.
std::string ipv6_serialise(const std::array<std::uint16_t, 8>& pieces) {
  // Starting at length 1 keeps a lone zero piece from being shortened, and the strict comparison
  // below keeps the first of two equal runs.
  int best_start = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[static_cast<std::size_t>(j)] == 0) ++j;
    if (j - i > best_len) best_start = i, best_len = j - i;
    i = j;
  }
  std::string out = "[";
  static const char* digits = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      // The piece before the run has already written one colon, so only a run at the start writes
      // both. For 2001:db8::1 the run starts at 2 with length 5; the index moves to 6, and the
      // loop's own step to 7, the final "1".
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    std::string piece;
    // The empty() test makes a zero piece outside the run come out as "0"; other pieces get no
    // leading zeros.
    for (std::uint16_t v = pieces[static_cast<std::size_t>(i)]; v || piece.empty(); v >>= 4)
      piece.insert(piece.begin(), digits[v & 0xF]);
    out += piece;
    if (i < 7) out += ':';
  }
  return out + "]";
}

std::optional<std::string> parse_ipv6(std::string_view inner) {
  // The standard's IPv6 grammar is the textual form inet_pton reads: at most four hex digits per
  // piece, one "::", an optional dotted IPv4 tail with plain decimal numbers.
  in6_addr addr{};
  // A zone suffix, as in "fe80::1%eth0", is refused before the system parser is asked.
  if (inner.find('%') != std::string_view::npos) return std::nullopt;
  // inet_pton needs a terminated string, which a view does not promise, hence the copy.
  if (::inet_pton(AF_INET6, std::string(inner).c_str(), &addr) != 1) return std::nullopt;
  std::array<std::uint16_t, 8> pieces{};
  for (std::size_t i = 0; i < 8; ++i)
    pieces[i] = static_cast<std::uint16_t>(addr.s6_addr[2 * i] << 8 | addr.s6_addr[2 * i + 1]);
  return ipv6_serialise(pieces);
}

// One part of an IPv4 host: "0x" hex, a leading "0" octal, else decimal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  // An empty part, as in "1..2", is an error, while a bare "0x" passes and counts as 0.
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    int digit = radix == 16 ? (is_hex(c) ? hex_value(c) : -1) : (is_digit(c) ? c - '0' : -1);
    // The digit test above admits 0 to 9 for octal as well, so this is where "08" fails.
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // stays "too large" without overflowing
  }
  return value;
}

// Yields one part more than there are dots, so the result is never empty and callers may use
// back() unchecked.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// A host whose last label is a number is an IPv4 address (so "0x7f.1" is 127.0.0.1), and then it
// must be a valid one.
bool ends_in_number(std::string_view domain) {
  auto parts = split_dots(domain);
  // One trailing dot is allowed, so "1.2.3.4." is still an address; an empty text is not.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // Any all-digit label counts, even one that is no valid number: "a.09" is sent to parse_ipv4 and
  // refused there, not kept as a name.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         last.substr(2).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last number fills all the bytes the earlier ones leave. "127.1" has two numbers, so the
  // last must be below 2^24, and the sum 127 * 2^24 + 1 is 127.0.0.1. With one to four numbers the
  // shift stays between 8 and 32 bits.
  if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24 & 0xFF) + "." + std::to_string(address >> 16 & 0xFF) + "." +
         std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
  // Brackets mean IPv6 for every scheme, so this comes before the special and opaque rules; the
  // colons inside would fail both.
  if (input.starts_with('[')) {
    if (!input.ends_with(']') || input.size() < 2) return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) {
    // An opaque host is kept as written, apart from escaping control and non-ASCII bytes.
    std::string out;
    for (char c : input) {
      if (forbidden_host_char(c)) return std::nullopt;
      const auto u = static_cast<unsigned char>(c);
      // A UTF-8 "é" (C3 A9) becomes "%C3%A9". An existing "%" is neither decoded nor escaped
      // again.
      if (u <= 0x1F || u >= 0x7F) {
        static const char* digits = "0123456789ABCDEF";
        out += '%';
        out += digits[u >> 4];
        out += digits[u & 0xF];
      } else {
        out += c;
      }
    }
    return out;
  }
  // Decoding comes before the checks, so an escaped delimiter such as "%2F" is refused like a
  // plain "/", and "%41" ends up as "a".
  std::string domain = weft::percent_decode(input);
  for (char& c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (forbidden_domain_char(c)) return std::nullopt;
    c = to_lower(c);
  }
  if (domain.empty()) return std::nullopt;
  if (ends_in_number(domain)) return parse_ipv4(domain);
  return domain;
}

}  // namespace

std::string WebUrl::origin() const {
  std::string text = scheme + "://" + host.value_or("");
  if (port) text += ":" + std::to_string(*port);
  return text;
}

std::optional<WebUrl> parse_web_url(std::string_view text) {
  const std::string input = clean_input(text);
  // The views below point into `input`, so it must stay alive and unchanged to the end; the result
  // holds its own strings.
  std::string_view rest = input;

  // The first character must be a letter, which also guarantees that the scheme before the colon
  // is not empty.
  if (rest.empty() || !is_alpha(rest[0])) return std::nullopt;
  auto colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  WebUrl url;
  for (char c : rest.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    url.scheme += to_lower(c);
  }
  rest.remove_prefix(colon + 1);
  const bool special = is_special(url.scheme);
  // A backslash stands for a slash only in special schemes.
  auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };

  if (url.scheme == "file") {
    // A file URL always has a host, empty unless named between "//" and the path.
    url.host = "";
    if (rest.size() < 2 || !is_slash(rest[0]) || !is_slash(rest[1])) return url;
    rest.remove_prefix(2);
    auto end = rest.find_first_of("/\\?#");
    std::string_view name = rest.substr(0, end);
    const bool drive_letter = name.size() == 2 && is_alpha(name[0]) && (name[1] == ':' || name[1] == '|');
    if (name.empty() || drive_letter) return url;
    auto host = parse_host(name, true);
    if (!host) return std::nullopt;
    if (*host != "localhost") url.host = *host;
    return url;
  }

  if (special) {
    // Any run of slashes, either way round, leads to the authority.
    while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
  } else {
    if (!rest.starts_with("//")) return url;  // an opaque path or a path: no host
    rest.remove_prefix(2);
  }

  std::string_view authority = rest.substr(0, rest.find_first_of(special ? "/\\?#" : "/?#"));
  auto at = authority.rfind('@');
  if (at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
    if (authority.empty()) return std::nullopt;
  }
  // The port starts at the first ":" outside brackets.
  std::size_t port_at = std::string_view::npos;
  // `depth` is a flag, not a nesting count. In "[::1]:8080" the colons at 1 and 2 are skipped and
  // the one at 5 starts the port.
  for (std::size_t i = 0, depth = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') depth = 1;
    else if (authority[i] == ']') depth = 0;
    else if (authority[i] == ':' && depth == 0) {
      port_at = i;
      break;
    }
  }
  std::string_view host_text = authority.substr(0, port_at);
  if (host_text.empty()) {
    if (special || port_at != std::string_view::npos) return std::nullopt;
    url.host = "";
    return url;
  }
  auto host = parse_host(host_text, special);
  if (!host) return std::nullopt;
  url.host = std::move(*host);

  if (port_at != std::string_view::npos) {
    std::string_view digits = authority.substr(port_at + 1);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    if (!digits.empty()) {
      std::uint32_t port = 0;
      for (char c : digits) {
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
        // Testing after each digit keeps the value from overflowing however many digits follow;
        // leading zeros do no harm.
        if (port > 65535) return std::nullopt;
      }
      // A scheme without a default compares unequal to every number, so its port is always kept.
      if (port != default_port(url.scheme)) url.port = static_cast<std::uint16_t>(port);
    }
  }
  return url;
}

}  // namespace korth
