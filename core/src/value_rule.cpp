/*
 * Checks user input against a comma-separated rule and renders a short hint from the same rule.
 * The first field picks the kind: 1 integer, 2 decimal, 3 IPv4 address or 4 hex. The next two
 * fields give the low and high bounds, or for hex the digit count in the second field. The IPv4
 * and host:port checks are also used on their own.
 */
#include "core/value_rule.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "core/hex.h"
#include "core/numbers.h"
#include "core/property_text.h"
#include "core/text.h"

namespace kestrion {

// Each hint starts with a space so it can be appended to a label: "1,0,100" gives " Integer. Must
// be 0 ~ 100.". A rule with fewer than three fields gives an empty hint.
std::string ValueRuleHint(std::string_view rule) {
  const std::vector<std::string> fields = SplitFields(rule, ',');
  if (fields.size() < 3) return {};
  const std::string& min = fields[1];
  const std::string& max = fields[2];
  const std::optional<int64_t> type = ParseInt(fields[0]);
  if (type == 1 || type == 2) {
    const char* word = type == 1 ? "Integer" : "Float";
    if (!min.empty() && !max.empty()) {
      return StrFormat(" %s. Must be %s ~ %s.", word, min.c_str(), max.c_str());
    }
    if (!min.empty()) return StrFormat(" %s. Must be >= %s.", word, min.c_str());
    if (!max.empty()) return StrFormat(" %s. Must be <= %s.", word, max.c_str());
    return StrFormat(" Must be %s.", word);
  }
  if (type == 3) return " Must be IP Address format.";
  if (type == 4) return StrFormat(" Must be HEX format and length %s.", min.c_str());
  return " Invalid definition";
}

namespace {

// A decimal text within the rule's bounds; an empty bound is open.
template <typename T>
bool WithinBounds(T value, std::string_view min, std::string_view max,
                  std::optional<T> (*parse)(std::string_view)) {
  // Bounds go through the same strict parser as the value, so a bound that fails to parse rejects
  // every value instead of being ignored.
  if (!Trim(min).empty()) {
    const std::optional<T> low = parse(Trim(min));
    if (!low || value < *low) return false;
  }
  if (!Trim(max).empty()) {
    const std::optional<T> high = parse(Trim(max));
    if (!high || value > *high) return false;
  }
  return true;
}

// The shape check first keeps out forms ParseInt would otherwise take, such as a leading '+'.
std::optional<int64_t> ParseWholeNumber(std::string_view text) {
  return IsDecimalInteger(text) ? ParseInt(text) : std::nullopt;
}

// The shape check also keeps out exponents and a leading '+', so "1e3" and "+1" are refused.
std::optional<double> ParseNumber(std::string_view text) {
  return IsDecimalNumber(text) ? ParseDouble(text) : std::nullopt;
}

}  // namespace

bool ValueRuleAccepts(std::string_view rule, std::string_view text_in) {
  const std::vector<std::string> fields = SplitFields(rule, ',');
  if (fields.size() < 3) return false;
  const std::string_view text = Trim(text_in);
  const std::optional<int64_t> type = ParseInt(Trim(fields[0]));
  if (type == 1) {
    const std::optional<int64_t> value = ParseWholeNumber(text);
    // With the rule "1,-5,", "-7" fails the low bound and "3" passes because the high bound is
    // open.
    return value && WithinBounds<int64_t>(*value, fields[1], fields[2], &ParseWholeNumber);
  }
  if (type == 2) {
    const std::optional<double> value = ParseNumber(text);
    return value && WithinBounds<double>(*value, fields[1], fields[2], &ParseNumber);
  }
  if (type == 3) return IsValidIpv4Text(text);
  if (type == 4) {
    // The hex length comes from the second field and must be a positive integer. The value may
    // carry a 0x prefix and single spaces, but must have exactly that many digits.
    const std::optional<int64_t> digits = ParseInt(Trim(fields[1]));
    return digits && *digits > 0 && NormalizeHexInput(text, static_cast<int>(*digits)).has_value();
  }
  return false;
}

// Accepts four dotted decimal parts of one to three digits each: the first part must be 1–223 and
// the others 0–255.
bool IsValidIpv4Text(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text == "0.0.0.0") return false;
  if (text.front() == '.' || text.back() == '.') return false;
  for (char c : text) {
    // Only digits and dots get past this point, so signs and blanks never reach LeadingInt.
    if (c != '.' && (c < '0' || c > '9')) return false;
  }
  const std::vector<std::string> parts = SplitFields(text, '.');
  // Exactly three dots are allowed: "1.2.3" and "1.2.3.4.5" fail here.
  if (parts.size() != 4) return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    // An empty part is a doubled '.'.
    if (parts[i].empty() || parts[i].size() > 3) return false;
    const int64_t value = LeadingInt(parts[i]);
    if (i == 0 ? (value < 1 || value > 223) : value > 255) return false;
  }
  return true;
}

// The host must be a valid IPv4 address. A port is optional, but once a colon is present the port
// must be valid.
bool IsValidIpEndpointText(std::string_view text) {
  const std::optional<HostPort> endpoint = SplitHostPort(text);
  return endpoint && IsValidIpv4Text(endpoint->host);
}

}  // namespace kestrion
