/*
 * Generates an XML device description from the modules of a project's first adapter. Every
 * module's catalog ID is first checked as an XML name. BuildModuleParts then turns the modules
 * into data types, parameters and per-slot objects. DeviceProfile and CommunicationProfile place
 * those parts in two profiles inside one container, next to fixed header, data type, standard
 * object and network management content. The tree is built from Element values and written by
 * Serialise, one element per line. GenerateXddFile asks for a file and WriteXddFile writes it
 * atomically, returning 2 for a cancelled dialog, 0 for failure and 1 for a written file.
 */
#include "exports/xdd.h"

#include <cctype>
#include <utility>
#include <vector>

#include "catalog/messages.h"
#include "core/atomic_file.h"
#include "core/file_reports.h"
#include "core/log.h"
#include "core/text.h"
#include "core/xml_writer.h"

namespace kestrion {
namespace {

// Function name placed in the not-allowed-value message.
constexpr const char* kFunc = "GenerateXddFile";
constexpr const char* kXddNamespace = "http://www.ethernet-powerlink.org";
constexpr const char* kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kFileName = "00000A5C_ZR3165.xdd";
constexpr const char* kAuthor = "Kestrion";
constexpr const char* kVendorId = "0x00000A5C";
constexpr const char* kGenerated = "XDD file is generated. File: %s.";
// Location of the rejected value, named in that same message.
constexpr const char* kIdLocation = "/IOProfile/DeviceInfo/@ID";
// Filter label for the save dialog.
constexpr const char* kFilterText = "XDD Support Files (*.xdd)";

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A small element tree, serialised with one element per line.
struct Element {
  // An empty name marks a comment node; text is written only when the element has no children.
  std::string name;
  Attributes attributes;
  std::string text;
  std::string comment;        // a comment node when name is empty
  Attributes header;          // written each on its own line (CR LF TAB)
  std::vector<Element> children;

  // The returned reference points into children and stays valid only until the next Add to the
  // same parent, since push_back may reallocate. The builders below finish with each returned
  // child before adding its siblings.
  Element& Add(Element child) {
    children.push_back(std::move(child));
    return children.back();
  }
};

// Shorthand for an element with no comment, header or children.
Element El(std::string name, Attributes attributes = {}, std::string text = {}) {
  return Element{std::move(name), std::move(attributes), std::move(text), {}, {}, {}};
}
Element Comment(std::string text) { return Element{{}, {}, {}, std::move(text), {}, {}}; }

// Appends e indented by depth tabs. Attributes stay on the tag's line, while header attributes
// each start a new line after CR LF and a tab. Example: El("a", {{"x", "1"}}, "t") at depth 1
// gives a tab, then <a x="1">t</a> and a newline.
void Serialise(const Element& e, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(depth), '\t');
  // Comment text is written as is, without escaping.
  if (e.name.empty()) {
    out += indent + "<!--" + e.comment + "-->\n";
    return;
  }
  out += indent + "<" + e.name;
  for (const auto& [name, value] : e.attributes) out += " " + name + "=\"" + XmlEscape(value) + "\"";
  for (const auto& [name, value] : e.header) out += "\r\n\t" + name + "=\"" + XmlEscape(value) + "\"";
  // An element with no children and no text becomes a self-closing tag.
  if (e.children.empty() && e.text.empty()) {
    out += "/>\n";
    return;
  }
  out += ">";
  // Text is written only when there are no children; an element with both writes just its
  // children.
  if (e.children.empty()) {
    out += XmlEscape(e.text) + "</" + e.name + ">\n";
    return;
  }
  out += "\n";
  // Children are indented one tab deeper, and the closing tag goes back to this element's indent.
  for (const Element& child : e.children) Serialise(child, depth + 1, out);
  out += indent + "</" + e.name + ">\n";
}

// --- Fixed parts ---

Element ProfileHeader(const char* identification, const char* name, const char* class_id) {
  // Both profiles share this header shape and differ only in identification, name and class.
  Element header = El("ProfileHeader");
  header.Add(El("ProfileIdentification", {}, identification));
  header.Add(El("ProfileRevision", {}, "1"));
  header.Add(El("ProfileName", {}, name));
  header.Add(El("ProfileSource"));
  header.Add(El("ProfileClassID", {}, class_id));
  Element& reference = header.Add(El("ISO15745Reference"));
  reference.Add(El("ISO15745Part", {}, "4"));
  reference.Add(El("ISO15745Edition", {}, "1"));
  reference.Add(El("ProfileTechnology", {}, "Powerlink"));
  return header;
}

Element DataTypeList() {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"0001", "Boolean"},     {"0002", "Integer8"},     {"0003", "Integer16"},      {"0004", "Integer32"},
      {"0005", "Unsigned8"},   {"0006", "Unsigned16"},   {"0007", "Unsigned32"},     {"0008", "Real32"},
      {"0009", "Visible_String"}, {"0010", "Integer24"}, {"0011", "Real64"},         {"0012", "Integer40"},
      {"0013", "Integer48"},   {"0014", "Integer56"},    {"0015", "Integer64"},      {"000A", "Octet_String"},
      {"000B", "Unicode_String"}, {"000C", "Time_of_Day"}, {"000D", "Time_Diff"},    {"000F", "Domain"},
      {"0016", "Unsigned24"},  {"0018", "Unsigned40"},   {"0019", "Unsigned48"},     {"001A", "Unsigned56"},
      {"001B", "Unsigned64"},  {"0401", "MAC_ADDRESS"},  {"0402", "IP_ADDRESS"},     {"0403", "NETTIME"},
  };
  Element list = El("DataTypeList");
  // Add returns the defType, so the chained Add puts an empty element named after the type inside
  // it.
  for (const auto& [code, name] : kTypes) list.Add(El("defType", {{"dataType", code}})).Add(El(name));
  return list;
}

