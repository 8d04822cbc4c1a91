// The nodes of a project tree: the project, its network adapters and their
// I/O modules. Adapter and module nodes are bound once to their catalog
// definition (never owned) and own their value memories: the byte images of
// parameters ("PARA"), outputs ("OUTPUT") and, for adapters, the
// monitoring-initial values ("MON_INIT").
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/definitions.h"
#include "catalog/value_codec.h"

namespace kestrion {

inline constexpr const char* kTagProject = "PROJECT";
inline constexpr const char* kTagFolder = "FOLDER";
inline constexpr const char* kTagNA = "NA";
inline constexpr const char* kTagIO = "IO";

// Tree view modes of the main window.
inline constexpr int kViewUser = 0;
inline constexpr int kViewProduct = 1;
inline constexpr int kViewProductDesc = 2;

// Communication types of a project (the online channel it uses).
inline constexpr int kCommTcp = 0;
inline constexpr int kCommRs232 = 2;
inline constexpr int kCommRs422 = 3;
inline constexpr int kCommRs485 = 4;
inline constexpr int kCommNone = 5;
inline constexpr int kCommNoDriver = 6;

// "TCP" 0, "RS232C" 2, "RS422" 3, "RS485" 4, anything else 5 (any case).
int CommTypeCode(std::string_view comm_type);
// 0 "TCP", 2 "RS232C", 3 "RS422", 4 "RS485", any other "NONE_DRIVER".
const char* CommTypeText(int code);
// The code of a communication type for one adapter: 6 when the adapter
// definition gives no driver file for it (or the text is "NONE_DRIVER").
int CommTypeCodeFor(const NADef& def, std::string_view comm_type);

// The driver of a project's bus type: the first CommDriver entry of the first
// single-bus adapter definition of that bus type that names a driver file, or
// null.
const CommDriverInfo* ProjectCommDriver(std::string_view bus_type,
                                        const std::vector<std::unique_ptr<NADef>>& adapters);

class ProjectNode;
class AdapterNode;

// What loading a value memory from its project-file text did.
enum class MemoryLoad {
  Loaded,
  Defaulted,        // empty text: the memory holds its defaults
  NotDevice,        // project and folder nodes have no memories; nothing done
  UnknownTag,       // logged; nothing done
  LengthMismatch,   // logged; the memory is unchanged
};
class ModuleNode;

// What the online layer keeps with a node: its driver binding, whether it
// monitors, where the node's bytes lie in its station's data. It goes with the
// node, so a removed adapter leaves the driver too. The project model only
// asks it whether the node monitors and tells it when an edit changed an
// adapter's module list.
struct OnlineAttachment {
  virtual ~OnlineAttachment() = default;
  virtual bool Monitoring() const { return false; }
  virtual void ModuleListEdited() {}
};

class Node {
 public:
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& TypeTag() const { return type_tag_; }
  bool IsType(std::string_view tag) const;

  virtual std::string GetModelName() const { return {}; }
  virtual std::string GetOrderNumber() const { return {}; }
  virtual std::string GetInfoText() const { return {}; }
  virtual std::string GetHelpLink() const { return {}; }
  virtual std::string GetGraphicFile() const { return {}; }
  virtual void SetName(std::string_view name) { name_ = name; }
  virtual std::string GetName() const { return name_; }
  // True unless the node is a project or a folder.
  bool IsDevice() const;
  void SetComment(std::string_view comment);   // stored trimmed
  const std::string& Comment() const { return comment_; }
  // The position number; logs a "[Bug]" line when it is 0 or less.
  int CheckedPositionNumber() const;
  int PositionNumber() const { return position_number_; }
  void SetPositionNumber(int pos) { position_number_ = pos; }
  // The label in the project window for a tree view mode.
  virtual std::string TreeLabel(int view_mode) const;
  // The stored value of item index (decimal text, 0-based) of the definition's
  // value list; "INVALID" on any failure.
  virtual std::string StoredListValue(std::string_view list_name, std::string_view index) const;
  virtual int GetMemoryOrder() const { return 0; }
  virtual int GetInputLength() const { return 0; }
  virtual std::string GetDescription() const = 0;
  virtual const DeviceDef* Definition() const { return nullptr; }

