/*
 * Compares a project's adapter and modules against what the station reports, collecting each
 * difference as a row for a compare list. DoCompare calls CompareOffline, which reads the station
 * configuration through the binder and compares product codes slot by slot in
 * CompareConfiguration. It then frees that configuration, and goes on to CompareParameters only
 * when the configuration matches and parameters are wanted. That step reads the adapter's
 * monitor-init and parameter areas. CompareAssignResult then walks the catalog items of the
 * adapter and of each module whose image differs, with CompareValue comparing one item's bytes and
 * rendering both sides as text. Rows are only ever appended to the list.
 */
#include "online/compare.h"

#include <algorithm>

#include "catalog/catalog.h"
#include "catalog/value_codec.h"
#include "core/byte_order.h"
#include "core/hex.h"
#include "core/log.h"
#include "core/text.h"
#include "online/binding.h"
#include "online/messages.h"
#include "project/display_text.h"
#include "project/workspace.h"

namespace kestrion {
namespace {

// These function names appear in the log messages.
constexpr const char* kCompareFunc = "CompareOffline";
constexpr const char* kValueFunc = "ComareValue";

void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }

// Types the item-by-item texts cannot show; their bytes are still compared.
bool ComparedByRawBytes(DataTypeCode type) {
  // These types skip SizeRulesHold in CompareValue, and only types outside this set are rejected
  // when undefined.
  return type == DataTypeCode::Integer64 || type == DataTypeCode::Unsigned64 || type == DataTypeCode::Float32 ||
         type == DataTypeCode::Float64 || type == DataTypeCode::IPAddr;
}

// The catalog's size rules of a comparable item; false (logged) when broken.
bool SizeRulesHold(const ParaDef& item) {
  const int length = item.length;
  // A length of 0 is rejected for every data type.
  if (length == 0) {
    LogError(StrFormat(onlmsg::kInvalidParameter, length, item.byte_offset, item.bit_offset, kValueFunc));
    return false;
  }
  // Bit needs length 1. BitArea needs at least 2 and must fit in its byte: length 3 passes at bit
  // offset 5 (3 + 5 = 8) and fails at offset 6. String and ByteArea accept any nonzero length, and
  // every other type needs length 1.
  switch (item.data_type) {
    case DataTypeCode::Bit:
      if (length > 1) {
        LogError(StrFormat(onlmsg::kBitSizeNotOne, length, kValueFunc));
        return false;
      }
      return true;
    case DataTypeCode::BitArea:
      if (length < 2) {
        LogError(StrFormat(onlmsg::kBitAreaTooSmall, length, kValueFunc));
        return false;
      }
      if (length + item.bit_offset > 8) {
        LogError(StrFormat(onlmsg::kBitAreaTooWide, length + item.bit_offset, kValueFunc));
        return false;
      }
      return true;
    case DataTypeCode::String:
    case DataTypeCode::ByteArea:
      return true;
    default:
      if (length > 1) {
        LogError(StrFormat(onlmsg::kSizeNotOne, length, kValueFunc));
        return false;
      }
      return true;
  }
}

bool SameValue(const ValueAddress& address, std::span<const uint8_t> a, std::span<const uint8_t> b) {
  const size_t at = static_cast<size_t>(address.byte_offset);
  // Bit types compare only their own bits in the single byte at byte_offset; a BitArea of size 3
  // at bit 2 uses mask ((1 << 3) - 1) << 2 = 0x1C, and a Bit ignores size.
  if (address.data_type == DataTypeCode::Bit || address.data_type == DataTypeCode::BitArea) {
    const int bits = address.data_type == DataTypeCode::Bit ? 1 : address.size;
    const int mask = ((1 << bits) - 1) << address.bit_offset;
    return (a[at] & mask) == (b[at] & mask);
  }
  // All other types compare ValueSpan bytes from byte_offset; CompareValue has already checked
  // that both spans reach that far.
  const size_t span = static_cast<size_t>(ValueSpan(address));
  return std::equal(a.begin() + at, a.begin() + at + span, b.begin() + at);
}

// The value as the compare list shows it: a number or text by the data type,
// byte areas and types without a text form as "0x" and their hex digits.
std::string ValueText(const ValueAddress& address, std::span<const uint8_t> bytes, int memory_order) {
  // A failed typed read falls back to the raw bytes. They are put into the node's memory order
  // when CopyWithMemoryOrder succeeds, or copied as they are when it fails, and then shown after
  // "0x" through BytesToHexLastFirst.
  ValueReadOptions options;
  options.memory_order = memory_order;
  options.func = kValueFunc;
  // Byte areas are always read in the RawHex form.
  if (address.data_type == DataTypeCode::ByteArea) options.form = ValueForm::RawHex;
  std::string text;
  if (ReadTypedValue(bytes, address, text, options) == ValueResult::Done) return text;
  const size_t span = static_cast<size_t>(ValueSpan(address));
  std::vector<uint8_t> value(span);
  const auto first = bytes.begin() + address.byte_offset;
  if (!CopyWithMemoryOrder(std::span<const uint8_t>(first, first + span), value, memory_order)) {
    std::copy(first, first + span, value.begin());
  }
  return "0x" + BytesToHexLastFirst(value);
}

// Prints uppercase hex without padding, so code 1025 gives "0x401".
std::string HexProduct(uint16_t code) { return StrFormat("0x%X", code); }

}  // namespace

