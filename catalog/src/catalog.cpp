/*
 * Loads the product catalog in a fixed order: the text table, the error table, then listNA.xml and
 * listIO.xml. Each list entry names a definition file under the NA or IO folder, which
 * Catalog::Impl reads into an NADef or IODef. ParseDefinition wraps each file: it loads the XML,
 * turns a Gap, an EndOfFile or any other exception into a result code, and keeps the definition
 * only when the read returns 1. The list readers also fill the tool box folders and the module
 * categories, linking each entry to its definition by ID. Lookups then scan adapters_ in file
 * order and reach modules through the by-ID and by-product maps.
 */
#include "catalog/catalog.h"

#include <libxml/tree.h>

#include <algorithm>

#include "catalog/messages.h"
#include "catalog/value_codec.h"
#include "core/byte_order.h"
#include "core/hex.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "reading.h"

namespace kestrion {

using reading::Gap;
using reading::IsTrue;
using reading::Number;
using reading::Optional;
using reading::Required;

namespace {

// An adapter whose TextId is this placeholder is still parsed and kept, but gets no tool box
// entry.
constexpr const char* kPlaceholderTextId = "T_NAxxxx";

// Every catalog error goes to the kestrion log in the Error category.
void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }

void LogNotAllowed(const std::string& value, const std::string& loc, const char* func) {
  LogError(StrFormat(catmsg::kNotAllowedValue, catcode::kNotAllowedValue, value.c_str(), loc.c_str(), func));
}

void LogNodeMissing(const std::string& loc, const char* func, const std::string& file) {
  LogError(StrFormat(catmsg::kNodeNotDefined, catcode::kNodeNotDefined, loc.c_str(), func, file.c_str()));
}

// A plain narrowing cast: values outside 0..65535 wrap modulo 65536, so 65537 becomes 1.
uint16_t U16(int value) { return static_cast<uint16_t>(value); }

// A reported element is missing and the file ends here.
struct EndOfFile {
  int result;
};

}  // namespace

// The reading of one definition file into a definition.
struct Catalog::Impl {
  const Catalog& catalog;
  const XmlDocument& doc;
  std::string root;        // "/CouplerProfile" or "/IOProfile"
  std::string file;
  const char* func;        // "ParseNA" or "ParseIO"

  // Builds "<root>/DeviceInfo<tail>". For example, P("/IOData") in a module file gives
  // "/IOProfile/DeviceInfo/IOData", and P("") is DeviceInfo itself.
  std::string P(const char* tail) const { return root + "/DeviceInfo" + tail; }

  std::string Name(const std::string& text_id, std::string* desc = nullptr) const {
    return catalog.texts_.NameOf(text_id, desc);
  }

  // A file name that is joined to a folder later: plain names only.
  std::string PlainName(XmlNodePtr node, const char* attribute, const std::string& loc) const {
    std::string value = Required(node, attribute, loc);
    // A value that is not a plain name is logged as not allowed and replaced by an empty text, so
    // nothing outside the folder is ever joined to it. An empty value passes through unchanged.
    if (!value.empty() && !IsPlainFileName(value)) {
      LogNotAllowed(value, loc + "/@" + attribute, func);
      return {};
    }
    return value;
  }

  // 1 filled; 2 element missing (logged when reported).
  int AssignSpecInfoXML(XmlNodePtr element, SpecInfo& spec, const std::string& loc, bool reported) const {
    if (element == nullptr) {
      // The optional entries (IOMaxDataSize, SettableNodeAddrRange) pass reported=false and leave
      // their SpecInfo at its defaults without a log line.
      if (reported) LogNodeMissing(loc, "AssignSpecInfoXML", file);
      return 2;
    }
    spec.text_id = Required(element, "TextId", loc);
    spec.name = catalog.texts_.GetTextIdValue(spec.text_id, &spec.desc);
    // A blank or whitespace-only text falls back to the TextId, so the name shown is never empty
    // while a TextId exists.
    if (Trim(spec.name).empty()) spec.name = spec.text_id;
    spec.value = Required(element, "Value", loc);
    spec.unit = Required(element, "Unit", loc);
    spec.visible = IsTrue(Required(element, "Visible", loc));
    return 1;
  }
  // The callers ignore the result, so a missing element only logs (when reported) and leaves the
  // defaults in place.
  int Spec(const char* tail, SpecInfo& spec, bool reported) const {
    const std::string loc = P(tail);
    return AssignSpecInfoXML(doc.Find(loc), spec, loc, reported);
  }

  void ReadGeneral(DeviceDef& def) const {
    const std::string name_path = P("/General/Name");
    def.name_text_id = Required(reading::RequiredElement(doc, name_path), "TextId", name_path);
    def.name = Name(def.name_text_id, &def.name_desc);
    const std::string info_path = P("/General/InfoText");
    const std::string info_id = Required(reading::RequiredElement(doc, info_path), "TextId", info_path);
    def.info_text = catalog.texts_.GetTextIdValue(info_id);
    // The information text falls back to the description of the Name's TextId when its own text is
    // empty.
    if (def.info_text.empty()) def.info_text = def.name_desc;
    const std::string order_path = P("/General/OrderNumber");
    def.order_number = Required(reading::RequiredElement(doc, order_path), "Value", order_path);
    const std::string graphic_path = P("/General/GraphicFile");
    def.graphic_file = PlainName(reading::RequiredElement(doc, graphic_path), "Value", graphic_path);
    const std::string help_path = P("/General/HelpLink");
    def.help_link = Required(reading::RequiredElement(doc, help_path), "Value", help_path);
  }