Element NetworkManagement() {
  // A fixed set of feature attributes, written in this order on the GeneralFeatures tag.
  const Attributes general = {
      {"CFMConfigManager", "false"}, {"DLLErrBadPhysMode", "false"}, {"DLLErrMacBuffer", "false"},
      {"NMTCycleTimeGranularity", "1"}, {"NMTBootTimeNotActive", "1000000"}, {"DLLFeatureCN", "true"},
      {"DLLFeatureMN", "false"}, {"NMTCycleTimeMax", "100000"}, {"NMTCycleTimeMin", "400"},
      {"NMTEmergencyQueueSize", "0"}, {"NMTErrorEntries", "2"}, {"NMTMaxCNNodeID", "239"},
      {"NMTMaxCNNumber", "239"}, {"NMTMaxHeartbeats", "254"}, {"NMTNodeIDByHW", "true"},
      {"NMTProductCode", "1"}, {"NMTRevisionNo", "1"}, {"NMTPublishActiveNodes", "false"},
      {"NMTPublishConfigNodes", "false"}, {"NMTPublishEmergencyNew", "false"}, {"NMTPublishNodeState", "false"},
      {"NMTPublishOperational", "false"}, {"NMTPublishPreOp1", "false"}, {"NMTPublishPreOp2", "false"},
      {"NMTPublishReadyToOp", "false"}, {"NMTPublishStopped", "false"}, {"NMTPublishTime", "false"},
      {"NWLForward", "false"}, {"NWLICMPSupport", "false"}, {"NWLIPSupport", "true"}, {"PDOGranularity", "8"},
      {"PDOMaxDescrMem", "4294967295"}, {"PDORPDOChannelObjects", "254"}, {"PDORPDOChannels", "1"},
      {"PDORPDOCycleDataLim", "4294967295"}, {"PDORPDOOverallObjects", "64"}, {"PDOSelfReceipt", "false"},
      {"PDOTPDOChannelObjects", "254"}, {"PDOTPDOCycleDataLim", "4294967295"}, {"PDOTPDOOverallObjects", "64"},
      {"PHYExtEPLPorts", "1"}, {"SDOMaxConnections", "1"}, {"PHYHubIntegrated", "false"},
      {"RT1RT1SecuritySupport", "false"}, {"RT1RT1Support", "false"}, {"RT2RT2Support", "false"},
      {"SDOClient", "false"}, {"SDOCmdFileRead", "false"}, {"SDOCmdFileWrite", "false"},
      {"SDOCmdLinkName", "false"}, {"SDOCmdReadAllByIndex", "false"}, {"SDOCmdReadByName", "false"},
      {"SDOCmdReadMultParam", "false"}, {"SDOCmdWriteAllByIndex", "false"}, {"SDOCmdWriteByName", "false"},
      {"SDOCmdWriteMultParam", "false"}, {"SDOMaxParallelConnections", "1"}, {"SDOSeqLayerTxHistorySize", "5"},
      {"SDOServer", "true"},
  };
  Element management = El("NetworkManagement");
  management.Add(El("GeneralFeatures", general));
  management.Add(El("CNFeatures", {{"DLLCNFeatureMultiplex", "true"}, {"NMTCNSoC2PReq", "0"}}));
  // Diagnostic is written as an empty, self-closing element.
  management.Add(El("Diagnostic"));
  return management;
}

