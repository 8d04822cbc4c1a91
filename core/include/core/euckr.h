// Conversion between the programs' internal UTF-8 and the EUC-KR of their files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrion {

// UTF-8 to EUC-KR bytes. A character EUC-KR cannot hold becomes the numeric
// character reference "&#N;" (decimal code point), so that XML readers get it
// back. nullopt when the input is not valid UTF-8.
std::optional<std::string> Utf8ToEucKr(std::string_view utf8);

// EUC-KR bytes to UTF-8. nullopt when the input holds an invalid sequence.
std::optional<std::string> EucKrToUtf8(std::string_view euckr);

}  // namespace kestrion