  void ReadDimension(DeviceDef& def) const {
    const std::string loc = P("/Specification/Dimension");
    XmlNodePtr dimension = reading::RequiredElement(doc, loc);
    // The Dimension element is read twice: once as a SpecInfo and once for its Height and Width
    // attributes.
    AssignSpecInfoXML(dimension, def.dimension, loc, true);
    def.height = Required(dimension, "Height", loc);
    def.width = Required(dimension, "Width", loc);
  }

  void ReadSpecItems(DeviceDef& def) const {
    const std::string loc = P("/Specification/Items/Ref");
    for (XmlNodePtr ref : doc.FindAll(loc)) {
      SpecInfo spec;
      // A non-null element always gives 1, so each Ref found becomes an entry, in file order.
      if (AssignSpecInfoXML(ref, spec, loc, false) == 1) def.spec_items.push_back(std::move(spec));
    }
  }

  void ReadValueLists(DeviceDef& def) const {
    const std::string loc = P("/ValueList/ValueItem");
    for (XmlNodePtr item : doc.FindAll(loc)) {
      const std::string id = Required(item, "ID", loc);
      ValueList list;
      for (XmlNodePtr child : ElementChildren(item)) {
        const std::string child_loc = loc + "/" + ElementName(child);
        ValueEntry entry;
        // Content and TextId are required; Conversion and Unit may be absent and then stay empty.
        entry.content = Required(child, "Content", child_loc);
        entry.text_id = Required(child, "TextId", child_loc);
        entry.name = Name(entry.text_id);
        entry.conversion = Optional(child, "Conversion");
        entry.unit = Optional(child, "Unit");
        list.push_back(std::move(entry));
      }
      // The map orders by LessNoCase, so a later ValueItem whose ID differs only in case replaces
      // the earlier list.
      def.value_lists.insert_or_assign(id, std::move(list));
    }
  }

  // The allowed-values rule of an item: kept with at least three fields.
  static std::string AllowedRule(const std::string& text, const std::string& text_id, bool report) {
    // A whitespace-only rule counts as no rule and is not logged.
    if (Trim(text).empty()) return {};
    // "INT,0,100" (three fields) is kept as written; "0,100" has two fields, is logged when report
    // is set, and is dropped.
    if (SplitFields(text, ',').size() >= 3) return text;
    if (report) {
      LogError(StrFormat(catmsg::kAllowedValuesInvalid, catcode::kAllowedValuesInvalid, text.c_str(),
                         text_id.c_str()));
    }
    return {};
  }

  // The attributes common to parameters and monitoring items.
  ParaDef ReadItem(XmlNodePtr node, const std::string& loc, const char* memory) const {
    // byte_offset is not set here. Parameters take it from ByteOffset, and monitoring items take
    // their running block size.
    ParaDef item;
    item.memory = memory;
    item.text_id = Required(node, "TextId", loc);
    item.name = Name(item.text_id, &item.desc);
    item.value_item_target = Required(node, "ValueItemTarget", loc);
    item.data_type_name = Required(node, "DataType", loc);
    item.data_type = DataTypeFromName(item.data_type_name);
    item.bit_offset = U16(Number(Required(node, "BitOffset", loc)));
    item.length = U16(Number(Required(node, "Length", loc)));
    item.default_value = Required(node, "DefaultValue", loc);
    item.changeable = IsTrue(Required(node, "Changeable", loc));
    item.visible = IsTrue(Required(node, "Visible", loc));
    return item;
  }