ValueCompare CompareValue(const ParaDef& item, std::span<const uint8_t> project, std::span<const uint8_t> station,
                          const Node& node, std::string& project_text, std::string& station_text) {
  // Both texts are cleared first, so they stay empty for every result except a Different one
  // reached after the range check.
  project_text.clear();
  station_text.clear();
  // An empty project image, an undefined type or broken size rules all count as Different, with no
  // texts.
  if (project.empty()) {
    LogError(StrFormat(onlmsg::kSourceNull, kValueFunc));
    return ValueCompare::Different;
  }
  const bool raw = ComparedByRawBytes(item.data_type);
  if (!raw && (item.data_type == DataTypeCode::Undefined || !SizeRulesHold(item))) return ValueCompare::Different;

  const ValueAddress address = AddressOf(item);
  // end is one past the item's last byte: an item at offset 10 spanning 4 bytes needs both images
  // to hold at least 14 bytes, or it is NotComparable.
  const size_t end = static_cast<size_t>(address.byte_offset) + static_cast<size_t>(ValueSpan(address));
  if (end > project.size() || end > station.size()) {
    LogError(StrFormat(onlmsg::kNotComparable, item.name.c_str(), address.byte_offset, ValueSpan(address),
                       static_cast<int>(project.size()), static_cast<int>(station.size()), kValueFunc));
    return ValueCompare::NotComparable;
  }
  // Texts are built only for items that differ.
  if (SameValue(address, project, station)) return ValueCompare::Equal;
  project_text = ValueText(address, project, node.GetMemoryOrder());
  station_text = ValueText(address, station, node.GetMemoryOrder());
  return ValueCompare::Different;
}

std::string OfflineComparer::Label(const Node& node) const {
  // Labels the node as the tree shows it in the workspace's current view mode.
  return node.TreeLabel(binder_.Workspace().ViewMode());
}

int OfflineComparer::CompareOffline(std::vector<CompareEntry>& list, std::string_view target_kind, AdapterNode* adapter,
                                    bool parameters) {
  // Only the adapter target kind is accepted; a wrong kind, a missing adapter or definition, or a
  // failed station read all give kCompareFailed.
  if (!EqualsNoCase(target_kind, kTagNA)) {
    LogError(StrFormat(onlmsg::kInvalidCompareTarget, std::string(target_kind).c_str(), kCompareFunc));
    return kCompareFailed;
  }
  if (adapter == nullptr || adapter->Def() == nullptr) {
    LogError(StrFormat(onlmsg::kCompareObjectNull, kCompareFunc));
    return kCompareFailed;
  }
  ConfigRecord* station = binder_.GetOnlineConfig(*adapter, false);
  if (station == nullptr) return kCompareFailed;
  const int configuration = CompareConfiguration(*adapter, *station, list);
  // The station record is freed right after the configuration step, before any parameter read.
  binder_.FreeOnlineConfig(*adapter, station);
  // The result is the configuration result unless the configuration is equal and parameters are
  // wanted, in which case the parameter result is returned.
  if (configuration != kCompareEqual || !parameters) return configuration;
  return CompareParameters(*adapter, list);
}