  // --- Value memories ---
  // The memory of a tag ("PARA", "OUTPUT", "MON_INIT"), or null when the tag
  // is unknown, the node has no such memory, or its length is 0.
  std::vector<uint8_t>* Memory(std::string_view tag);
  const std::vector<uint8_t>* Memory(std::string_view tag) const;
  int ParameterSize() const { return static_cast<int>(para_.size()); }
  int OutputSize() const { return static_cast<int>(output_.size()); }
  int MonInitSize() const { return static_cast<int>(mon_init_.size()); }

  // Writes one typed value (OutsideMemory also when the node has no such
  // memory). form matters only for Float16 in the output memory; conversion
  // is the channel's map for Float16 (null: 12.4).
  ValueResult WriteValue(std::string_view value, std::string_view tag, const ValueAddress& address,
                         ValueForm form = ValueForm::Normal, const LinearMap* conversion = nullptr);
  // Reads one typed value as text (out emptied first).
  ValueResult ReadValue(std::string& out, std::string_view tag, std::string_view caller, ValueForm form,
                        const ValueAddress& address, const LinearMap* conversion = nullptr) const;
  // Loads a whole memory from its project-file text. Empty text loads the
  // defaults (parameters from default_image, outputs zeroed).
  MemoryLoad LoadMemoryFromHex(std::string_view tag, std::string_view hex_text, int catalog_length,
                               std::span<const uint8_t> default_image);
  // The whole memory as text: last byte first, two upper-case digits each;
  // empty for a missing memory.
  std::string HexImageText(std::string_view tag) const;

  // True while the online layer monitors the node (its project or adapter).
  bool Monitoring() const { return online != nullptr && online->Monitoring(); }

  std::unique_ptr<OnlineAttachment> online;

 protected:
  explicit Node(std::string type_tag) : type_tag_(std::move(type_tag)) {}

  std::string type_tag_;
  std::string name_;
  std::string comment_;
  int position_number_ = -1;
  std::vector<uint8_t> para_;
  std::vector<uint8_t> output_;
  std::vector<uint8_t> mon_init_;
};

// Reads a typed value out of bytes the caller holds (the station's values).
ValueResult ReadValueFromBytes(std::string& out, std::span<const uint8_t> source, std::string_view caller,
                               ValueForm form, const ValueAddress& address, int memory_order,
                               const LinearMap* conversion, std::string_view item_key);

class ModuleNode : public Node {
 public:
  ModuleNode() : Node(kTagIO) {}

  std::string GetModelName() const override;
  std::string GetOrderNumber() const override;
  std::string GetInfoText() const override;
  std::string GetHelpLink() const override;
  std::string GetGraphicFile() const override;
  std::string TreeLabel(int view_mode) const override;
  int GetMemoryOrder() const override { return memory_order_; }
  int GetInputLength() const override;
  std::string GetDescription() const override;
  const DeviceDef* Definition() const override { return def_; }
  const IODef* Def() const { return def_; }

  // Binds the module to its definition: the factory parameters from the
  // definition's default text under the memory order, the parameter memory as
  // a copy of them, the output memory zeroed.
  void Bind(const IODef& def, int memory_order);
  const std::vector<uint8_t>& FactoryParameters() const { return factory_para_; }
  // The module's category (its "type" in documents).
  std::string Category() const { return def_ ? def_->category : std::string(); }

  AdapterNode* Adapter() const { return adapter_; }

 private:
  friend class AdapterNode;
  const IODef* def_ = nullptr;
  int memory_order_ = 0;
  std::vector<uint8_t> factory_para_;
  AdapterNode* adapter_ = nullptr;
};

class AdapterNode : public Node {
 public:
  AdapterNode() : Node(kTagNA) {}

  std::string GetModelName() const override;
  std::string GetOrderNumber() const override;
  std::string GetInfoText() const override;
  std::string GetHelpLink() const override;
  std::string GetGraphicFile() const override;
  std::string TreeLabel(int view_mode) const override;
  int GetMemoryOrder() const override { return def_ ? def_->memory_order : 0; }
  int GetInputLength() const override { return def_ ? def_->input_length : 0; }
  std::string GetDescription() const override;
  const DeviceDef* Definition() const override { return def_; }
  const NADef* Def() const { return def_; }