// --- The standard objects of a controlled node ---

struct Sub {
  // Fields after access have defaults, so rows give four to seven values. An empty default value
  // or empty flags leave that attribute out, and pdo falls back to "no".
  const char* index;
  const char* name;
  const char* data_type;
  const char* access;
  const char* default_value = "";
  const char* pdo = "no";
  const char* flags = "";
};

Element SubObject(const Sub& s) {
  Attributes a = {{"subIndex", s.index}, {"name", s.name}, {"objectType", "7"}, {"dataType", s.data_type},
                  {"accessType", s.access}};
  // Attribute order is fixed: the five identity attributes, then defaultValue, PDOmapping and
  // objFlags.
  if (*s.default_value) a.emplace_back("defaultValue", s.default_value);
  a.emplace_back("PDOmapping", s.pdo);
  if (*s.flags) a.emplace_back("objFlags", s.flags);
  return El("SubObject", a);
}

// A variable object (objectType 7).
Element Variable(const char* index, const char* name, const char* data_type, const char* access,
                 const char* default_value, const char* pdo, const char* flags = "") {
  // Same attribute scheme as SubObject, with index in place of subIndex.
  Attributes a = {{"index", index}, {"name", name}, {"objectType", "7"}, {"dataType", data_type},
                  {"accessType", access}};
  if (*default_value) a.emplace_back("defaultValue", default_value);
  a.emplace_back("PDOmapping", pdo);
  if (*flags) a.emplace_back("objFlags", flags);
  return El("Object", a);
}

Element Record(const char* index, const char* name, const std::vector<Sub>& subs) {
  // subNumber counts every sub, including the 00 NumberOfEntries entry, e.g. ParamRecord gives 5.
  Element object = El("Object", {{"index", index}, {"name", name}, {"objectType", "9"},
                                 {"subNumber", std::to_string(subs.size())}});
  for (const Sub& s : subs) object.Add(SubObject(s));
  return object;
}

// A mapping array of 64 entries (objectType 8).
Element MappingArray(const char* index, const char* name, int optional_entries) {
  // subNumber 65 is the NumberOfEntries sub plus the 64 mapping entries written below.
  Element object = El("Object", {{"index", index}, {"name", name}, {"objectType", "8"}, {"subNumber", "65"},
                                 {"dataType", "001B"}});
  object.Add(SubObject({"00", "NumberOfEntries", "0005", "rw", "0x40"}));
  for (int i = 1; i <= 64; ++i) {
    // Sub-indices are two upper-case hex digits, running from 01 up to 40 for entry 64.
    const std::string sub = StrFormat("%02X", i);
    object.Add(El("SubObject", {{"subIndex", sub}, {"name", "ObjectMapping"}, {"objectType", "7"},
                                {"dataType", "001B"}, {"accessType", "rw"}, {"defaultValue", "0x0000000000000000"},
                                {"PDOmapping", i <= optional_entries ? "optional" : "no"}}));
  }
  return object;
}

// Shared by the store and restore records; each call returns a fresh vector.
std::vector<Sub> ParamRecord() {
  return {{"00", "NumberOfEntries", "0005", "const", "0x4"},
          {"01", "AllParam_U32", "0007", "rw"},
          {"02", "CommunicationParam_U32", "0007", "rw"},
          {"03", "ApplicationParam_U32", "0007", "rw"},
          {"04", "ManufacturerParam_04h_U32", "0007", "rw"}};
}

// The same three counters serve all four loss and CRC records.
std::vector<Sub> LossCounters() {
  return {{"00", "NumberOfEntries", "0005", "const", "0x3"},
          {"01", "CumulativeCnt_U32", "0007", "rw", "0x0"},
          {"02", "ThresholdCnt_U32", "0007", "ro", "0x0"},
          {"03", "Threshold_U32", "0007", "rw", "0xF"}};
}