int OfflineComparer::CompareConfiguration(AdapterNode& adapter, const ConfigRecord& station,
                                          std::vector<CompareEntry>& list) {
  const Catalog& catalog = binder_.Workspace().GetCatalog();
  const uint16_t project_code = adapter.Def()->product_id;
  const uint16_t station_code = station.product_code;
  // The placeholder adapter accepts any station; 0x0402 stations may report 0x0401.
  const bool adapter_matches =
      project_code == 0 || project_code == station_code || (project_code == 0x0402 && station_code == 0x0401);
  // On a product mismatch exactly one row is added and the modules are not compared. The row names
  // the first catalog adapter with the station's id; when no adapter has that id, it shows the
  // code in hex with the unknown-product result.
  if (!adapter_matches) {
    CompareEntry entry{kCompareConfiguration,  0, Label(adapter), adapter.GetModelName(), HexProduct(station_code),
                       onlmsg::kUnknownProduct};
    for (const auto& def : catalog.Adapters()) {
      if (def->product_id != station_code) continue;
      entry.online = def->name;
      entry.result = onlmsg::kMismatchProduct;
      break;
    }
    list.push_back(std::move(entry));
    return kCompareDifferent;
  }

  const auto& modules = adapter.Modules();
  const size_t project_count = modules.size();
  // A missing module array counts as zero station modules, whatever module_count says.
  const size_t station_count = station.modules ? station.module_count : 0;
  bool different = false;
  // The category letter a station module must share with the project's
  // module of that slot (beyond the project's modules: its last one).
  auto lookup = [&](uint16_t code, const ModuleNode* beside) -> const IODef* {
    std::string letter;
    if (beside != nullptr) {
      letter = beside->Category().substr(0, 1);
    } else if (auto it = catalog.ModulesByProductId().find(code); it != catalog.ModulesByProductId().end()) {
      // A project without modules has no letter to offer: the catalog's own.
      letter = it->second->category.substr(0, 1);
    }
    // When no definition is found, the rows show the code in hex instead of a name.
    return catalog.FindIODefForCompare(code, letter, kCompareFunc);
  };
  // Inside the project's count, matching product ids add no row, and a module with no node or
  // definition is logged and skipped.
  for (size_t i = 0; i < station_count; ++i) {
    const uint16_t code = station.modules[i].product_code;
    // Station modules past the project's count become not-existing-offline rows, looked up beside
    // the project's last module. With 3 project modules and 5 station modules, station indexes 3
    // and 4 get such rows.
    if (i >= project_count) {
      const IODef* def = lookup(code, project_count ? modules.back().get() : nullptr);
      list.push_back({kCompareConfiguration, 0, onlmsg::kNonExistOffline, onlmsg::kNotExisting,
                      def ? def->name : HexProduct(code), def ? "" : onlmsg::kUnknownProduct});
      different = true;
      continue;
    }
    const ModuleNode* module = modules[i].get();
    if (module == nullptr || module->Def() == nullptr) {
      LogError(StrFormat(onlmsg::kNoIOUsrByIndexSeq, static_cast<int>(i), kCompareFunc));
      continue;
    }
    if (module->Def()->product_id == code) continue;
    const IODef* def = lookup(code, module);
    list.push_back({kCompareConfiguration, 0, Label(*module), module->GetModelName(),
                    def ? def->name : HexProduct(code), onlmsg::kMismatchProduct});
    different = true;
  }
  // Project modules past the station's count are missing online and are labelled by their
  // two-digit position; position 4 gives "04: " followed by the message.
  for (size_t i = station_count; i < project_count; ++i) {
    const ModuleNode* module = modules[i].get();
    if (module == nullptr) {
      LogError(StrFormat(onlmsg::kNoIOUsrByIndexPos, static_cast<int>(i), kCompareFunc));
      continue;
    }
    list.push_back({kCompareConfiguration, 0, StrFormat("%02d: %s", module->PositionNumber(), onlmsg::kNonExistOnline),
                    module->GetModelName(), onlmsg::kNotExisting, ""});
    different = true;
  }
  return different ? kCompareDifferent : kCompareEqual;
}

