/*
 * Lookups over loaded catalog definitions: device parameters and value lists, an NADef's bus
 * types, communication drivers, communication-init and monitoring items, and an IO's default
 * parameter bytes. Index lookups are 1-based and return null outside range, name matches ignore
 * letter case, and the two item searches log an error line when they find nothing.
 */
#include "catalog/definitions.h"

#include "catalog/messages.h"
#include "core/hex.h"
#include "core/log.h"
#include "core/text.h"

namespace kestrion {

// Orders names without regard to case, so keys differing only in letter case compare equal.
bool LessNoCase::operator()(std::string_view a, std::string_view b) const {
  return CompareNoCase(a, b) < 0;
}

// Index 1 is parameters[0]; 0, negatives and values past the end give null.
const ParaDef* DeviceDef::FindParaByIdx(int index) const {
  if (index < 1 || static_cast<size_t>(index) > parameters.size()) return nullptr;
  return &parameters[static_cast<size_t>(index) - 1];
}

// Reuses the const lookup and drops const from its result, which is valid because this object is
// itself not const.
ParaDef* DeviceDef::FindParaByIdx(int index) {
  return const_cast<ParaDef*>(static_cast<const DeviceDef*>(this)->FindParaByIdx(index));
}

const ValueList* DeviceDef::FindValueList(std::string_view id) const {
  auto it = value_lists.find(id);
  return it == value_lists.end() ? nullptr : &it->second;
}

// The primary bus_type always counts; the extra entries of more_bus_types are consulted only when
// bus_num is 2 or more.
bool NADef::SupportsBusType(std::string_view type) const {
  if (EqualsNoCase(bus_type, type)) return true;
  if (bus_num < 2) return false;
  for (const std::string& more : more_bus_types) {
    if (EqualsNoCase(more, type)) return true;
  }
  return false;
}

const CommDriverInfo* NADef::CommDriverByType(std::string_view comm_type) const {
  auto it = drivers_by_type.find(comm_type);
  return it == drivers_by_type.end() ? nullptr : &it->second;
}

const CommDriverInfo* NADef::CommDriver(int n) const {
  if (n < 1 || static_cast<size_t>(n) > drivers.size()) return nullptr;
  return &drivers[static_cast<size_t>(n) - 1];
}

// Only block 0 is searched, matching text_id without case. An empty id returns null without a log
// line; any other miss logs an error.
const ParaDef* NADef::FindCommInitParaByID(std::string_view text_id) const {
  if (text_id.empty()) return nullptr;
  for (const ParaDef& item : blocks[0].items) {
    if (EqualsNoCase(item.text_id, text_id)) return &item;
  }
  LogKestrion(LogCategory::Error, StrFormat(catmsg::kParaByIdMissing, std::string(text_id).c_str(),
                                            "NADef::FindCommInitParaByID"));
  return nullptr;
}

// Only blocks 0 and 1 can match, by each item's type field; any other block number goes straight
// to the error log and null.
const ParaDef* NADef::GetMonitoringMapInfo(int block, std::string_view key) const {
  if (block == 0 || block == 1) {
    for (const ParaDef& item : blocks[block].items) {
      if (EqualsNoCase(item.type, key)) return &item;
    }
  }
  LogKestrion(LogCategory::Error, StrFormat(catmsg::kCommBlockKeyMissing, catcode::kCommBlockKey,
                                            std::string(key).c_str(), "GetMonitoringMapInfo"));
  return nullptr;
}

// Fills para_length bytes from the hex text, two digits per byte in text order; bytes without a
// full digit pair stay 0. Example: para_length 3 and "0A1" give {0x0A, 0, 0}. A zero length or
// empty text gives an empty vector.
std::vector<uint8_t> IODef::DefaultParaBytes() const {
  if (para_length <= 0 || default_para_text.empty()) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(para_length), 0);
  for (size_t i = 0; i < bytes.size() && 2 * i + 1 < default_para_text.size(); ++i) {
    bytes[i] = HexPairToByte(std::string_view(default_para_text).substr(2 * i, 2));
  }
  return bytes;
}

}  // namespace kestrion
