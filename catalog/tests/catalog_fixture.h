// Small catalog files for the tests, as strings, and a program folder that holds them.
#pragma once

#include <filesystem>
#include <string>

#include "testing/test_support.h"

namespace kestrion::test {

// A valid TCP adapter (ZN-9001, memory order 1) with monitoring blocks,
// a value list, parameters and no process data.
std::string AdapterXml();
// The placeholder adapter (ProductId 0).
std::string PlaceholderXml();
// A valid analog input module (ZA-3104) whose two channels take their range
// from parameter 1, and a channel list with mixed types.
std::string AnalogInputXml();
// A valid analog output module (ZA-4102): range by parameter 1, unit by
// parameter 2, memory order as the adapter's.
std::string AnalogOutputXml();
std::string TextTableXml();
std::string ErrorTableXml();
std::string ListNaXml();
std::string ListIoXml();

// text with its only occurrence of from replaced by to; fails the test (and
// returns text unchanged) when from does not occur exactly once.
std::string Edit(const std::string& text, const std::string& from, const std::string& to);

// A program folder with Products/ holding the files above.
class CatalogFolder {
 public:
  CatalogFolder();
  std::filesystem::path program() const { return temp_.path(); }
  std::filesystem::path products() const { return temp_.path() / "Products"; }
  // Writes (or replaces) a file under Products/.
  std::filesystem::path Put(const std::string& relative, const std::string& bytes) const {
    return temp_.Write("Products/" + relative, bytes);
  }

 private:
  TempFolder temp_;
};

}  // namespace kestrion::test