int OfflineComparer::CompareParameters(AdapterNode& adapter, std::vector<CompareEntry>& list) {
  // The result depends on whether any row was added since entry, not on the helpers' codes; a
  // failed read returns kCompareFailed and leaves already added rows in the list.
  const size_t before = list.size();
  bool head_present = false;
  // The monitor-init pass runs only for adapters with a nonempty monitor-init area.
  if (DriverBinder::NodeAreaSize(adapter, kAreaMonInit) > 0) {
    // The adapter's own blocks: never the whole-station read.
    if (binder_.GetOnlineData(adapter, false, kAreaMonInit, kReadFromDriver, kCompareFunc, false, true) == nullptr) {
      return kCompareFailed;
    }
    // head_present is true when the monitor-init pass added the adapter's head row, so the
    // parameter pass for the same adapter does not add a second one.
    head_present =
        CompareAssignResult(kTagNA, 1, adapter, binder_.Area(adapter, kAreaMonInit), list, false) == kCompareDifferent;
  }
  if (!binder_.Area(adapter, kAreaPara).empty()) {
    if (binder_.GetOnlineData(adapter, true, kAreaPara, kReadFromDriver, kCompareFunc, false, true) == nullptr) {
      return kCompareFailed;
    }
    const std::span<const uint8_t> area = binder_.Area(adapter, kAreaPara);
    // The adapter's own items are compared at its placement offset in the whole area; each module
    // is then checked on its own slice.
    CompareAssignResult(kTagNA, 0, adapter, area, list, head_present);
    for (const auto& module : adapter.Modules()) {
      const std::vector<uint8_t>* memory = module->Memory(kMemoryPara);
      const int offset = PlacementOf(*module).offset[kAreaPara];
      const int length = module->Def() ? module->Def()->para_length : 0;
      // Modules with a negative offset, no parameter memory or no parameter length are skipped.
      if (offset < 0 || memory == nullptr || length <= 0) continue;
      const size_t end = static_cast<size_t>(offset) + static_cast<size_t>(length);
      // A slice that would run past the station area, or a memory shorter than the length, is
      // logged and skipped instead of compared.
      if (end > area.size() || memory->size() < static_cast<size_t>(length)) {
        LogError(StrFormat(onlmsg::kNotComparable, Label(*module).c_str(), offset, length,
                           static_cast<int>(memory->size()), static_cast<int>(area.size()), kCompareFunc));
        continue;
      }
      const std::span<const uint8_t> slice = area.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
      // A module whose image equals the station's needs no item-by-item look.
      if (std::equal(slice.begin(), slice.end(), memory->begin())) continue;
      // The module gets only its slice, and CompareAssignResult uses offset 0 for IO nodes, so
      // item offsets count from the slice start.
      CompareAssignResult(kTagIO, 0, *module, slice, list, false);
    }
  }
  return list.size() > before ? kCompareDifferent : kCompareEqual;
}