  // Parameters: Index, Length, Name, Const and the Refs. Returns the cleaned
  // Const text (empty when there is none).
  std::string ReadParameters(DeviceDef& def) const {
    const std::string loc = P("/Parameters");
    XmlNodePtr parameters = doc.Find(loc);
    if (parameters == nullptr) {
      LogNodeMissing(loc, func, file);
      throw EndOfFile{catcode::kNodeNotDefined};
    }
    // A Parameters element without attributes means no parameters at all. Name, Const and the Refs
    // are not read, and para_length stays 0.
    if (parameters->properties == nullptr) return {};   // no attributes: no parameters
    def.para_index = Number(Required(parameters, "Index", loc));
    def.para_length = Number(Required(parameters, "Length", loc));

    const std::string name_loc = P("/Parameters/Name");
    XmlNodePtr name = doc.Find(name_loc);
    if (name == nullptr) {
      LogNodeMissing(name_loc, func, file);
      throw EndOfFile{catcode::kNodeNotDefined};
    }
    Required(name, "TextId", name_loc);

    const std::string const_loc = P("/Parameters/Const");
    XmlNodePtr constant = doc.Find(const_loc);
    if (constant == nullptr) {
      LogNodeMissing(const_loc, func, file);
      throw EndOfFile{catcode::kNodeNotDefined};
    }
    // Cleans the Const text to bare hex digits. For example, "0x01,0x2A" becomes "0X01,0X2A" when
    // uppercased, "0X010X2A" once the commas go, and "012A" once "0X" is removed.
    std::string data = ToUpperAscii(Trim(Required(constant, "Data", const_loc)));
    data = ReplaceAll(ReplaceAll(data, ",", ""), "0X", "");

    const std::string ref_loc = P("/Parameters/Ref");
    for (XmlNodePtr ref : doc.FindAll(ref_loc)) {
      ParaDef para = ReadItem(ref, ref_loc, kMemoryPara);
      para.byte_offset = U16(Number(Required(ref, "ByteOffset", ref_loc)));
      para.allowed_values = AllowedRule(Required(ref, "AllowedValues", ref_loc), para.text_id, true);
      def.parameters.push_back(std::move(para));
    }
    // The image is kept only with exactly two digits per parameter byte: para_length 2 needs
    // "012A". Any other length, or para_length below 1, gives no factory image, though the Refs
    // stay.
    if (def.para_length < 1 || data.size() != 2 * static_cast<size_t>(def.para_length)) return {};
    return data;
  }

  // One channel of IOData/Input or IOData/Output.
  ChannelDef AssignIOItemXML(const char* direction, XmlNodePtr node, int byte_offset, DeviceDef& def,
                             const std::string& loc) const {
    ChannelDef channel;
    channel.direction = direction;
    channel.text_id = Required(node, "TextId", loc);
    channel.name = Name(channel.text_id);
    channel.channel_type = Required(node, "ChannelType", loc);
    channel.data_type_name = Required(node, "DataType", loc);
    channel.data_type = DataTypeFromName(channel.data_type_name);
    channel.length = U16(Number(Required(node, "Length", loc)));
    channel.unit = Required(node, "Unit", loc);
    channel.visible = IsTrue(Required(node, "Visible", loc));
    channel.conversion_text = Optional(node, "Conversion");
    // The offset comes from the caller's running sum over the channels before this one in the same
    // direction.
    channel.byte_offset = U16(byte_offset);
    // A zero Length is only logged; the channel is still returned and added.
    if (channel.length == 0) {
      LogError(StrFormat(catmsg::kLengthEmpty, catcode::kLengthEmpty, channel.text_id.c_str(), "AssignIOItemXML"));
    }
    // Runs last because it resolves conversion_text against def's parameters and value lists. Both
    // readers therefore call ReadValueLists and ReadParameters before ReadIOData. Its result is
    // ignored here.
    AssignConvInfo(channel, def);
    return channel;
  }

  // IOData: lengths and channels; one_ch_size is read for modules.
  void ReadIOData(DeviceDef& def, int* input_one_ch, int* output_one_ch) const {
    const std::string loc = P("/IOData");
    XmlNodePtr io_data = doc.Find(loc);
    // InputLength and OutputLength are read only when IOData exists and has attributes; otherwise
    // both stay 0.
    if (io_data != nullptr && io_data->properties != nullptr) {
      def.input_length = Number(Required(io_data, "InputLength", loc));
      def.output_length = Number(Required(io_data, "OutputLength", loc));
    }
    const struct {
      const char* tail;
      const char* direction;
      std::vector<ChannelDef>* list;
      int* one_ch;
    } parts[] = {{"/IOData/Input", "INPUT", &def.inputs, input_one_ch},
                 {"/IOData/Output", "OUTPUT", &def.outputs, output_one_ch}};
    for (const auto& part : parts) {
      const std::string part_loc = P(part.tail);
      XmlNodePtr element = doc.Find(part_loc);
      // A missing Input or Output leaves that channel list empty and its OneChSize untouched.
      if (element == nullptr) continue;
      // OneChSize is read only when a target is given: the module reader passes one, the adapter
      // reader passes null.
      if (part.one_ch) *part.one_ch = Number(Required(element, "OneChSize", part_loc));
      int offset = 0;
      for (XmlNodePtr child : ElementChildren(element)) {
        ChannelDef channel =
            AssignIOItemXML(part.direction, child, offset, def, part_loc + "/" + ElementName(child));
        // Offsets restart at 0 in each direction. With channel sizes 2, 4 and 1 they come out as
        // 0, 2 and 6.
        offset += DataTypeByteSize(channel.data_type, channel.length);
        part.list->push_back(std::move(channel));
      }
    }
  }

