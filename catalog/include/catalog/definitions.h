// The catalog's definitions of network adapters (NADef) and I/O modules (IODef)
// with their parameters, value lists, channels and technical data entries.
// Built once while the catalog loads; read-only afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/conversion.h"
#include "catalog/data_type.h"

namespace kestrion {

// Orders keys without regard to ASCII case (IDs, CommType keys, list names).
struct LessNoCase {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// Value memories a ParaDef lives in.
inline constexpr const char* kMemoryPara = "PARA";
inline constexpr const char* kMemoryMonInit = "MON_INIT";
inline constexpr const char* kMemoryMonFreq = "MON_FREQ";
inline constexpr const char* kMemoryOutput = "OUTPUT";

// One parameter, or one monitoring item of an adapter.
struct ParaDef {
  std::string memory = kMemoryPara;   // "PARA", "MON_INIT" or "MON_FREQ"
  std::string text_id;
  std::string name;                   // text of text_id, or text_id when none
  std::string desc;
  std::string type;                   // monitoring items: the key they are found by
  std::string value_item_target;      // ID of the value list with the choices
  DataTypeCode data_type = DataTypeCode::Undefined;
  std::string data_type_name;         // as written in the file
  uint16_t byte_offset = 0;
  uint16_t bit_offset = 0;
  uint16_t length = 0;
  std::string default_value;
  bool changeable = false;
  bool visible = false;
  std::string allowed_values;         // "type,min,max" rule, or empty
  bool conversion_selector = false;   // some channel's conversion depends on it
};

// One choice of a value list.
struct ValueEntry {
  std::string text_id;
  std::string content = "0";   // the value stored in the memory, as text
  std::string name;
  std::string conversion;
  std::string unit;
};
using ValueList = std::vector<ValueEntry>;

// One input or output channel.
struct ChannelDef {
  std::string direction;     // "INPUT" or "OUTPUT"
  std::string channel_type;
  std::string text_id;
  std::string name;
  DataTypeCode data_type = DataTypeCode::Unsigned8;
  std::string data_type_name;
  uint16_t byte_offset = 0;  // in the input or output image
  uint16_t length = 0;
  bool visible = true;
  std::string unit;
  std::string conversion_text;   // the Conversion attribute as written
  ChannelConversion conversion;
};

// One technical data entry (limit, rating or size) of a product.
struct SpecInfo {
  std::string text_id;
  std::string name;
  std::string desc;
  std::string value;
  std::string unit;
  bool visible = true;
};

// Communication types a CommDriver entry may name (empty allowed).
inline constexpr const char* kCommTypes[] = {"TCP", "RS232C", "RS422", "RS485", "Offline"};

// One communication driver of an adapter.
struct CommDriverInfo {
  std::string comm_type;
  std::string file_name;   // the driver file is "<file_name>.<file_type>"
  std::string file_type;
  std::string comm_paras;  // handed to the driver
};

// One monitoring block of an adapter: index 0 "MON_INIT", 1 "MON_FREQ".
struct MonitoringBlock {
  int freq = 0;
  std::vector<ParaDef> items;   // byte offsets are the running sums of the item sizes
  int size = 0;                 // bytes
  std::string layout;           // "%s,%s,%d" (Type, data type name, Length) joined by TAB
};

enum class DefKind { NA, IO };

// What adapters and modules have in common.
struct DeviceDef {
  virtual ~DeviceDef() = default;
  virtual DefKind Kind() const = 0;

  // identity
  std::string id;
  std::string device_id;
  uint16_t product_id = 0;
  std::string category;
  int icon_index = 0;

  // general
  std::string name_text_id;
  std::string name;
  std::string name_desc;
  std::string info_text;
  std::string order_number;
  std::string graphic_file;
  std::string help_link;

  // technical data
  SpecInfo hardware_ver, power_dissipation, dimension;
  std::string height, width;
  std::vector<SpecInfo> spec_items;   // Items/Ref

  // value lists and parameters
  std::map<std::string, ValueList, LessNoCase> value_lists;
  int para_index = 0;
  int para_length = 0;                // bytes of the parameter image
  std::vector<ParaDef> parameters;    // file order; FindParaByIdx is 1-based

