/*
 * Builds and reads the per-device register map that an AdapterImage holds. ApplyModel sets the
 * model's bases, its built-in channels and its named register blocks. BuildModuleList then turns
 * the host's module entries into records, places the adapter's Init-CommBlock selection in buffer
 * 1, lays the modules out with Layout and sizes the buffers. BuildAddressMap turns each record's
 * image positions and the bases into channel addresses for the chosen modes. ApplyModel has to
 * come first, because SelectCommBlocks looks names up in the blocks it registers and Layout and
 * BuildAddressMap read property_model.
 */
#include "adapter_map.h"

#include <algorithm>
#include <set>

#include "core/numbers.h"
#include "core/text.h"
#include "messages.h"

namespace tidewire {
namespace {

using kestrion::EqualsNoCase;
using kestrion::StrFormat;

// Compares exactly the first seven characters, case-sensitively. A model shorter than seven
// characters never equals a seven-character prefix.
bool ModelPrefixIs(std::string_view model, std::string_view prefix) {
  return model.substr(0, 7) == prefix;
}

// Rounds a bit count up to whole bytes: 12 bits give (12+7)/8 = 2, 8 bits give 1 and 0 bits give
// 0.
int CeilBytes(int bits) { return (bits + 7) / 8; }

// Registers under the upper-case name. emplace leaves an existing entry in place, so a later
// AddBlock with the same name, in any letter case, is ignored.
void AddBlock(AdapterImage& image, const char* name, uint16_t address, uint16_t size,
              const char* type, const char* count, bool writable, bool monitored) {
  CommBlockDef block;
  block.name = name;
  block.address = address;
  block.size = size;
  block.type = type;
  block.count = count;
  block.writable = writable;
  block.monitored = monitored;
  image.blocks.emplace(kestrion::ToUpperAscii(name), std::move(block));  // first one stays
}

// Fills image.blocks for the model: a common set, then one of two sets chosen by the product
// number, then two more common blocks.
void RegisterBlocks(AdapterImage& image, const std::string& model) {
  // Gives each AddBlock line a readable writable-then-monitored pair, where _ means false.
  constexpr bool W = true, M = true, _ = false;
  AddBlock(image, "ExpansionSlotNo", 0x1110, 2, "Unsigned16", "1", _, _);
  AddBlock(image, "ActiveSlotNo", 0x1111, 2, "Unsigned16", "1", _, M);
  AddBlock(image, "InactiveSlotNo", 0x1112, 2, "Unsigned16", "1", _, M);
  AddBlock(image, "InactiveSlots", 0x1116, 4, "ByteArea", "4", _, M);
  AddBlock(image, "LiveSlots", 0x1117, 4, "ByteArea", "4", _, M);
  AddBlock(image, "AlarmSlots", 0x1118, 4, "ByteArea", "4", _, M);
  AddBlock(image, "BusStatus", 0x1119, 2, "ByteArea", "2", _, M);
  AddBlock(image, "FieldPwrStatus", 0x1119, 2, "ByteArea", "2", _, M);
  AddBlock(image, "WatchdogErr", 0x1119, 2, "ByteArea", "2", _, M);
  AddBlock(image, "InputMode", 0x1114, 2, "Unsigned16", "1", _, _);
  AddBlock(image, "OutputMode", 0x1115, 2, "Unsigned16", "1", _, _);
  AddBlock(image, "HotSwap", 0x1060, 2, "Unsigned16", "1", W, _);
  AddBlock(image, "Firmware", 0x1003, 2, "ByteArea", "2", _, _);
  AddBlock(image, "FirmwareDate", 0x1010, 4, "ByteArea", "4", _, _);
  AddBlock(image, "WatchdogTime", 0x1020, 2, "Unsigned16", "1", W, _);
  AddBlock(image, "TCPConnectionTimeOut", 0x1041, 2, "Unsigned16", "1", W, _);
  const std::string product = ProductNumber(model);
  static constexpr const char* kGroupB[] = {"3179", "3171", "3172", "3173", "3281",
                                            "3282", "3283", "3771", "3772", "3773"};
  // A product number in this list, such as "3171" from "XY-3171", selects the second set.
  const bool group_b = std::find(std::begin(kGroupB), std::end(kGroupB), product) != std::end(kGroupB);
  if (!group_b) {
    AddBlock(image, "GatewayAddress", 0x1052, 4, "ByteArea", "4", _, _);
    AddBlock(image, "SubnetMask", 0x1051, 4, "ByteArea", "4", _, _);
    AddBlock(image, "MacAddress", 0x1053, 6, "ByteArea", "6", _, _);
    AddBlock(image, "IPSettingMethod", 0x1045, 2, "Unsigned16", "1", W, _);
    // This block's address depends on the family letters, the two characters before the dash.
    AddBlock(image, "CCLink_IE_Network_No", FamilyLetters(model) == "ZG" ? 0x1501 : 0x1630, 2,
             "ByteArea", "2", W, _);
    AddBlock(image, "CCLink_IE_Station", 0x1631, 2, "ByteArea", "2", W, _);
  } else {
    AddBlock(image, "IPaddress", 0x1600, 4, "IPAddr", "4", _, _);
    AddBlock(image, "GatewayAddress", 0x1604, 4, "ByteArea", "4", _, _);
    AddBlock(image, "SubnetMask", 0x1602, 4, "ByteArea", "4", _, _);
    AddBlock(image, "RS232C_Baudrate", 0x1606, 2, "Unsigned16", "1", W, _);
    AddBlock(image, "RS232C_Setting", 0x1607, 2, "ByteArea", "2", W, _);
    AddBlock(image, "RS485_Baudrate", 0x1608, 2, "Unsigned16", "1", W, _);
    AddBlock(image, "RS485_Setting", 0x1609, 2, "ByteArea", "2", W, _);
    AddBlock(image, "ModbusStation", 0x160A, 2, "ByteArea", "2", W, _);
    AddBlock(image, "IPsettingMethod", 0x160B, 2, "Unsigned16", "1", W, _);
    AddBlock(image, "MacAddress", 0x1610, 6, "ByteArea", "6", _, _);
    // Every product of the second set except this one gets this block.
    if (product != "3171") {
      AddBlock(image, "SerialconnectionMethod", 0x1614, 2, "Unsigned16", "1", _, _);
    }
    AddBlock(image, "RTC", 0x1620, 8, "ByteArea", "8", W, _);
    // Only these three products get the four extra blocks below.
    if (product == "3281" || product == "3282" || product == "3283") {
      AddBlock(image, "EtherCAT_TypeSetting", 0x1616, 2, "Unsigned16", "1", W, _);
      AddBlock(image, "Non_ModulerType_InputSize", 0x1617, 2, "ByteArea", "2", _, M);
      AddBlock(image, "Non_Moduler_OutputSize", 0x1618, 2, "ByteArea", "2", _, M);
      AddBlock(image, "EtherCAT_ID", 0x1619, 2, "ByteArea", "2", _, M);
    }
  }
  AddBlock(image, "DipSwitch", 0x1101, 2, "ByteArea", "2", _, _);
  AddBlock(image, "IOUpdateTime", 0x1028, 2, "Unsigned16", "1", _, M);
}

// Lays out the adapter's own channels: six 16-bit RTD words 0..5, two AI words 6..7, and eight DI
// bits in word 8 at bit addresses 128..135, which is 144 input bits. Outputs are six AO words
// starting at register 2048 and bit address 4096, which is 96 bits.
void AddBuiltInIo(AdapterImage& image) {
  image.own_inputs.clear();
  image.own_outputs.clear();
  auto add = [](std::vector<ChannelAddress>& list, int width, int word, int bit, int bit_address,
                const char* type) { list.push_back({width, word, bit, bit_address, type}); };
  for (int i = 0; i < 6; ++i) add(image.own_inputs, 16, i, 0, 16 * i, "RTD");
  for (int i = 6; i < 8; ++i) add(image.own_inputs, 16, i, 0, 16 * i, "AI");
  for (int b = 0; b < 8; ++b) add(image.own_inputs, 1, 8, b, 128 + b, "DI");
  for (int i = 0; i < 6; ++i) add(image.own_outputs, 16, 2048 + i, 0, 4096 + 16 * i, "AO");
  image.word_mode = 1;
  image.own_input_bits = 144;
  image.own_output_bits = 96;
  // Moves the module bases past the built-in channels: inputs start after 9 words (144 bits),
  // output registers at 0x0800+6 = 0x0806, and coils at 0x1000 + 96 = 0x1060.
  image.bases = {9, 144, 0x0806, 0x1060};
}

// Class of a module from its category: the category without its first letter
// ("RDI" -> "DI"); texts of two characters or less are taken whole.
std::string ModuleClass(const std::string& category) {
  return category.size() <= 2 ? category : category.substr(1);
}

void Classify(ModuleRecord& m) {
  const std::string cls = ModuleClass(m.model);
  // A "Special" category counts as analog in both directions, but its class "pecial" still gives
  // type digit 5.
  const bool special = EqualsNoCase(m.model, "Special");
  m.analog_in = EqualsNoCase(cls, "AI") || special;
  m.analog_out = EqualsNoCase(cls, "AO") || special;
  // An empty category is checked first, so it gets 0 rather than 5.
  if (m.model.empty()) {
    m.type_digit = 0;
  } else if (EqualsNoCase(cls, "DI")) {
    m.type_digit = 1;
  } else if (EqualsNoCase(cls, "DO")) {
    m.type_digit = 2;
  } else if (EqualsNoCase(cls, "AI")) {
    m.type_digit = 3;
  } else if (EqualsNoCase(cls, "AO")) {
    m.type_digit = 4;
  } else {
    m.type_digit = 5;
  }
}

// Compares case-insensitively. Layout gives packed positions only to modules whose priority passes
// this check.
bool ValidPriority(const std::string& p) {
  for (const char* valid : {"A", "B", "8", "16", "4", "2"}) {
    if (EqualsNoCase(p, valid)) return true;
  }
  return false;
}

int Field(const std::vector<std::string>& fields, size_t i) {
  // A missing field reads as 0, so a short description yields zero widths, bits or ordinal.
  if (i >= fields.size()) return 0;
  return static_cast<int>(kestrion::LeadingInt(kestrion::Trim(fields[i])));
}

// Reads the comma-separated description by field: 0 category, 1 priority, 2 and 3 input and output
// width, 4 and 5 input and output bits, 6 value, 7 type name, 8 ordinal. Slot and byte counts come
// from the entry itself.
ModuleRecord MakeRecord(const ModuleInfo& entry) {
  ModuleRecord m;
  const std::vector<std::string> f = kestrion::SplitFields(entry.description, ',');
  m.name = entry.name;
  m.model = f.size() > 0 ? f[0] : "";
  m.priority = f.size() > 1 ? f[1] : "";
  m.input_width = Field(f, 2);
  m.output_width = Field(f, 3);
  m.input_bits = Field(f, 4);
  m.output_bits = Field(f, 5);
  m.value = Field(f, 6);
  m.type_name = f.size() > 7 ? f[7] : "";
  m.ordinal = Field(f, 8);
  m.slot = entry.slot;
  m.para_bytes = entry.para_bytes;
  m.input_bytes = entry.input_bytes;
  m.output_bytes = entry.output_bytes;
  Classify(m);
  return m;
}

// Gives each module with data a plain, byte-aligned position and, for a valid priority, a
// bit-packed position, both in record order. It then derives the image sizes for every mode.
void Layout(AdapterImage& image, const std::string& label, const LogFn& log) {
  const bool modular = IsModularFamily(image.property_model);
  int in_plain = 0, out_plain = 0;                      // standard family
  int in_digital = 0, in_analog = 0, out_digital = 0, out_analog = 0;  // modular family
  int in_packed_bits = 0, out_packed_bits = 0;
  for (ModuleRecord& m : image.records) {
    if (m.input_bits > 0) {
      // In the modular family, analog and digital modules each keep their own running offset, so
      // two modules can both start at byte 0 in different areas.
      int& counter = !modular ? in_plain : (m.analog_in ? in_analog : in_digital);
      m.input_plain = {counter, 0};
      counter += CeilBytes(m.input_bits);
      if (ValidPriority(m.priority)) {
        // Two modules with 4 and 12 input bits get packed positions byte 0 bit 0 and byte 0 bit 4,
        // and plain bytes 0 and 1.
        m.input_packed = {in_packed_bits / 8, in_packed_bits % 8};
        in_packed_bits += m.input_bits;
      } else if (log) {
        log(kLogError, StrFormat(msg::kInvalidInputPriority, label.c_str(), m.priority.c_str()));
      }
    }
    if (m.output_bits > 0) {
      int& counter = !modular ? out_plain : (m.analog_out ? out_analog : out_digital);
      m.output_plain = {counter, 0};
      counter += CeilBytes(m.output_bits);
      if (ValidPriority(m.priority)) {
        m.output_packed = {out_packed_bits / 8, out_packed_bits % 8};
        out_packed_bits += m.output_bits;
      } else if (log) {
        log(kLogError, StrFormat(msg::kInvalidOutputPriority, label.c_str(), m.priority.c_str()));
      }
    }
  }
  const int own_in = image.own_input_bytes, own_out = image.own_output_bytes;
  const int plain_in = modular ? in_digital + in_analog : in_plain;
  const int plain_out = modular ? out_digital + out_analog : out_plain;
  // Modes 0 and 1 add the 2-byte status word; modes 0 and 2 use plain offsets, 1 and 3 packed.
  // With no own bytes and the 4- and 12-bit modules above: plain 3, packed 2, so the sizes are {5,
  // 4, 3, 2}.
  image.input_size = {own_in + plain_in + 2, own_in + CeilBytes(in_packed_bits) + 2,
                      own_in + plain_in, own_in + CeilBytes(in_packed_bits)};
  image.output_size = {own_out + plain_out, own_out + CeilBytes(out_packed_bits)};
  // Each area total includes the adapter's own bytes, and both input areas include the 2 status
  // bytes.
  image.digital_input_area = own_in + in_digital + 2;
  image.analog_input_area = own_in + in_analog + 2;
  image.digital_output_area = own_out + out_digital;
  image.analog_output_area = own_out + out_analog;
}

// Emits one channel per width step. A bit position p maps to word p/u + word_base, bit p%u and bit
// address p + bit_base, where u is 16 in word mode and 8 in byte mode.
void AppendChannels(std::vector<ChannelAddress>& out, ImagePos pos, int bits, int width,
                    const std::string& type, int word_mode, int word_base, int bit_base) {
  const int u = word_mode ? 16 : 8;
  // A width of 0 makes the whole module one channel. Example: byte 3, 32 bits, width 16, word base
  // 1 gives p=24 at word 2 bit 8, then p=40 at word 3 bit 8.
  const int step = width > 0 ? width : bits;
  for (int s = 0; s < bits; s += step) {
    const int p = pos.byte * 8 + pos.bit + s;
    out.push_back({width, p / u + word_base, p % u, p + bit_base, type});
  }
}

}  // namespace

// "XY-1234-Z" gives "1234". If there is no dash the result is empty; fewer than four characters
// after the dash gives what is there.
std::string ProductNumber(std::string_view model) {
  const size_t dash = model.find('-');
  if (dash == std::string_view::npos) return {};
  return std::string(model.substr(dash + 1, 4));
}

std::string FamilyLetters(std::string_view model) {
  const size_t dash = model.find('-');
  // "XY-1234" gives "XY". If the dash is missing or has fewer than two characters before it, the
  // result is empty.
  if (dash == std::string_view::npos || dash < 2) return {};
  return std::string(model.substr(dash - 2, 2));
}

bool HasBuiltInIo(std::string_view model) {
  return EqualsNoCase(model, "ZT-R501") || EqualsNoCase(model, "ZT2-R501");
}

// Four of the prefixes are compared case-sensitively; the third one ignores case.
bool IsModularFamily(std::string_view model) {
  return ModelPrefixIs(model, "ZX-3185") || ModelPrefixIs(model, "ZR-3185") ||
         EqualsNoCase(model.substr(0, 7), "ZG-3185") || ModelPrefixIs(model, "ZX-3101") ||
         ModelPrefixIs(model, "ZG-3101");
}

bool FakesMissingRegisters(std::string_view model) {
  return ModelPrefixIs(model, "ZX-3171") || ModelPrefixIs(model, "ZX-3172") ||
         ModelPrefixIs(model, "ZX-3173");
}

// Resets the bases, word mode and own channels before adding built-in I/O, so a model without
// built-in I/O does not keep the channels of an earlier model. It must run before BuildModuleList.
void ApplyModel(AdapterImage& image, const std::string& model) {
  image.property_model = model;
  image.bases = ImageBases{};
  image.word_mode = 1;
  image.own_input_bits = 0;
  image.own_output_bits = 0;
  image.own_inputs.clear();
  image.own_outputs.clear();
  if (HasBuiltInIo(model)) AddBuiltInIo(image);
  RegisterBlocks(image, model);
}

// Entries are tab-separated, and each is "name,type,count". The name is looked up in upper case,
// and type and count must match the registered block ignoring case. Entries selected before a bad
// entry stay selected. An empty text selects nothing and succeeds.
bool SelectCommBlocks(AdapterImage& image, const std::string& text) {
  if (text.empty()) return true;
  for (const std::string& entry : kestrion::SplitFields(text, '\t')) {
    const std::vector<std::string> f = kestrion::SplitFields(entry, ',');
    if (f.size() != 3) return false;
    const auto it = image.blocks.find(kestrion::ToUpperAscii(kestrion::Trim(f[0])));
    if (it == image.blocks.end()) return false;
    if (!EqualsNoCase(it->second.type, kestrion::Trim(f[1])) ||
        !EqualsNoCase(it->second.count, kestrion::Trim(f[2]))) {
      return false;
    }
    CommBlockDef block = it->second;
    // Each block is placed at the current end of buffer 1. With two blocks of 2 and 4 bytes, they
    // get offsets 0 and 2, and the buffer grows to 6.
    block.offset = static_cast<int>(image.buffers[kBufferCommInit].size());
    if (it->first == "BUSSTATUS") image.bus_status_offset = block.offset;
    if (it->first == "FIELDPWRSTATUS") image.field_power_offset = block.offset;
    image.buffers[kBufferCommInit].resize(image.buffers[kBufferCommInit].size() + block.size);
    image.selected.push_back(std::move(block));
  }
  return true;
}

std::string ModuleListProblem(const std::vector<ModuleInfo>& list) {
  std::set<int> seen;
  for (const ModuleInfo& entry : list) {
    if (EqualsNoCase(entry.kind, "NA")) continue;
    const int ordinal = MakeRecord(entry).ordinal;
    if (ordinal == kNoDataOrdinal) continue;
    // Any ordinal that is not -1 and not positive is rejected. That includes 0, which is also what
    // a missing field reads as.
    if (ordinal <= 0) return StrFormat(msg::kOrdinalInvalid, entry.slot, ordinal);
    // set::insert reports a repeat, so the second module with an ordinal is the one reported.
    if (!seen.insert(ordinal).second) return StrFormat(msg::kOrdinalTwice, ordinal);
  }
  return {};
}

// Clears every derived part first, so a new list never mixes with the previous one.
int BuildModuleList(AdapterImage& image, const std::vector<ModuleInfo>& list,
                    const std::string& label, const LogFn& log) {
  image.records.clear();
  image.selected.clear();
  image.bus_status_offset = -1;
  image.field_power_offset = -1;
  for (auto& buffer : image.buffers) buffer.clear();
  image.own_para_bytes = image.own_input_bytes = image.own_output_bytes = 0;
  size_t para = 0, input = 0, output = 0;
  for (const ModuleInfo& entry : list) {
    // The "NA" entry is the adapter itself. Its own sizes count toward the buffer totals, and its
    // Init-CommBlock text is selected here.
    if (EqualsNoCase(entry.kind, "NA")) {
      image.model = entry.name;
      image.own_para_bytes = entry.para_bytes;
      image.own_input_bytes = entry.input_bytes;
      image.own_output_bytes = entry.output_bytes;
      para += entry.para_bytes;
      input += entry.input_bytes;
      output += entry.output_bytes;
      if (!SelectCommBlocks(image, entry.init_comm_blocks) && log) {
        log(kLogError,
            StrFormat(msg::kInvalidInitCommBlock, label.c_str(), entry.init_comm_blocks.c_str()));
      }
      continue;
    }
    ModuleRecord m = MakeRecord(entry);
    // Parameter offsets run in list order and include the adapter's own bytes. With 4 adapter
    // bytes and a 10-byte module, that module sits at 4 and the next at 14.
    m.para_offset = static_cast<int>(para);
    para += m.para_bytes;
    input += m.input_bytes;
    output += m.output_bytes;
    image.records.push_back(std::move(m));
  }
  // Layout reads the own_* byte counts set above, so it must run after the loop.
  Layout(image, label, log);
  image.buffers[kBufferPara].assign(para, 0);
  // Zeroes buffer 1 but keeps the size SelectCommBlocks gave it.
  std::fill(image.buffers[kBufferCommInit].begin(), image.buffers[kBufferCommInit].end(), 0);
  // The input and output buffers take the summed byte counts of the entries, not the sizes Layout
  // computed.
  image.buffers[kBufferInput].assign(input, 0);
  image.buffers[kBufferOutput].assign(output, 0);
  return 1;
}

const char* InputModeText(int mode) {
  return mode >= 0 && mode <= 3 ? msg::kInputModeText[mode] : msg::kUnknownMode;
}
const char* OutputModeText(int mode) {
  return mode >= 0 && mode <= 1 ? msg::kOutputModeText[mode] : msg::kUnknownMode;
}

// In byte mode (word_mode 0) the plain position is used whatever the mode. In word mode, modes 0
// and 2 use plain and 1 and 3 packed, matching input_size.
std::optional<ImagePos> InputPosition(const AdapterImage& image, const ModuleRecord& m, int mode) {
  if (mode < 0 || mode > 3) return std::nullopt;
  if (!image.word_mode) return m.input_plain;
  return (mode == 0 || mode == 2) ? m.input_plain : m.input_packed;
}

std::optional<ImagePos> OutputPosition(const AdapterImage& image, const ModuleRecord& m, int mode) {
  if (mode < 0 || mode > 1) return std::nullopt;
  if (!image.word_mode) return m.output_plain;
  return mode == 0 ? m.output_plain : m.output_packed;
}

// In the modular family, digital modules use 0x8000 or 0x8800 bases and analog or other modules
// 0x0000 or 0x0800. Each selected pair overrides only its direction; the other keeps the stored
// bases.
std::optional<ImageBases> OperationBases(const AdapterImage& image, const ModuleRecord* m) {
  ImageBases bases = image.bases;
  if (m == nullptr || !IsModularFamily(image.property_model)) return bases;
  switch (m->type_digit) {
    case 0:
      return std::nullopt;
    case 1:
      bases.input_register = bases.input_bit = 0x8000;
      break;
    case 2:
      bases.output_register = bases.output_coil = 0x8800;
      break;
    case 3:
      bases.input_register = bases.input_bit = 0x0000;
      break;
    case 4:
      bases.output_register = bases.output_coil = 0x0800;
      break;
    default:
      bases.input_register = bases.input_bit = 0x0000;
      bases.output_register = bases.output_coil = 0x0800;
      break;
  }
  return bases;
}

std::optional<AddressMap> BuildAddressMap(const AdapterImage& image, int slot, int input_mode,
                                          int output_mode, const std::string& label,
                                          const LogFn& log) {
  AddressMap map;
  map.word_mode = image.word_mode;
  map.input_mode = input_mode;
  map.output_mode = output_mode;
  if (slot < 1) {
    // The adapter entry comes first, with 0 in its ordinal field and 1 in its number field, and
    // lists the built-in channels.
    map.members.push_back({0, 1, image.model, "NA", image.own_inputs, image.own_outputs});
  }
  // Modes 0 and 1 begin with a status word, so input words shift by 1 and bit addresses by 16.
  const int status_words = HasStatusWord(input_mode) ? 1 : 0;
  const bool modular = IsModularFamily(image.property_model);
  for (size_t i = 0; i < image.records.size(); ++i) {
    // A slot is matched against the 1-based position in records, not against ModuleInfo.slot. A
    // slot past the end gives a map with no members.
    const int number = static_cast<int>(i) + 1;
    if (slot >= 1 && number != slot) continue;
    const ModuleRecord& m = image.records[i];
    SlotAddressMap entry{number, m.value, m.name, m.model, {}, {}};
    ImageBases bases = image.bases;
    // A module without a category falls back to the stored bases.
    if (modular) bases = OperationBases(image, &m).value_or(image.bases);
    if (m.input_bits > 0) {
      const std::optional<ImagePos> pos = InputPosition(image, m, input_mode);
      if (!pos) {
        if (log) log(kLogError, StrFormat(msg::kInvalidInputImageMode, label.c_str(), input_mode));
        // An unknown mode fails the whole map, but only once some module has data in that
        // direction.
        return std::nullopt;
      }
      if (pos->valid()) {
        const int word_base = bases.input_register + status_words;
        const int bit_base = bases.input_bit + 16 * status_words;
        AppendChannels(entry.inputs, *pos, m.input_bits, m.input_width, m.type_name,
                       image.word_mode, word_base, bit_base);
      }
    }
    if (m.output_bits > 0) {
      const std::optional<ImagePos> pos = OutputPosition(image, m, output_mode);
      if (!pos) {
        if (log) log(kLogError, StrFormat(msg::kInvalidOutputImageMode, label.c_str(), output_mode));
        return std::nullopt;
      }
      if (pos->valid()) {
        AppendChannels(entry.outputs, *pos, m.output_bits, m.output_width, m.type_name,
                       image.word_mode, bases.output_register, bases.output_coil);
      }
    }
    map.members.push_back(std::move(entry));
    if (slot >= 1) break;
  }
  return map;
}

// Copies bits least significant first. With from=5 and bit_count 4, src bits 5..8 (byte 0 bits
// 5..7, byte 1 bit 0) become dst bits 0..3. It stops at the end of either buffer.
void CopyBits(const uint8_t* src, size_t src_size, size_t from, size_t bit_count, uint8_t* dst,
              size_t dst_size) {
  for (size_t i = 0; i < bit_count && i / 8 < dst_size; ++i) {
    const size_t s = from + i;
    if (s / 8 >= src_size) break;
    const bool on = (src[s / 8] >> (s % 8)) & 1;
    const uint8_t mask = static_cast<uint8_t>(1u << (i % 8));
    dst[i / 8] = on ? static_cast<uint8_t>(dst[i / 8] | mask) : static_cast<uint8_t>(dst[i / 8] & ~mask);
  }
}

}  // namespace tidewire