  // MultiParseNAofCommDrivers: 0, or -1 when a driver index above 4 is reached.
  int ReadCommDrivers(NADef& na) const {
    // The adapter's General block is read here, before the drivers, because ReadNA does not call
    // ReadGeneral itself.
    ReadGeneral(na);
    XmlNodePtr last = nullptr;
    for (int n = 1; n <= na.bus_num; ++n) {
      const std::string loc = P("/General/CommDriver") + std::to_string(n);
      // With BusNum 5, CommDriver1..4 are already stored when index 5 is reached; the overflow is
      // logged and -1 returned. A BusNum of 0 or less reads no driver.
      if (n > 4) {
        LogNotAllowed(std::to_string(n), loc, "MultiParseNAofCommDrivers");
        return -1;
      }
      XmlNodePtr element = reading::RequiredElement(doc, loc);
      CommDriverInfo info;
      info.comm_type = Required(element, "CommType", loc);
      info.file_name = PlainName(element, "FileName", loc);
      info.file_type = PlainName(element, "FileType", loc);
      info.comm_paras = Required(element, "CommParas", loc);
      na.drivers.push_back(info);
      // drivers keeps every entry in bus order, but emplace keeps only the first driver of a
      // CommType, compared without regard to case.
      na.drivers_by_type.emplace(info.comm_type, info);
      last = element;
    }
    for (const auto& entry : na.drivers_by_type) {
      const std::string& type = entry.first;
      const bool known = type.empty() || std::any_of(std::begin(kCommTypes), std::end(kCommTypes),
                                                     [&](const char* t) { return EqualsNoCase(type, t); });
      // An unknown CommType is only logged; its driver stays in both containers.
      if (!known) LogNotAllowed(type, P("/General"), "MultiParseNAofCommDrivers");
    }
    // Only the last CommDriver's MemoryOrder counts. With no driver read, memory_order stays 0.
    if (last != nullptr) na.memory_order = Number(Optional(last, "MemoryOrder"));
    const std::string factory_loc = P("/General/FactorySetting");
    // FactorySetting may be absent, but if it is present its Communicate attribute is required.
    if (XmlNodePtr factory = doc.Find(factory_loc)) {
      na.factory_communicate = Required(factory, "Communicate", factory_loc);
    }
    if (XmlNodePtr features = doc.Find(P("/General/Features"))) {
      na.field_pwr_cutoff_before = IsTrue(Optional(features, "FieldPwrCutoffBefore"));
    }
    return 0;
  }

  void ReadMonitoring(NADef& na) const {
    const std::string loc = P("/Monitoring/CommBlock");
    for (XmlNodePtr block_node : doc.FindAll(loc)) {
      // InitOnly true selects block 0 (MON_INIT); anything else selects block 1 (MON_FREQ).
      const int index = IsTrue(Required(block_node, "InitOnly", loc)) ? 0 : 1;
      MonitoringBlock& block = na.blocks[index];
      // A later block of the same kind overwrites freq while its items are appended.
      block.freq = Number(Required(block_node, "Freq", loc));
      // A second block of the same kind continues the first.
      for (XmlNodePtr child : ElementChildren(block_node)) {
        const std::string item_loc = loc + "/" + ElementName(child);
        ParaDef item = ReadItem(child, item_loc, index == 0 ? kMemoryMonInit : kMemoryMonFreq);
        item.type = Required(child, "Type", item_loc);
        item.allowed_values = AllowedRule(Required(child, "AllowedValues", item_loc), item.text_id, false);
        // Each item starts where the previous ones end. The layout for items A (Unsigned8, 1) and
        // B (Unsigned16, 1) reads "A,Unsigned8,1<TAB>B,Unsigned16,1", using the type names as
        // written.
        item.byte_offset = U16(block.size);
        block.size += DataTypeByteSize(item.data_type, item.length);
        if (!block.layout.empty()) block.layout += '\t';
        block.layout += StrFormat("%s,%s,%d", item.type.c_str(), item.data_type_name.c_str(), item.length);
        block.items.push_back(std::move(item));
      }
    }
  }

  // AssignCommBlockInitVal: the MON_INIT defaults through the value writer.
  static void BuildCommInitImage(NADef& na) {
    const MonitoringBlock& block = na.blocks[0];
    // An empty block 0 leaves comm_init_image empty.
    if (block.size <= 0) return;
    // The image starts zeroed, so skipped or rejected items read as zero bytes.
    na.comm_init_image.assign(static_cast<size_t>(block.size), 0);
    ValueWriteOptions options;
    options.memory_order = na.memory_order;
    options.func = "AssignCommBlockInitVal";
    for (const ParaDef& item : block.items) {
      switch (item.data_type) {
        case DataTypeCode::Integer64:
        case DataTypeCode::Unsigned64:
        case DataTypeCode::Float32:
        case DataTypeCode::Float64:
        case DataTypeCode::Undefined:
          LogError(StrFormat(catmsg::kUnsupportedDataTypeXml, catcode::kUnsupportedDataType,
                             item.data_type_name.c_str(), "AssignCommBlockInitVal"));
          // Items of these types get no default and keep their zero bytes.
          continue;
        default:
          break;
      }
      // The default goes into the first element of a multi-element number.
      ValueAddress address = AddressOf(item);
      if (IsNumberType(item.data_type) && address.size > 1) address.size = 1;
      // The result is ignored. A default the writer rejects leaves its bytes zero, because a
      // rejected write does not change the memory.
      WriteTypedValue(na.comm_init_image, address, item.default_value, options);
    }
  }