  // process data
  int input_length = 0;
  int output_length = 0;
  std::vector<ChannelDef> inputs;
  std::vector<ChannelDef> outputs;
  bool has_conversion = false;        // some channel's conversion depends on a parameter

  // The parameter at a 1-based position, or null. 0 and positions past the
  // end give null silently.
  const ParaDef* FindParaByIdx(int index) const;
  ParaDef* FindParaByIdx(int index);
  // A value list by ID, or null.
  const ValueList* FindValueList(std::string_view id) const;
  // The selectors of a channel's conversion, or null.
  const ParaDef* ConversionSelector(const ChannelDef& channel) const {
    return FindParaByIdx(channel.conversion.conversion_selector);
  }
  const ParaDef* UnitSelector(const ChannelDef& channel) const {
    return FindParaByIdx(channel.conversion.unit_selector);
  }
};

// One network adapter.
struct NADef : DeviceDef {
  DefKind Kind() const override { return DefKind::NA; }

  std::string bus_type;
  int bus_num = 1;
  std::vector<std::string> more_bus_types;   // "BusType1".."BusType<n-1>"
  std::string factory_communicate;
  bool field_pwr_cutoff_before = false;      // General/Features, optional

  std::vector<CommDriverInfo> drivers;       // one per bus, in order
  std::map<std::string, CommDriverInfo, LessNoCase> drivers_by_type;
  int memory_order = 0;

  SpecInfo max_nodes, input_max_size, output_max_size, io_max_data_size, max_power_for_ios,
      max_expansion, settable_node_addr_range;

  MonitoringBlock blocks[2];
  std::vector<uint8_t> comm_init_image;      // MON_INIT defaults, blocks[0].size bytes
  std::vector<uint8_t> default_para_image;   // para_length bytes, or empty

  // True when the bus type is this adapter's BusType or, with BusNum >= 2, one
  // of its further bus types (without regard to case).
  bool SupportsBusType(std::string_view bus_type) const;
  // The driver for a CommType, or null.
  const CommDriverInfo* CommDriverByType(std::string_view comm_type) const;
  // The n-th driver, 1-based, or null.
  const CommDriverInfo* CommDriver(int n) const;
  // A MON_INIT item by TextId; an empty id gives null silently, an unknown one
  // logs a [Bug] line.
  const ParaDef* FindCommInitParaByID(std::string_view id) const;
  // The first item of block 0 or 1 whose Type is key; logs -4007 when none.
  const ParaDef* GetMonitoringMapInfo(int block, std::string_view key) const;
  int CommInitLength() const { return blocks[0].size; }
};

// One I/O module.
struct IODef : DeviceDef {
  DefKind Kind() const override { return DefKind::IO; }

  std::string key_spec;
  std::string addr_map_priority;
  bool can_communication = false;
  bool field_pwr_cutoff_before = false;
  bool field_pwr_free_next = false;
  int system_pwr_expansion = 0;

  SpecInfo allowed_in_slots, field_power;
  int input_one_ch_size = 0;
  int output_one_ch_size = 0;

  // Factory parameter image as hex text (2 x para_length digits), or empty.
  std::string default_para_text;

  // POWERLINK family: Category begins with "R".
  bool IsPowerlink() const { return !category.empty() && category[0] == 'R'; }
  // The factory parameter image, byte i from digit pair i (a pair that is not
  // hex gives 0xFF), para_length bytes; empty when there is none.
  std::vector<uint8_t> DefaultParaBytes() const;
};

// A module category of listIO.xml with its modules in file order.
struct IOCategory {
  std::string text_id;
  std::string text;
  std::string desc;
  std::vector<const IODef*> modules;
};

}  // namespace kestrion

namespace kestrion {

// Resolves a channel's Conversion text (channel.conversion_text) against the
// definition's parameters and value lists: 1 resolved, 2 no conversion, 0 not
// resolved (kind Invalid for a bad ByParaVal, logged). Marks the selector
// parameters and the definition's conversion flag.
int AssignConvInfo(ChannelDef& channel, DeviceDef& def);

}  // namespace kestrion