std::vector<Sub> PdoCommParam() {
  return {{"00", "NumberOfEntries", "0005", "const", "0x02"},
          {"01", "NodeID_U8", "0005", "rw", "0x0"},
          {"02", "MappingVersion_U8", "0005", "rw", "0x0"}};
}

// Fixed objects in ascending index order; CommunicationProfile appends them after the module
// objects.
std::vector<Element> StandardObjects() {
  std::vector<Element> o;
  o.push_back(Variable("1000", "NMT_DeviceType_U32", "0007", "const", "0x000F0191", "no"));
  o.push_back(Variable("1001", "ERR_ErrorRegister_U8", "0005", "ro", "0x0", "optional"));
  o.push_back(Variable("1006", "NMT_CycleLen_U32", "0007", "rw", "0x3E8", "no", "0004"));
  o.push_back(Record("1010", "NMT_StoreParam_REC", ParamRecord()));
  o.push_back(Record("1011", "NMT_RestoreDefParam_REC", ParamRecord()));
  o.push_back(Record("1018", "NMT_IdentityObject_REC",
                     {{"00", "NumberOfEntries", "0005", "const", "0x4"},
                      {"01", "VendorId_U32", "0007", "const", kVendorId},
                      {"02", "ProductCode_U32", "0007", "const", "0x00003165"},
                      {"03", "RevisionNo_U32", "0007", "const", "0x00000100"},
                      {"04", "SerialNo_U32", "0007", "const", "0x38394130"}}));
  o.push_back(Record("1020", "CFM_VerifyConfiguration_REC",
                     {{"00", "NumberOfEntries", "0005", "const", "0x2"},
                      {"01", "ConfDate_U32", "0007", "rw", "0x0"},
                      {"02", "ConfTime_U32", "0007", "rw", "0x0"}}));
  o.push_back(Record("1030", "NMT_InterfaceGroup_0h_REC",
                     {{"00", "NumberOfEntries", "0005", "const", "0x9"},
                      {"01", "InterfaceIndex_U16", "0006", "ro"},
                      {"02", "InterfaceDescription_VSTR", "0009", "const"},
                      {"03", "InterfaceType_U8", "0005", "const", "0x6"},
                      {"04", "InterfaceMtu_U16", "0006", "const", "286"},
                      {"05", "InterfacePhysAddress_OSTR", "000A", "const"},
                      {"06", "InterfaceName_VSTR", "0009", "ro"},
                      {"07", "InterfaceOperStatus_U8", "0005", "ro"},
                      {"08", "InterfaceAdminState_U8", "0005", "rw", "0x1"},
                      {"09", "Valid_BOOL", "0001", "rw", "false"}}));
  o.push_back(Variable("1300", "SDO_SequLayerTimeout_U32", "0007", "rw", "0x3A98", "no", "0004"));
  o.push_back(Variable("1301", "SDO_CmdLayerTimeout_U32", "0007", "rw", "0x3E8", "no", "0004"));
  o.push_back(Record("1400", "PDO_RxCommParam_00h_REC", PdoCommParam()));
  // Receive mapping offers three optional entries, transmit mapping none.
  o.push_back(MappingArray("1600", "PDO_RxMappParam_00h_AU64", 3));
  o.push_back(Record("1800", "PDO_TxCommParam_00h_REC", PdoCommParam()));
  o.push_back(MappingArray("1A00", "PDO_TxMappParam_00h_AU64", 0));
  o.push_back(Record("1C0B", "DLL_CNLossSoC_REC", LossCounters()));
  o.push_back(Record("1C0C", "DLL_CNLossSoA_REC", LossCounters()));
  o.push_back(Record("1C0D", "DLL_CNLossPReq_REC", LossCounters()));
  o.push_back(Record("1C0F", "DLL_CNCRCError_REC", LossCounters()));
  o.push_back(Variable("1C14", "DLL_CNLossOfSocTolerance_U32", "0007", "rw", "0x5F5E100", "no"));
  o.push_back(Record("1E40", "NWL_IpAddrTable_0h_REC",
                     {{"00", "NumberOfEntries", "0005", "const", "0x5"},
                      {"01", "IfIndex_U16", "0006", "ro"},
                      {"02", "Addr_IPAD", "0402", "rw"},
                      {"03", "NetMask_IPAD", "0402", "rw"},
                      {"04", "ReasmMaxSize_U16", "0006", "ro"},
                      {"05", "DefaultGateway_IPAD", "0402", "rw"}}));
  o.push_back(Record("1E4A", "NWL_IpGroup_REC",
                     {{"00", "NumberOfEntries", "0005", "const", "0x3"},
                      {"01", "Forwarding_BOOL", "0001", "ro", "false"},
                      {"02", "DefaultTTL_U16", "0006", "rw", "0x40"},
                      {"03", "ForwardDatagrams_U32", "0007", "ro"}}));
  o.push_back(Variable("1F82", "NMT_FeatureFlags_U32", "0007", "const", "0x00000247", "no"));
  o.push_back(Variable("1F83", "NMT_EPLVersion_U8", "0005", "const", "0x20", "no"));
  // The empty default leaves the defaultValue attribute out.
  o.push_back(Variable("1F8C", "NMT_CurrNMTState_U8", "0005", "ro", "", "optional", "0007"));
  o.push_back(Record("1F93", "NMT_EPLNodeID_REC",
                     {{"00", "NumberOfEntries", "0005", "const", "0x2"},
                      {"01", "NodeID_U8", "0005", "ro", "0x0"},
                      {"02", "NodeIDByHW_BOOL", "0001", "ro", "true"}}));
  o.push_back(Record("1F98", "NMT_CycleTiming_REC",
                     {{"00", "NumberOfEntries", "0005", "const", "0x9"},
                      {"01", "IsochrTxMaxPayload_U16", "0006", "const", "1024"},
                      {"02", "IsochrRxMaxPayload_U16", "0006", "const", "1024"},
                      {"03", "PResMaxLatency_U32", "0007", "const", "0x0"},
                      {"04", "PReqActPayloadLimit_U16", "0006", "rw", "36"},
                      {"05", "PResActPayloadLimit_U16", "0006", "rw", "36"},
                      {"06", "ASndMaxLatency_U32", "0007", "const", "0x0"},
                      {"07", "MultiplCycleCnt_U8", "0005", "rw", "0x0"},
                      {"08", "AsyncMTU_U16", "0006", "rw", "300", "no", "0004"},
                      {"09", "Prescaler_U16", "0006", "rw", "0x2"}}));
  o.push_back(Variable("1F99", "NMT_CNBasicEthernetTimeout_U32", "0007", "rw", "0x4C4B40", "no", "0004"));
  o.push_back(Variable("1F9A", "NMT_HostName_VSTR", "0009", "rw", "0", "no"));
  o.push_back(Variable("1F9E", "NMT_ResetCmd_U8", "0005", "rw", "0xFF", "no"));
  return o;
}