  int ReadNA(NADef& na) const {
    const std::string loc = P("");
    XmlNodePtr info = reading::RequiredElement(doc, loc);
    na.id = Required(info, "ID", loc);
    na.device_id = Required(info, "DeviceID", loc);
    na.product_id = ParseProductId(na.device_id);
    na.category = Required(info, "Category", loc);
    na.bus_type = Required(info, "BusType", loc);
    na.bus_num = Number(Required(info, "BusNum", loc));
    // Reads BusType1..BusType<BusNum-1>, capped at BusType4. BusNum 3 reads BusType1 and BusType2.
    for (int k = 1; k < na.bus_num && k <= 4; ++k) {
      na.more_bus_types.push_back(Required(info, StrFormat("BusType%d", k).c_str(), loc));
    }

    // A driver index past 4 ends the adapter with -4000, which makes ParseDefinition discard it.
    if (ReadCommDrivers(na) != 0) {
      LogError(StrFormat(catmsg::kOverflowMultiBus, catcode::kNodeNotDefined, P("/General").c_str(), func,
                         file.c_str()));
      return catcode::kNodeNotDefined;
    }

    Spec("/Specification/HardwareVer", na.hardware_ver, true);
    Spec("/Specification/MaxNodes", na.max_nodes, true);
    Spec("/Specification/InputMaxSize", na.input_max_size, true);
    Spec("/Specification/OutputMaxSize", na.output_max_size, true);
    // IOMaxDataSize and SettableNodeAddrRange are optional; the other Spec results are ignored
    // after their missing-element log.
    Spec("/Specification/IOMaxDataSize", na.io_max_data_size, false);
    ReadDimension(na);
    Spec("/Specification/PowerDissipation", na.power_dissipation, true);
    Spec("/Specification/MaxPowerForIOs", na.max_power_for_ios, true);
    Spec("/Specification/MaxExpansion", na.max_expansion, true);
    Spec("/Specification/SettableNodeAddrRange", na.settable_node_addr_range, false);
    ReadSpecItems(na);

    ReadMonitoring(na);
    // Must follow ReadMonitoring, for the block items, and ReadCommDrivers, for memory_order,
    // which the value writer uses.
    BuildCommInitImage(na);
    ReadValueLists(na);

    const std::string image = ReadParameters(na);
    if (!image.empty()) {
      // Byte i comes from hex digit pair i. The finished image is then rearranged under the
      // adapter's memory order, using the same buffer as source and target.
      na.default_para_image.resize(static_cast<size_t>(na.para_length));
      for (size_t i = 0; i < na.default_para_image.size(); ++i) {
        na.default_para_image[i] = HexPairToByte(std::string_view(image).substr(2 * i, 2));
      }
      CopyWithMemoryOrder(na.default_para_image, na.default_para_image, na.memory_order);
    }
    // Adapters have no OneChSize, so null targets are passed.
    ReadIOData(na, nullptr, nullptr);
    return 1;
  }

  int ReadIO(IODef& io) const {
    const std::string loc = P("");
    XmlNodePtr info = doc.Find(loc);
    if (info == nullptr) {
      LogNodeMissing(loc, func, file);
      // A missing DeviceInfo ends the module with 0 and no exception; the result is not 1, so
      // ParseDefinition discards the definition.
      return 0;
    }
    io.id = Required(info, "ID", loc);
    io.device_id = Required(info, "DeviceID", loc);
    io.product_id = ParseProductId(io.device_id);
    io.category = Required(info, "Category", loc);

    ReadGeneral(io);
    // Both KeySpec and its Value are optional; key_spec stays empty without them.
    if (XmlNodePtr key_spec = doc.Find(P("/General/KeySpec"))) io.key_spec = Optional(key_spec, "Value");
    const std::string features_loc = P("/General/Features");
    if (XmlNodePtr features = doc.Find(features_loc)) {
      io.addr_map_priority = Required(features, "AddrMapPriority", features_loc);
      io.can_communication = IsTrue(Required(features, "CanCommunication", features_loc));
      io.field_pwr_cutoff_before = IsTrue(Required(features, "FieldPwrCutoffBefore", features_loc));
      io.field_pwr_free_next = IsTrue(Required(features, "FieldPwrFreeNext", features_loc));
      io.system_pwr_expansion = Number(Required(features, "SystemPwrExpansion", features_loc));
    } else {
      // Missing Features is logged, but the module is still read, with its feature fields at their
      // defaults.
      LogNodeMissing(features_loc, func, file);
    }

    Spec("/Specification/HardwareVer", io.hardware_ver, true);
    Spec("/Specification/PowerDissipation", io.power_dissipation, true);
    ReadDimension(io);
    Spec("/Specification/AllowedInSlots", io.allowed_in_slots, true);
    Spec("/Specification/FieldPower", io.field_power, true);
    ReadSpecItems(io);

    ReadValueLists(io);
    // The factory image is kept as hex text; DefaultParaBytes turns it into bytes when needed.
    io.default_para_text = ReadParameters(io);
    ReadIOData(io, &io.input_one_ch_size, &io.output_one_ch_size);
    io.category = Required(info, "Category", loc);
    return 1;
  }
};