  // Binds the adapter: parameters from the default image (zero-filled with a
  // log line when the definition has none), outputs zeroed, MON_INIT from the
  // definition's initial image.
  void Bind(const NADef& def);

  // Communication settings (all trimmed).
  void SetCommunication(std::string_view ip, std::string_view com_port, std::string_view serial,
                        std::string_view node_addr);
  const std::string& IpAddress() const { return ip_address_; }
  const std::string& ComPort() const { return com_port_; }
  const std::string& SerialParameters() const { return serial_parameters_; }
  const std::string& NodeAddress() const { return node_address_; }
  void AddDiagnosisReference(std::string_view ref);
  const std::vector<std::string>& DiagnosisHistory() const { return diagnosis_history_; }

  // "IP Address: ..., COM Port: ... . Node Address: ..." and the short form.
  std::string AddressTextLong() const;
  std::string AddressTextShort() const;

  // Process image modes from the MON_INIT item "InputMode"/"OutputMode";
  // without the item 2 (input) and 1 (output).
  int16_t InputImageMode() const;
  int16_t OutputImageMode() const;

  // --- Modules, in slot order ---
  const std::vector<std::unique_ptr<ModuleNode>>& Modules() const { return modules_; }
  ModuleNode* AppendModule(std::unique_ptr<ModuleNode> module);
  ModuleNode* InsertModule(size_t index, std::unique_ptr<ModuleNode> module);
  std::unique_ptr<ModuleNode> TakeModule(const ModuleNode* module);
  // The module at a 1-based slot number, or null.
  ModuleNode* ModuleAtSlot(int slot_no) const;

  ProjectNode* Project() const { return project_; }

  uint16_t comm_interval = 500;
  int comm_changed = 0;
  int node_address_changed = 0;

 private:
  friend class ProjectNode;
  int16_t ImageModeItem(const char* id, int16_t fallback, const char* func) const;

  const NADef* def_ = nullptr;
  std::string ip_address_, com_port_, serial_parameters_, node_address_;
  std::vector<std::string> diagnosis_history_;
  std::vector<std::unique_ptr<ModuleNode>> modules_;
  ProjectNode* project_ = nullptr;
};

class ProjectNode : public Node {
 public:
  ProjectNode(std::string name, std::filesystem::path file_path, int number);

  std::string GetModelName() const override { return project_name_; }
  std::string GetInfoText() const override;
  void SetName(std::string_view name) override { project_name_ = name; }
  std::string GetName() const override { return project_name_; }
  std::string GetDescription() const override { return project_name_; }

  const std::filesystem::path& FilePath() const { return file_path_; }
  void SetFilePath(std::filesystem::path path) { file_path_ = std::move(path); }
  bool Modified() const { return modified_ != 0; }
  void SetModified(bool modified) { modified_ = modified ? 1 : 0; }
  const std::string& BusType() const { return bus_type_; }
  // Stores the bus type and derives the communication type from the first
  // single-bus adapter definition of that bus type with a driver file.
  void SetBusType(std::string_view bus_type, const std::vector<std::unique_ptr<NADef>>& adapters);
  int CommType() const { return comm_type_; }
  void SetCommType(int code) { comm_type_ = code; }
  int Number() const { return number_; }

  // --- Adapters, in tree order ---
  const std::vector<std::unique_ptr<AdapterNode>>& Adapters() const { return adapters_; }
  AdapterNode* AppendAdapter(std::unique_ptr<AdapterNode> adapter);
  // Takes the adapter out of the list; the caller keeps or drops it.
  std::unique_ptr<AdapterNode> TakeAdapter(const AdapterNode* adapter);
  void DeleteAllNodes() { adapters_.clear(); }

  int mon_update_time = 500;
  uint16_t comm_interval = 500;
  std::string scan_serial_parameters = "9600, 8, NOPARITY, 1";
  std::string com_port_range = "1,1";
  std::string node_addr_range = "1,32";
  int scan_modbus_port = 502;  // Modbus TCP port of the stations a network scan finds

 private:
  std::string project_name_;
  std::filesystem::path file_path_;
  int modified_ = 0;
  std::string bus_type_;
  int number_ = 0;
  int comm_type_ = kCommNone;
  std::vector<std::unique_ptr<AdapterNode>> adapters_;
};

}  // namespace kestrion