// --- The module objects ---

// The one object template every module of the family carries: per row the
// subIndex, name, dataType, accessType and PDOmapping.
struct TemplateRow {
  const char* sub_index;
  const char* name;
  const char* data_type;
  const char* access;
  const char* pdo;
};
// The table has 25 rows, and its sub-indices skip some values, so a row's array position differs
// from its subIndex.
constexpr TemplateRow kModuleTemplate[] = {
    {"00", "NumberOfEntries", "0005", "const", "no"},
    {"01", "NodeID_Switch_Value_U16", "0006", "ro", "no"},
    {"02", "NumberOfModules_U16", "0006", "ro", "no"},
    {"03", "Run_Command_U16", "0006", "rw", "no"},
    {"04", "All_Module_ID", "0009", "ro", "no"},
    {"06", "IO_MappMethod_RxPdo_Out", "0006", "rw", "no"},
    {"07", "IO_MappMethod_RxPdo_In", "0006", "rw", "no"},
    {"08", "IO_Update_Time_U32", "0007", "rw", "no"},
    {"0C", "Error_Info_U32", "0007", "ro", "no"},
    {"0E", "All_SizeofOutputBit_U16", "0006", "ro", "no"},
    {"0F", "All_SizeofInputBit_U16", "0006", "ro", "no"},
    {"10", "All_SizeofOutputByte_U16", "0006", "ro", "no"},
    {"11", "All_SizeofInputByte_U16", "0006", "ro", "no"},
    {"12", "All_IO_Data_Out_U16", "0006", "rw", "no"},
    {"13", "All_IO_Data_In_U16", "0006", "ro", "no"},
    {"18", "Eth_Phy_Mac_Addr_U8", "0005", "ro", "no"},
    {"19", "Eth_IP_Addr_U8", "0005", "rw", "no"},
    {"1A", "Eth_Subnet_Addr_U8", "0005", "rw", "no"},
    {"1B", "Eth_GW_Addr_U8", "0005", "rw", "optional"},
    {"1D", "All_Max_Consum_Curr_U16", "0006", "ro", "optional"},
    {"20", "IO_Update_Time_U32", "0007", "ro", "optional"},
    {"21", "IO_Update_Count_U16", "0007", "ro", "optional"},
    {"22", "IO_Update_Count_NG_U16", "0007", "ro", "optional"},
    {"28", "MOD_Status_U16", "0006", "ro", "optional"},
    {"29", "IOS_Status_U16", "0006", "ro", "optional"},
};
// Module objects are indexed from this number plus the slot position, written in decimal: position
// 0 gives "2101".
constexpr int kModuleObjectBase = 2101;
constexpr const char* kHighestSubIndex = "41";   // 0x29 in decimal
// Both link rows are array positions in kModuleTemplate, not sub-indices. Adding or removing a row
// before them moves the link to another subIndex.
constexpr size_t kInputLinkRow = 14;             // subIndex 13: the inputs
constexpr size_t kOutputLinkRow = 13;            // subIndex 12: the outputs