int OfflineComparer::CompareAssignResult(std::string_view kind, int memory_kind, Node& node,
                                         std::span<const uint8_t> station, std::vector<CompareEntry>& list,
                                         bool head_present) {
  // Any kind other than adapter or IO is logged and fails.
  const bool adapter_kind = EqualsNoCase(kind, kTagNA);
  if (!adapter_kind && !EqualsNoCase(kind, kTagIO)) {
    LogError(StrFormat(onlmsg::kInvalidArgumentTarget, std::string(kind).c_str(), "CompareAssignResult"));
    return kCompareFailed;
  }
  const DeviceDef* def = node.Definition();
  // A missing definition, memory, item list or station bytes counts as equal, not failed.
  if (def == nullptr) return kCompareEqual;
  // memory_kind 1 with the adapter kind selects the items of the definition's first block and the
  // monitor-init memory; every other case uses the definition's parameters and the parameter
  // memory.
  const bool mon_init = adapter_kind && memory_kind == 1;
  const auto* na = dynamic_cast<const NADef*>(def);
  if (adapter_kind && na == nullptr) return kCompareEqual;
  const std::vector<ParaDef>& items = mon_init ? na->blocks[0].items : def->parameters;
  const std::vector<uint8_t>* memory = node.Memory(mon_init ? kMemoryMonInit : kMemoryPara);
  // Only the adapter kind is shifted into the station span by its placement offset; an offset
  // equal to the span size leaves an empty span, so its items fall to the range check in
  // CompareValue.
  const int offset = adapter_kind ? PlacementOf(node).offset[mon_init ? kAreaMonInit : kAreaPara] : 0;
  if (memory == nullptr || station.empty() || items.empty() || offset < 0 ||
      static_cast<size_t>(offset) > station.size()) {
    return kCompareEqual;
  }
  const std::span<const uint8_t> station_bytes = station.subspan(static_cast<size_t>(offset));

  std::vector<CompareEntry> rows;
  for (const ParaDef& item : items) {
    // Monitor-init items that are not changeable are not compared.
    if (mon_init && !item.changeable) continue;
    std::string project_text;
    std::string station_text;
    // Equal and NotComparable items add no row.
    if (CompareValue(item, *memory, station_bytes, node, project_text, station_text) != ValueCompare::Different) {
      continue;
    }
    rows.push_back({kCompareParameter, 0, item.name, ParameterDisplayText(node, project_text, kGivenValueTag, item),
                    ParameterDisplayText(node, station_text, kGivenValueTag, item), onlmsg::kMismatchValue});
  }
  // Rows are collected apart so that the level-1 head row with the node label comes before them,
  // and is added only when at least one row exists.
  if (rows.empty()) return kCompareEqual;
  if (!(adapter_kind && head_present)) list.push_back({kCompareParameter, 1, Label(node), "", "", ""});
  list.insert(list.end(), rows.begin(), rows.end());
  return kCompareDifferent;
}

CompareRun DoCompare(OfflineComparer& comparer, AdapterNode& adapter, bool parameters, std::vector<CompareEntry>& list) {
  std::vector<CompareEntry> found;
  CompareRun run;
  run.result = comparer.CompareOffline(found, kTagNA, &adapter, parameters);
  // Rows reach the caller's list only for a different result.
  if (run.result == kCompareDifferent) list.insert(list.end(), found.begin(), found.end());
  const char* scope = parameters ? onlmsg::kScopeWithParameters : onlmsg::kScopeConfiguration;
  // Equal and different results get a message naming the scope, logged with its line breaks
  // removed; any other result gets the failure text and an error log.
  if (run.result == kCompareEqual || run.result == kCompareDifferent) {
    run.message =
        StrFormat(run.result == kCompareEqual ? onlmsg::kCompareEqualText : onlmsg::kCompareDifferentText, scope);
    LogKestrion(LogCategory::General, ReplaceAll(run.message, "\n", ""));
  } else {
    run.message = onlmsg::kCompareFailedText;
    LogError(StrFormat(onlmsg::kCompareFailedLog, onlcode::kCompareFailed, run.message.c_str(), "OnBtnDoCompare"));
  }
  return run;
}

}  // namespace kestrion