// The prompter may be null; every message box below is shown only when it is set.
Catalog::Catalog(Prompter* prompter) : prompter_(prompter) {}
Catalog::~Catalog() = default;

namespace {

// Runs one definition file through read; the End line shows the real result.
template <typename Def, typename Read>
int ParseDefinition(const std::filesystem::path& path, const char* func, const char* first_path,
                    std::unique_ptr<Def>& def, Read read) {
  const std::string file = path.string();
  reading::LogBegin(file);
  int result = 0;
  const std::filesystem::path resolved = reading::ResolveNoCase(path);
  std::string error;
  bool read_failed = false;
  std::optional<XmlDocument> doc = XmlDocument::Load(resolved, &error, &read_failed);
  // A file that cannot be read reports through ReportFileOpenFailure and returns
  // kFileOpenErrorCode. A file that loads but yields no document logs a gap and returns -6001.
  if (read_failed) {
    ReportFileOpenFailure(path, nullptr, error);
    result = kFileOpenErrorCode;
  } else if (!doc) {
    reading::LogGap(Gap(error, first_path), func, file);
    result = catcode::kXmlException;
  } else {
    // The definition is created before the read, so a partial read is caught below and not kept.
    def = std::make_unique<Def>();
    try {
      result = read(*doc, *def, file);
    } catch (const Gap& gap) {
      reading::LogGap(gap, func, file);
      result = catcode::kXmlException;
    } catch (const EndOfFile& end) {
      result = end.result;
    } catch (const std::exception& e) {
      reading::LogGap(Gap(e.what(), first_path), func, file);
      result = catcode::kXmlException;
    }
  }
  // Any result but 1 (a code, 0, or an exception) discards the partially read definition, so
  // callers see no definition.
  if (result != 1) def.reset();
  reading::LogEnd(file, result);
  return result;
}

}  // namespace

int Catalog::ParseNA(const std::filesystem::path& path, int icon_index) {
  std::unique_ptr<NADef> def;
  const int result = ParseDefinition(path, "ParseNA", "/CouplerProfile/DeviceInfo", def,
                                     [&](const XmlDocument& doc, NADef& na, const std::string& file) {
                                       na.icon_index = icon_index;
                                       // A fresh Impl is made per file, bound to this document,
                                       // root and file name, for its log lines.
                                       Impl impl{*this, doc, "/CouplerProfile", file, "ParseNA"};
                                       return impl.ReadNA(na);
                                     });
  // Only a definition read with result 1 reaches adapters_; ParseNAFiles relies on this to take
  // adapters_.back() as the one just parsed.
  if (result == 1) adapters_.push_back(std::move(def));
  return result;
}

int Catalog::ParseIO(const std::filesystem::path& path, const IODef** out, int icon_index) {
  // out is cleared first, so every failure leaves it null.
  if (out) *out = nullptr;
  std::unique_ptr<IODef> def;
  const int result = ParseDefinition(path, "ParseIO", "/IOProfile/DeviceInfo", def,
                                     [&](const XmlDocument& doc, IODef& io, const std::string& file) {
                                       io.icon_index = icon_index;
                                       Impl impl{*this, doc, "/IOProfile", file, "ParseIO"};
                                       return impl.ReadIO(io);
                                     });
  if (result != 1) return result;
  const IODef* added = def.get();
  modules_.push_back(std::move(def));
  // insert_or_assign lets a later module with the same ID or product ID replace the earlier one in
  // these maps, while both stay in modules_.
  modules_by_id_.insert_or_assign(added->id, added);
  modules_by_product_.insert_or_assign(added->product_id, added);
  if (out) *out = added;
  return result;
}

namespace {


}  // namespace