enum class ModuleKind { Input, Output, Other };

// From the catalog ID: index 6 "3" input, "4" output; index 9 the size.
ModuleKind KindOf(const std::string& id) {
  // IDs shorter than seven characters cannot be classified and count as Other.
  if (id.size() < 7) return ModuleKind::Other;
  if (id[6] == '3') return ModuleKind::Input;
  if (id[6] == '4') return ModuleKind::Output;
  return ModuleKind::Other;
}
// Empty when the ID is shorter than ten characters, which gives an empty size attribute.
std::string SizeCharOf(const std::string& id) { return id.size() >= 10 ? id.substr(9, 1) : std::string(); }

// An ID becomes part of xsd:ID values, which must be XML names without a colon.
bool IsXmlIdName(const std::string& id) {
  // An empty ID fails, so a module without a definition stops generation.
  if (id.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(id[0]);
  // std::isalpha and std::isalnum follow the current C locale.
  if (!(std::isalpha(first) || first == '_')) return false;
  for (char c : id) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_' || c == '-' || c == '.')) return false;
  }
  return true;
}

Element ModuleObject(int position, const std::string& name, ModuleKind kind, const std::string& link) {
  Element object = El("Object", {{"index", std::to_string(kModuleObjectBase + position)}, {"name", name},
                                 {"objectType", "9"}});
  for (size_t r = 0; r < std::size(kModuleTemplate); ++r) {
    const TemplateRow& row = kModuleTemplate[r];
    Attributes a = {{"subIndex", row.sub_index}, {"name", row.name}, {"objectType", "7"}};
    // Only the row matching the module's kind links; Other modules never link and their link is
    // ignored.
    const bool linked = (kind == ModuleKind::Input && r == kInputLinkRow) ||
                        (kind == ModuleKind::Output && r == kOutputLinkRow);
    // A linked row refers to the module's parameter instead of carrying its own dataType and
    // accessType.
    if (linked) {
      a.emplace_back("uniqueIDRef", link);
    } else {
      a.emplace_back("dataType", row.data_type);
      a.emplace_back("accessType", row.access);
      // Row 0 carries the highest sub-index as its default value.
      if (r == 0) a.emplace_back("defaultValue", kHighestSubIndex);
    }
    // PDOmapping is written for every row, linked or not.
    a.emplace_back("PDOmapping", row.pdo);
    object.Add(El("SubObject", a));
  }
  return object;
}

struct ModuleParts {
  std::vector<Element> data_types, parameters, objects;
};

