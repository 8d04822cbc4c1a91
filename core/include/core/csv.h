// CSV fields as the files the program writes need them.
#pragma once

#include <string>
#include <string_view>

namespace kestrion {

// One CSV field as RFC 4180 writes it: quoted, with doubled quotes, when it
// holds a comma, a quote or a line break; unchanged otherwise.
std::string CsvField(std::string_view field);

}  // namespace kestrion