int Catalog::ParseNAFiles(const std::filesystem::path& list_path) {
  constexpr const char* kFunc = "ParseNAFiles";
  constexpr const char* kGroupPath = "/CouplerList/Group";
  const std::string file = list_path.string();
  reading::LogBegin(file);
  std::optional<XmlDocument> doc = reading::LoadReported(list_path, prompter_);
  // A list that cannot be loaded returns 0, which stops LoadAll before the module list.
  if (!doc) return 0;
  const std::filesystem::path folder = list_path.parent_path() / "NA";
  try {
    for (XmlNodePtr group : doc->FindAll(kGroupPath)) {
      ToolBoxFolder box;
      box.kind = DefKind::NA;
      box.category_text_id = Required(group, "Category", kGroupPath);
      box.caption = texts_.NameOf(box.category_text_id);
      box.icon_index = Number(Required(group, "IconIdx", kGroupPath));
      tool_box_.push_back(box);
      // box was copied into tool_box_, so entries are added through the stored element's index;
      // the local copy gets none.
      const size_t box_index = tool_box_.size() - 1;
      for (XmlNodePtr child : ElementChildren(group)) {
        const std::string loc = std::string(kGroupPath) + "/" + ElementName(child);
        const std::string text_id = Required(child, "TextId", loc);
        // Unavailable adapters are skipped before their bus type is recorded, so only available
        // ones add to bus_types_.
        if (!IsTrue(Required(child, "Available", loc))) continue;
        const std::string bus_type = Required(child, "BusType", loc);
        if (std::none_of(bus_types_.begin(), bus_types_.end(),
                         [&](const std::string& known) { return EqualsNoCase(known, bus_type); })) {
          // bus_types_ gathers each distinct bus type once, compared without regard to case, in
          // first-seen order.
          bus_types_.push_back(bus_type);
        }
        const std::string define = Required(child, "DefineFileName", loc);
        if (!IsPlainFileName(define)) {
          LogNotAllowed(define, loc + "/@DefineFileName", kFunc);
          continue;
        }
        const bool listed = text_id != kPlaceholderTextId;
        if (listed) {
          tool_box_[box_index].entries.push_back({text_id, texts_.NameOf(text_id), box.icon_index, {}});
        }
        // The entry is added before parsing and linked only when the file reads with 1. A failed
        // file leaves an entry with an empty definition_id.
        if (ParseNA(folder / define, box.icon_index) == 1 && listed) {
          tool_box_[box_index].entries.back().definition_id = adapters_.back()->id;
        }
      }
    }
  } catch (const Gap& gap) {
    // A gap in the list stops the remaining groups, but the function still reports 1 and keeps
    // everything read so far.
    reading::LogGap(gap, kFunc, file);
  }
  reading::LogEnd(file, 1);
  return 1;
}

int Catalog::ParseIOFiles(const std::filesystem::path& list_path) {
  constexpr const char* kFunc = "ParseIOFiles";
  constexpr const char* kGroupPath = "/IOList/Group";
  const std::string file = list_path.string();
  reading::LogBegin(file);
  std::optional<XmlDocument> doc = reading::LoadReported(list_path, prompter_);
  if (!doc) return 0;
  const std::filesystem::path folder = list_path.parent_path() / "IO";
  try {
    for (XmlNodePtr group : doc->FindAll(kGroupPath)) {
      IOCategory category;
      category.text_id = Required(group, "Category", kGroupPath);
      // A category whose text is blank keeps the blank in categories_; only the tool box caption
      // falls back to the TextId.
      category.text = texts_.GetTextIdValue(category.text_id, &category.desc);
      const int icon = Number(Required(group, "IconIdx", kGroupPath));
      categories_.push_back(category);
      const size_t category_index = categories_.size() - 1;
      ToolBoxFolder box;
      box.kind = DefKind::IO;
      box.category_text_id = category.text_id;
      box.caption = Trim(category.text).empty() ? category.text_id : category.text;
      box.icon_index = icon;
      tool_box_.push_back(box);
      const size_t box_index = tool_box_.size() - 1;
      for (XmlNodePtr child : ElementChildren(group)) {
        const std::string loc = std::string(kGroupPath) + "/" + ElementName(child);
        const std::string text_id = Required(child, "TextId", loc);
        if (!IsTrue(Required(child, "Available", loc))) {
          LogKestrion(LogCategory::Developer, StrFormat(catmsg::kUnavailableIO, text_id.c_str(), kFunc));
          continue;
        }
        const std::string define = Required(child, "DefineFileName", loc);
        if (!IsPlainFileName(define)) {
          LogNotAllowed(define, loc + "/@DefineFileName", kFunc);
          continue;
        }
        // Every available module with a plain file name gets an entry, even if its definition file
        // then fails.
        tool_box_[box_index].entries.push_back({text_id, texts_.NameOf(text_id), icon, {}});
        const IODef* def = nullptr;
        if (ParseIO(folder / define, &def, icon) == 1) {
          // Only parsed modules join their category, in list order.
          categories_[category_index].modules.push_back(def);
          tool_box_[box_index].entries.back().definition_id = def->id;
        }
      }
    }
  } catch (const Gap& gap) {
    reading::LogGap(gap, kFunc, file);
  }
  reading::LogEnd(file, 1);
  return 1;
}

int Catalog::LoadAll(const std::filesystem::path& program_folder, std::string_view language) {
  const std::filesystem::path products = program_folder / "Products";
  // Each step runs only after the previous one returned 1. The texts load first because both list
  // readers resolve names through texts_.
  int result = ParseTextIdFile(TextTablePath(products, language));
  if (result == 1) result = ParseErrorFile(ErrorTablePath(products, language));
  if (result == 1) result = ParseNAFiles(products / "listNA.xml");
  if (result == 1) result = ParseIOFiles(products / "listIO.xml");
  return result;
}

const NADef* Catalog::FindNADefById(std::string_view id) const {
  for (const auto& na : adapters_) {
    // This is a linear, case-insensitive scan, so the first adapter in file order with that ID
    // wins.
    if (EqualsNoCase(na->id, id)) return na.get();
  }
  return nullptr;
}

const IODef* Catalog::FindIODefById(std::string_view id) const {
  auto it = modules_by_id_.find(id);
  return it == modules_by_id_.end() ? nullptr : it->second;
}

