/*
 * Quotes CSV fields containing commas, quotes or line breaks, doubling any inner quotes.
 */
#include "core/csv.h"

#include "core/text.h"

namespace kestrion {

std::string CsvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  return "\"" + ReplaceAll(field, "\"", "\"\"") + "\"";
}

}  // namespace kestrion
