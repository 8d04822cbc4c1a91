/*
 * Turns a station's driver address map into flat export rows and writes them as a CSV file.
 * AddressMapRows matches each map slot to the adapter or to one of its modules, and AddChannels
 * adds one row per channel. Each row takes its data type and unit from the catalog channel found
 * at the same bit position, when there is one. CollectAddressMap gathers the rows of several
 * adapters and gives up at the first map that cannot be read. AddressMapCsv turns the rows into
 * text, and SaveAddressMapCsv writes that text and reports a failed write.
 */
#include "exports/address_map_export.h"

#include "core/atomic_file.h"
#include "core/file_reports.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/csv.h"
#include "core/text.h"
#include "exports/messages.h"
#include "online/address_map_view.h"
#include "online/binding.h"
#include "online/process_image_model.h"

namespace kestrion {
namespace {

// Written ahead of the header line of every CSV text.
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// The catalog channel that holds the driver channel starting at bit: the
// driver walks the module's bits in the catalog's channel order.
const ChannelDef* CatalogChannelAt(const DeviceDef* def, bool input, int bit) {
  if (def == nullptr) return nullptr;
  // start is the first bit of the current catalog channel. With catalog channels of 8 and 16 bits,
  // bits 0 to 7 find the first, bits 8 to 23 find the second, and bit 24 finds none.
  int start = 0;
  for (const ChannelDef& channel : input ? def->inputs : def->outputs) {
    const int bits = ChannelBitCount(channel, input);
    if (bit >= start && bit < start + bits) return &channel;
    start += bits;
  }
  return nullptr;
}

void AddChannels(std::vector<AddressMapExportRow>& rows, const AddressMapExportRow& slot_row, const Node& node,
                 const std::vector<MapChannel>& channels, bool input) {
  // bit follows the driver channels' widths to locate the matching catalog channel, and number
  // restarts at 0 for each direction.
  int bit = 0;
  int number = 0;
  for (const MapChannel& c : channels) {
    AddressMapExportRow row = slot_row;
    row.channel = number++;
    row.direction = input ? kAddressMapDirectionInput : kAddressMapDirectionOutput;
    row.word_address = WordAddressText(c.word_address);
    row.bit = BitInWordText(c.bit);
    row.bit_address = BitCellText(c.bit_address);
    const ChannelDef* channel = CatalogChannelAt(node.Definition(), input, bit);
    // With no matching catalog channel, the driver's type name is kept and the unit stays empty.
    row.data_type = channel ? channel->data_type_name : c.type;
    row.unit = channel ? ChannelUnit(node, *channel) : std::string();
    rows.push_back(std::move(row));
    bit += c.width_bits;
  }
}

}  // namespace

std::vector<AddressMapExportRow> AddressMapRows(const AdapterNode& adapter, const StationAddressMap& map) {
  std::vector<AddressMapExportRow> rows;
  const auto& modules = adapter.Modules();
  for (const MapSlot& slot : map.slot_maps) {
    const Node* node = nullptr;
    // The adapter's own slot carries kTagNA. A module slot is found by its 1-based ordinal, and a
    // slot that matches neither is skipped.
    if (slot.model == kTagNA) {
      node = &adapter;
    } else if (slot.ordinal >= 1 && slot.ordinal <= static_cast<int>(modules.size())) {
      node = modules[static_cast<size_t>(slot.ordinal - 1)].get();
    }
    if (node == nullptr) continue;
    AddressMapExportRow slot_row;
    slot_row.adapter = adapter.GetName();
    // The adapter is reported as slot 0.
    slot_row.slot = node == &adapter ? 0 : slot.ordinal;
    slot_row.model = node->GetModelName();
    slot_row.user_name = node->GetName();
    AddChannels(rows, slot_row, *node, slot.inputs, true);
    AddChannels(rows, slot_row, *node, slot.outputs, false);
  }
  return rows;
}

std::optional<std::vector<AddressMapExportRow>> CollectAddressMap(const std::vector<AdapterNode*>& adapters,
                                                                  AddressMapSource& source) {
  std::vector<AddressMapExportRow> rows;
  for (AdapterNode* adapter : adapters) {
    const std::optional<StationAddressMap> map = source.ReadAddressMap(*adapter);
    // One unreadable map discards every row gathered so far.
    if (!map) return std::nullopt;
    for (AddressMapExportRow& row : AddressMapRows(*adapter, *map)) rows.push_back(std::move(row));
  }
  return rows;
}

std::string AddressMapCsv(const std::vector<AddressMapExportRow>& rows) {
  // The header and every row end with CRLF.
  std::string text = kUtf8Bom;
  text += kAddressMapCsvHeader;
  text += "\r\n";
  for (const AddressMapExportRow& r : rows) {
    // Names, model, data type and unit go through CsvField, while numbers, direction and address
    // texts are written as they are.
    const std::string fields[] = {CsvField(r.adapter),      std::to_string(r.slot), CsvField(r.model),
                                  CsvField(r.user_name),    std::to_string(r.channel), r.direction,
                                  r.word_address,           r.bit,                  r.bit_address,
                                  CsvField(r.data_type),    CsvField(r.unit)};
    for (size_t i = 0; i < std::size(fields); ++i) text += (i ? "," : "") + fields[i];
    text += "\r\n";
  }
  return text;
}

bool SaveAddressMapCsv(const std::filesystem::path& file, const std::vector<AddressMapExportRow>& rows,
                       Prompter& prompter) {
  // The log and the box carry the same code and path, with the writer's error text appended to
  // each.
  const FileWriteResult written = WriteFileAtomically(file, AddressMapCsv(rows));
  if (written.ok) return true;
  const std::string path = file.string();
  LogKestrion(LogCategory::Error,
              WithReason(StrFormat(docmsg::kCannotSaveLog, doccode::kCannotSaveAddressMap, path.c_str()), written.error_text));
  prompter.ShowMessage(
      WithReason(StrFormat(docmsg::kCannotSaveBox, doccode::kCannotSaveAddressMap, path.c_str()), written.error_text),
      PromptIcon::Error);
  return false;
}

}  // namespace kestrion