ModuleParts BuildModuleParts(const AdapterNode& adapter) {
  ModuleParts parts;
  // n counts only input and output modules and numbers their types and parameters; position counts
  // every module and numbers the objects.
  int n = 0;
  int position = 0;
  for (const auto& module : adapter.Modules()) {
    const std::string id = module->Def() ? module->Def()->id : std::string();
    const ModuleKind kind = KindOf(id);
    std::string link;
    if (kind != ModuleKind::Other) {
      const std::string size = SizeCharOf(id);
      // Example: modules input X, an Other, then output Y give X_0 at position 0 with index 2101,
      // then Mappable_Ex_Slot_1 at 2102, then parameter Y_1 with object name Y_2 at 2103.
      const std::string unique = StrFormat("%s_%d", id.c_str(), n);
      const std::string struct_id = StrFormat("%s_Struct%d", id.c_str(), n);
      // Each channel type is a struct with one UINT variable, whose size attribute is the size
      // character from the ID.
      Element data_type = El("struct", {{"name", unique}, {"uniqueID", struct_id}});
      data_type.Add(El("varDeclaration", {{"name", StrFormat("%sChannel%d", id.c_str(), n)},
                                          {"uniqueID", struct_id + ".Channel"}, {"size", size}}))
          .Add(El("UINT"));
      parts.data_types.push_back(std::move(data_type));
      Element parameter =
          El("parameter", {{"uniqueID", unique}, {"access", kind == ModuleKind::Input ? "read" : "write"}});
      parameter.Add(El("label", {{"lang", "en"}}, StrFormat("This is for %s channel", size.c_str())));
      parameter.Add(El("dataTypeIDRef", {{"uniqueIDRef", struct_id}}));
      parts.parameters.push_back(std::move(parameter));
      // The module object's link row refers to this parameter's uniqueID.
      link = unique;
      ++n;
    }
    const std::string name = kind == ModuleKind::Other ? StrFormat("Mappable_Ex_Slot_%d", position)
                                                       : StrFormat("%s_%d", id.c_str(), position);
    parts.objects.push_back(ModuleObject(position, name, kind, link));
    ++position;
  }
  return parts;
}

// Moves data_types and parameters out of parts, so it must run once per BuildModuleParts result.
Element DeviceProfile(ModuleParts& parts) {
  Element profile = El("ISO15745Profile");
  profile.Add(ProfileHeader("Powerlink_Device_Profile", "ZR3165 device profile", "Device"));
  Element& body = profile.Add(El("ProfileBody"));
  // These header attributes each get their own line in the output.
  body.header = {{"xsi:type", "ProfileBody_Device_Powerlink"}, {"fileName", kFileName}, {"fileCreator", kAuthor},
                 {"fileCreationDate", "2013-01-29"}, {"fileModificationDate", "2013-01-29"},
                 {"fileModifiedBy", kAuthor}, {"fileVersion", "1.0"}, {"supportedLanguages", "en"}};
  Element& identity = body.Add(El("DeviceIdentity"));
  identity.Add(El("vendorName", {}, "Ostrand"));
  identity.Add(El("vendorID", {}, kVendorId));
  identity.Add(El("productName", {}, "ZR3165"));
  // The chained Add returns capabilities, nested inside DeviceFunction.
  Element& capabilities = body.Add(El("DeviceFunction")).Add(El("capabilities"));
  capabilities.Add(Comment(" Characteristics of the device "));
  Element& characteristic = capabilities.Add(El("characteristicsList")).Add(El("characteristic"));
  // Name and content each hold an empty English label.
  characteristic.Add(El("characteristicName")).Add(El("label", {{"lang", "en"}}));
  characteristic.Add(El("characteristicContent")).Add(El("label", {{"lang", "en"}}));
  // Both lists are optional and may not be empty: without parameters the
  // application process is left out altogether.
  if (!parts.parameters.empty()) {
    Element& process = body.Add(El("ApplicationProcess"));
    // BuildModuleParts fills data types and parameters together, so here both are present or both
    // absent.
    if (!parts.data_types.empty()) process.Add(El("dataTypeList")).children = std::move(parts.data_types);
    process.Add(El("parameterList")).children = std::move(parts.parameters);
  }
  return profile;
}