const DeviceDef* Catalog::FindByModel(std::string_view model) const {
  for (const auto& na : adapters_) {
    if (EqualsNoCase(na->name, model) || EqualsNoCase(na->id, model)) return na.get();
  }
  for (const auto& io : modules_) {
    // A module counts only while the by-ID map still points to it, so one replaced by a later file
    // with the same ID is never found.
    if (modules_by_id_.count(io->id) == 0 || modules_by_id_.at(io->id) != io.get()) continue;
    if (EqualsNoCase(io->name, model) || EqualsNoCase(io->id, model)) return io.get();
  }
  return nullptr;
}

ProductLookup Catalog::FindDefByProductNumber(std::string_view kind, std::string_view bus_type,
                                              uint16_t product_id, std::string_view func_view,
                                              bool show) const {
  const std::string func(func_view);
  ProductLookup out;
  if (EqualsNoCase(kind, "IO")) {
    // For modules the bus type is ignored, and the by-product map gives the last module read with
    // that product ID.
    auto it = modules_by_product_.find(product_id);
    if (it != modules_by_product_.end()) {
      out.io = it->second;
      out.icon_index = out.io->icon_index;
      out.name = out.io->name;
      return out;
    }
    LogError(StrFormat(catmsg::kNoIOLog, catcode::kNoIO, product_id, func.c_str()));
    if (show && prompter_) {
      prompter_->ShowMessage(StrFormat(catmsg::kNoIOBox, product_id, catcode::kNoIO), PromptIcon::Error);
    }
    return out;
  }
  if (EqualsNoCase(kind, "NA")) {
    // Walks adapters with the product ID in file order. One on the requested bus wins; a
    // single-bus adapter on another bus ends the search with bus_mismatch and no definition;
    // multi-bus adapters let the search go on. For product 5 with A (two buses, not Y) and B (one
    // bus, Y), bus Y finds B, while bus Z sets bus_mismatch with B's name and icon.
    for (const auto& na : adapters_) {
      if (na->product_id != product_id) continue;
      out.icon_index = na->icon_index;
      out.name = na->name;
      if (na->SupportsBusType(bus_type)) {
        out.na = na.get();
        return out;
      }
      if (na->bus_num < 2) {
        out.bus_mismatch = true;
        return out;
      }
    }
    for (const auto& na : adapters_) {
      // The fallback is the first adapter with product ID 0. It is returned with its name and
      // icon, yet -1044 is still logged and shown.
      if (na->product_id == 0) {
        out.na = na.get();
        out.icon_index = na->icon_index;
        out.name = na->name;
        break;
      }
    }
    LogError(StrFormat(catmsg::kNoNALog, catcode::kNoNA, product_id, func.c_str()));
    if (show && prompter_) {
      prompter_->ShowMessage(StrFormat(catmsg::kNoNABox, product_id, catcode::kNoNA), PromptIcon::Error);
    }
    return out;
  }
  // A kind that is neither "IO" nor "NA" returns an empty result after the log line.
  LogError(StrFormat(catmsg::kInvalidModTypeLog, catcode::kInvalidModType, func.c_str()));
  if (show && prompter_) {
    prompter_->ShowMessage(StrFormat(catmsg::kInvalidModTypeBox, catcode::kInvalidModType), PromptIcon::Error);
  }
  return out;
}

namespace {
bool CategoryBegins(const IODef& io, std::string_view letter) {
  // Compares only the first character, with case, so Category "R..." matches letter "R" but not
  // "r". An empty letter or empty category never matches.
  return !letter.empty() && !io.category.empty() && io.category[0] == letter[0];
}
}  // namespace

ProductLookup Catalog::FindIODefByProductNumber(std::string_view letter, uint16_t product_id,
                                                std::string_view func_view, bool show) const {
  ProductLookup out;
  // Scans in the by-ID map's key order, so among modules sharing a product ID, the first by ID
  // whose category letter matches wins. This is unlike FindDefByProductNumber, which uses the
  // by-product map.
  for (const auto& [id, io] : modules_by_id_) {
    if (io->product_id == product_id && CategoryBegins(*io, letter)) {
      out.io = io;
      out.icon_index = io->icon_index;
      out.name = io->name;
      return out;
    }
  }
  const std::string func(func_view);
  LogError(StrFormat(catmsg::kNoIOLog, catcode::kNoIO, product_id, func.c_str()));
  if (show && prompter_) {
    prompter_->ShowMessage(StrFormat(catmsg::kNoIOBox, product_id, catcode::kNoIO), PromptIcon::Error);
  }
  return out;
}

const IODef* Catalog::FindIODefForCompare(uint16_t product_id, std::string_view letter,
                                          std::string_view func_view) const {
  auto it = modules_by_product_.find(product_id);
  // Only the module the by-product map holds is tried. If its category letter does not match, no
  // other module with that product ID is checked, and null is returned after the -1047 log.
  if (it != modules_by_product_.end() && CategoryBegins(*it->second, letter)) return it->second;
  const std::string func(func_view);
  LogError(StrFormat(catmsg::kNoIODefLog, catcode::kNoIODef, product_id, func.c_str()));
  return nullptr;
}

}  // namespace kestrion
