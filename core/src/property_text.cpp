/*
 * Builds and splits property strings made of a leading field and tab-separated parameters. It also
 * splits host:port text and uses it to fill the host and port of network channel parameters.
 */
#include "core/property_text.h"

#include "core/numbers.h"
#include "core/text.h"

namespace kestrion {

// Splits at the first tab only; without a tab the whole text is the first part and the second part
// is empty.
PropertyParts SplitPropertyText(std::string_view text) {
  const size_t tab = text.find('\t');
  if (tab == std::string_view::npos) return {text, {}};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

std::string FormatChannelProperty(std::string_view bus_word, std::string_view parameters) {
  return std::string(bus_word) + '\t' + std::string(parameters);
}

std::string FormatDeviceProperty(int period_ms, std::string_view comm_id, std::string_view node) {
  return FormatInt(period_ms) + '\t' + std::string(comm_id) + ',' + std::string(node);
}

std::optional<HostPort> SplitHostPort(std::string_view text) {
  text = Trim(text);
  // rfind takes the last colon, so "a:b:80" gives host "a:b" and port 80.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return HostPort{std::string(text), std::nullopt};
  const std::string_view digits = text.substr(colon + 1);
  const std::optional<int64_t> port = ParseInt(digits);
  const bool only_digits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  // The port must be all digits in 1–65535. A colon with a bad or empty port rejects the whole
  // text, while text with no colon yields a host with no port.
  if (!only_digits || !port || *port < 1 || *port > 65535) return std::nullopt;
  return HostPort{std::string(Trim(text.substr(0, colon))), static_cast<int>(*port)};
}

std::string NetworkChannelParameters(std::string_view address, std::string_view catalog_parameters) {
  const std::optional<HostPort> endpoint = SplitHostPort(address);
  // Without a usable port, the trimmed address is put in front of the full catalog parameters.
  if (!endpoint || !endpoint->port) return std::string(Trim(address)) + ',' + std::string(catalog_parameters);
  const size_t comma = catalog_parameters.find(',');
  const std::string_view after_port =
      comma == std::string_view::npos ? std::string_view{} : catalog_parameters.substr(comma);
  return endpoint->host + ',' + FormatInt(*endpoint->port) + std::string(after_port);
}

}  // namespace kestrion