// Moves objects out of parts; it is independent of DeviceProfile because each takes a different
// list.
Element CommunicationProfile(ModuleParts& parts) {
  Element profile = El("ISO15745Profile");
  profile.Add(ProfileHeader("Powerlink_Communication_Profile", "ZR3165 extended communication profile",
                            "CommunicationNetwork"));
  Element& body = profile.Add(El("ProfileBody"));
  body.header = {{"xsi:type", "ProfileBody_CommunicationNetwork_Powerlink"}, {"fileName", kFileName},
                 {"fileCreator", kAuthor}, {"fileCreationDate", "2013-01-22"}, {"fileModifiedBy", kAuthor},
                 {"fileModificationDate", "2013-01-22"}, {"fileVersion", "1.0"}};
  Element& layers = body.Add(El("ApplicationLayers"));
  layers.Add(El("identity")).Add(El("vendorID", {}, kVendorId));
  layers.Add(DataTypeList());
  Element& objects = layers.Add(El("ObjectList"));
  objects.children = std::move(parts.objects);
  // Module objects come first in ObjectList, followed by the standard objects.
  for (Element& standard : StandardObjects()) objects.children.push_back(std::move(standard));
  // TransportLayers is left empty.
  body.Add(El("TransportLayers"));
  body.Add(NetworkManagement());
  return profile;
}

}  // namespace

bool XddCommandEnabled(const Node* selection) {
  const auto* project = dynamic_cast<const ProjectNode*>(selection);
  // Enabled only for a selected project with exactly one adapter. That adapter must have a
  // definition, and both its name and its model must equal kPowerlinkAdapterModel.
  if (project == nullptr || project->Adapters().size() != 1) return false;
  const AdapterNode& adapter = *project->Adapters()[0];
  return adapter.GetName() == kPowerlinkAdapterModel && adapter.Def() != nullptr &&
         adapter.GetModelName() == kPowerlinkAdapterModel;
}

std::optional<std::string> GenerateXddText(const ProjectNode& project, Prompter& prompter) {
  // A project without adapters gives no text and no message; otherwise only the first adapter is
  // used.
  if (project.Adapters().empty()) return std::nullopt;
  const AdapterNode& adapter = *project.Adapters()[0];
  // Every module ID is checked before anything is built. The first one that is not a valid XML ID
  // name is logged and shown, and it stops generation.
  for (const auto& module : adapter.Modules()) {
    const std::string id = module->Def() ? module->Def()->id : std::string();
    if (IsXmlIdName(id)) continue;
    const std::string message =
        StrFormat(catmsg::kNotAllowedValue, catcode::kNotAllowedValue, id.c_str(), kIdLocation, kFunc);
    LogKestrion(LogCategory::Error, message);
    prompter.ShowMessage(message, PromptIcon::Error);
    return std::nullopt;
  }
  // parts is passed to both profiles, and each moves out its own lists.
  ModuleParts parts = BuildModuleParts(adapter);
  Element root = El("ISO15745ProfileContainer");
  root.header = {{"xmlns", kXddNamespace}, {"xmlns:xsi", kSchemaInstance},
                 {"xsi:schemaLocation", std::string(kXddNamespace) + " Powerlink_Main.xsd"}};
  root.Add(DeviceProfile(parts));
  root.Add(Comment(" Communication network profile "));
  root.Add(CommunicationProfile(parts));
  // The XML declaration comes before the root, which starts at depth 0.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  Serialise(root, 0, text);
  return text;
}

int WriteXddFile(const ProjectNode& project, const std::filesystem::path& file, Prompter& prompter) {
  const std::optional<std::string> text = GenerateXddText(project, prompter);
  // GenerateXddText has already reported any generation failure, so only 0 is returned here.
  if (!text) return 0;
  const FileWriteResult written = WriteFileAtomically(file, *text);
  if (!written.ok) {
    // Write failures are reported through ReportSaveFailure.
    ReportSaveFailure(file, written, prompter);
    return 0;
  }
  // Success is logged under the general category, with the written path.
  LogKestrion(LogCategory::General, StrFormat(kGenerated, file.string().c_str()));
  return 1;
}

int GenerateXddFile(const ProjectNode& project, Prompter& prompter, const std::filesystem::path& start_folder) {
  // The filter pairs the label with the xdd extension; a cancelled dialog returns 2 without
  // writing anything.
  const std::optional<std::string> chosen = prompter.ChooseSaveFile(start_folder.string(), {kFilterText, "xdd"});
  if (!chosen) return 2;
  return WriteXddFile(project, *chosen, prompter);
}

}  // namespace kestrion
