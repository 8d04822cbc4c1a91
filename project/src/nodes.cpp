/*
 * Maps communication type names to codes and back, and implements the project tree nodes: a base
 * Node, modules that sit in an adapter's slots, adapters that a project holds, and the project
 * itself. Adapters and modules read their catalog fields through a bound definition pointer, and
 * give empty text or zero while it is unset. Bind sizes the parameter, output and monitor-init
 * byte images from that definition and fills in defaults. A project owns its adapters and an
 * adapter owns its modules through unique_ptr; the append and insert methods set the child's back
 * pointer, and the take methods clear it when they hand ownership back.
 */
#include "project/nodes.h"

#include <algorithm>

#include "core/byte_order.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "project/messages.h"

namespace kestrion {
namespace {

void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }

// Gives empty text for a null definition, so unbound nodes still have a description.
std::string Desc(const DeviceDef* def) { return def ? def->name_desc : std::string(); }

// "%02d: " and the name part of a module or the base.
std::string NamePart(const Node& node, int view_mode) {
  // Any view mode other than the two product modes falls back to the user-given name.
  if (view_mode == kViewProduct) return node.GetModelName();
  if (view_mode == kViewProductDesc) return node.GetDescription();
  return node.GetName();
}

}  // namespace

// Trims the text and ignores case, so " tcp " gives kCommTcp; any other text gives kCommNone.
int CommTypeCode(std::string_view comm_type) {
  const std::string_view t = Trim(comm_type);
  if (EqualsNoCase(t, "TCP")) return kCommTcp;
  if (EqualsNoCase(t, "RS232C")) return kCommRs232;
  if (EqualsNoCase(t, "RS422")) return kCommRs422;
  if (EqualsNoCase(t, "RS485")) return kCommRs485;
  return kCommNone;
}

// Every code outside the four serial and TCP codes, kCommNone included, gives "NONE_DRIVER", which
// CommTypeCodeFor then turns into kCommNoDriver.
const char* CommTypeText(int code) {
  switch (code) {
    case kCommTcp: return "TCP";
    case kCommRs232: return "RS232C";
    case kCommRs422: return "RS422";
    case kCommRs485: return "RS485";
    default: return "NONE_DRIVER";
  }
}

// Gives kCommNoDriver when the text is NONE_DRIVER, when this adapter definition has no driver of
// that type, or when that driver's file name or file type is blank; only a usable driver yields
// the plain type code.
int CommTypeCodeFor(const NADef& def, std::string_view comm_type) {
  if (EqualsNoCase(comm_type, "NONE_DRIVER")) return kCommNoDriver;
  const CommDriverInfo* driver = def.CommDriverByType(comm_type);
  if (driver == nullptr || Trim(driver->file_name).empty() || Trim(driver->file_type).empty()) {
    return kCommNoDriver;
  }
  return CommTypeCode(comm_type);
}

// --- Node ---

bool Node::IsType(std::string_view tag) const { return EqualsNoCase(type_tag_, tag); }

// Every tag that is neither project nor folder counts as a device.
bool Node::IsDevice() const { return !IsType(kTagProject) && !IsType(kTagFolder); }

void Node::SetComment(std::string_view comment) { comment_ = std::string(Trim(comment)); }

// A position of zero or below is logged, but it is still returned unchanged.
int Node::CheckedPositionNumber() const {
  if (position_number_ <= 0) {
    LogError(StrFormat(prjmsg::kPosNoBelowZero, type_tag_.c_str(), GetName().c_str()));
  }
  return position_number_;
}

std::string Node::TreeLabel(int view_mode) const { return NamePart(*this, view_mode); }

// The index text must parse as an integer from 0 to size-1: with a three-entry list, "2" gives the
// third entry and "3" gives kListDataInvalid, as do a blank list name, a blank index or a missing
// definition.
std::string Node::StoredListValue(std::string_view list_name, std::string_view index) const {
  const DeviceDef* def = Definition();
  if (Trim(list_name).empty() || Trim(index).empty() || def == nullptr) return prjmsg::kListDataInvalid;
  const ValueList* list = def->FindValueList(Trim(list_name));
  const std::optional<int64_t> i = ParseInt(index);
  if (list == nullptr || !i || *i < 0 || *i >= static_cast<int64_t>(list->size())) {
    return prjmsg::kListDataInvalid;
  }
  return (*list)[static_cast<size_t>(*i)].content;
}

// --- ModuleNode ---

std::string ModuleNode::GetModelName() const { return def_ ? def_->name : std::string(); }
std::string ModuleNode::GetOrderNumber() const { return def_ ? def_->order_number : std::string(); }
std::string ModuleNode::GetInfoText() const { return def_ ? def_->info_text : std::string(); }
std::string ModuleNode::GetHelpLink() const { return def_ ? def_->help_link : std::string(); }
std::string ModuleNode::GetGraphicFile() const { return def_ ? def_->graphic_file : std::string(); }
int ModuleNode::GetInputLength() const { return def_ ? def_->input_length : 0; }
std::string ModuleNode::GetDescription() const { return Desc(def_); }

// The formatted position prefix comes first, and then the name part the view mode picks.
std::string ModuleNode::TreeLabel(int view_mode) const {
  return StrFormat(prjmsg::kModuleLabelPrefix, position_number_) + NamePart(*this, view_mode);
}

// The definition pointer is kept, so the definition must outlive the node. factory_para_ starts as
// zeros and takes the default bytes, reordered for memory_order, only when their count equals
// para_length; otherwise it stays zero and a log line is written. para_ starts as a copy of it.
// With para_length of zero or less, neither image is touched.
void ModuleNode::Bind(const IODef& def, int memory_order) {
  def_ = &def;
  memory_order_ = memory_order;
  const int length = def.para_length;
  if (length > 0) {
    factory_para_.assign(static_cast<size_t>(length), 0);
    const std::vector<uint8_t> scratch = def.DefaultParaBytes();
    if (static_cast<int>(scratch.size()) == length) {
      CopyWithMemoryOrder(scratch, factory_para_, memory_order);
    } else {
      LogError(StrFormat(prjmsg::kNoDefaultParaImage, def.id.c_str(), "CIOUsr::Bind"));
    }
    para_ = factory_para_;
  }
  if (def.output_length > 0) output_.assign(static_cast<size_t>(def.output_length), 0);
}

// --- AdapterNode ---

std::string AdapterNode::GetModelName() const { return def_ ? def_->name : std::string(); }
std::string AdapterNode::GetOrderNumber() const { return def_ ? def_->order_number : std::string(); }
std::string AdapterNode::GetInfoText() const { return def_ ? def_->info_text : std::string(); }
std::string AdapterNode::GetHelpLink() const { return def_ ? def_->help_link : std::string(); }
std::string AdapterNode::GetGraphicFile() const { return def_ ? def_->graphic_file : std::string(); }
std::string AdapterNode::GetDescription() const { return Desc(def_); }

std::string AdapterNode::TreeLabel(int view_mode) const {
  if (def_ == nullptr) {
    LogError(prjmsg::kNaDefNull);
    return prjmsg::kUnknownBug;
  }
  if (project_ == nullptr) {
    LogError(prjmsg::kInvalidNaProject);
    return {};
  }
  // The project's comm type goes back through this adapter's own drivers, so an adapter with no
  // usable driver for it gets kCommNoDriver and a position label.
  const int kind = CommTypeCodeFor(*def_, CommTypeText(project_->CommType()));
  std::string suffix;
  if (kind == kCommTcp || kind == 1) {
    suffix = StrFormat(prjmsg::kLabelIp, ip_address_.c_str());
  } else if (kind == kCommRs232 || kind == kCommRs422 || kind == kCommRs485) {
    suffix = StrFormat(prjmsg::kLabelSerial, com_port_.c_str(), node_address_.c_str());
  } else {
    suffix = StrFormat(prjmsg::kLabelPos, CheckedPositionNumber());
  }
  // Both product views show the model name; other modes show the user-given name.
  const std::string name = view_mode == kViewProduct || view_mode == kViewProductDesc ? GetModelName() : name_;
  return name + suffix;
}

// A default parameter image of the wrong length gives zeros and a log line. A monitor-init image
// of the wrong length gives zeros without a log line.
void AdapterNode::Bind(const NADef& def) {
  def_ = &def;
  if (def.para_length > 0) {
    const size_t length = static_cast<size_t>(def.para_length);
    if (def.default_para_image.size() == length) {
      para_ = def.default_para_image;
    } else {
      para_.assign(length, 0);
      LogError(StrFormat(prjmsg::kNoDefaultParaImage, def.id.c_str(), "CNAUsr::Bind"));
    }
  }
  if (def.output_length > 0) output_.assign(static_cast<size_t>(def.output_length), 0);
  const int init_length = def.CommInitLength();
  if (init_length > 0) {
    mon_init_.assign(static_cast<size_t>(init_length), 0);
    if (def.comm_init_image.size() == mon_init_.size()) mon_init_ = def.comm_init_image;
  }
}

// All four values are trimmed before they are stored.
void AdapterNode::SetCommunication(std::string_view ip, std::string_view com_port, std::string_view serial,
                                   std::string_view node_addr) {
  ip_address_ = std::string(Trim(ip));
  com_port_ = std::string(Trim(com_port));
  serial_parameters_ = std::string(Trim(serial));
  node_address_ = std::string(Trim(node_addr));
  // The online layer rebinds the driver when it sees the flag.
  comm_changed = 1;
}

// References are trimmed and appended in order; duplicates are kept.
void AdapterNode::AddDiagnosisReference(std::string_view ref) { diagnosis_history_.emplace_back(Trim(ref)); }

namespace {

// com_format receives the text built so far as its first argument, so the serial part wraps the IP
// part instead of being appended to it. The first two characters of the result are dropped, and
// text shorter than two characters gives an empty string.
std::string AddressText(const AdapterNode& na, const char* com_format, const char* node_prefix) {
  std::string text;
  if (!na.IpAddress().empty()) text += prjmsg::kAddrIp + na.IpAddress();
  if (!na.ComPort().empty()) {
    text = StrFormat(com_format, text.c_str(), na.ComPort().c_str(), na.SerialParameters().c_str());
  }
  if (!na.NodeAddress().empty()) text += node_prefix + na.NodeAddress();
  return text.size() >= 2 ? text.substr(2) : std::string();
}

}  // namespace

std::string AdapterNode::AddressTextLong() const {
  return AddressText(*this, prjmsg::kAddrComLong, prjmsg::kAddrNodeLong);
}

std::string AdapterNode::AddressTextShort() const {
  return AddressText(*this, prjmsg::kAddrComShort, prjmsg::kAddrNodeShort);
}

// Only the items of the definition's first block are searched, matching text_id without case. A
// null definition or a missing item gives the fallback. A failed read of the monitor-init memory
// uses the item's default_value, and the leading integer of the text is then cast to int16_t.
int16_t AdapterNode::ImageModeItem(const char* id, int16_t fallback, const char* func) const {
  if (def_ == nullptr) return fallback;
  const ParaDef* item = nullptr;
  for (const ParaDef& p : def_->blocks[0].items) {
    if (EqualsNoCase(p.text_id, id)) {
      item = &p;
      break;
    }
  }
  if (item == nullptr) return fallback;
  std::string text;
  const std::string caller = StrFormat("%s:%s", GetModelName().c_str(), id);
  if (ReadValue(text, kMemoryMonInit, caller, ValueForm::Normal, AddressOf(*item)) != ValueResult::Done) {
    LogError(StrFormat(prjmsg::kCannotGetSetting, prjcode::kCannotGetSetting, func));
    text = item->default_value;
  }
  return static_cast<int16_t>(LeadingInt(text));
}

int16_t AdapterNode::InputImageMode() const { return ImageModeItem("InputMode", 2, "GetInputImgMode"); }
int16_t AdapterNode::OutputImageMode() const { return ImageModeItem("OutputMode", 1, "GetOutputImgMode"); }

// Inserting at the current size places the module last.
ModuleNode* AdapterNode::AppendModule(std::unique_ptr<ModuleNode> module) {
  return InsertModule(modules_.size(), std::move(module));
}

// The index is clamped: with three modules, index 10 inserts at 3, which appends.
ModuleNode* AdapterNode::InsertModule(size_t index, std::unique_ptr<ModuleNode> module) {
  module->adapter_ = this;
  index = std::min(index, modules_.size());
  return modules_.insert(modules_.begin() + static_cast<std::ptrdiff_t>(index), std::move(module))->get();
}

// Gives ownership back with the back pointer cleared, or null when the module is not in this
// adapter; the other modules keep their order.
std::unique_ptr<ModuleNode> AdapterNode::TakeModule(const ModuleNode* module) {
  auto it = std::find_if(modules_.begin(), modules_.end(), [&](const auto& m) { return m.get() == module; });
  if (it == modules_.end()) return nullptr;
  std::unique_ptr<ModuleNode> taken = std::move(*it);
  modules_.erase(it);
  taken->adapter_ = nullptr;
  return taken;
}

// Slots are 1-based: slot 1 is modules_[0], while 0 or a number above the count gives null.
ModuleNode* AdapterNode::ModuleAtSlot(int slot_no) const {
  if (slot_no < 1 || slot_no > static_cast<int>(modules_.size())) return nullptr;
  return modules_[static_cast<size_t>(slot_no - 1)].get();
}

// --- ProjectNode ---

ProjectNode::ProjectNode(std::string name, std::filesystem::path file_path, int number)
    : Node(kTagProject), project_name_(std::move(name)), file_path_(std::move(file_path)), number_(number) {}

std::string ProjectNode::GetInfoText() const { return prjmsg::kProjectInfoText; }

// The bus type is stored as given, and the comm type comes from the driver ProjectCommDriver
// finds, or kCommNone when it finds none.
void ProjectNode::SetBusType(std::string_view bus_type, const std::vector<std::unique_ptr<NADef>>& adapters) {
  bus_type_ = std::string(bus_type);
  const CommDriverInfo* driver = ProjectCommDriver(bus_type_, adapters);
  comm_type_ = driver ? CommTypeCode(driver->comm_type) : kCommNone;
}

// Definitions are scanned in catalog order, and the first one that passes every check wins:
// bus_num must be 1, driver 1 must exist, the bus type must match without case, and the driver
// needs both a file name and a file type.
const CommDriverInfo* ProjectCommDriver(std::string_view bus_type,
                                        const std::vector<std::unique_ptr<NADef>>& adapters) {
  for (const auto& def : adapters) {
    if (def->bus_num != 1) continue;
    const CommDriverInfo* driver = def->CommDriver(1);
    if (driver == nullptr || !EqualsNoCase(bus_type, def->bus_type)) continue;
    if (Trim(driver->file_name).empty() || Trim(driver->file_type).empty()) continue;
    return driver;
  }
  return nullptr;
}

// Sets the back pointer and always appends at the end.
AdapterNode* ProjectNode::AppendAdapter(std::unique_ptr<AdapterNode> adapter) {
  adapter->project_ = this;
  adapters_.push_back(std::move(adapter));
  return adapters_.back().get();
}

// Null when the adapter is not in this project; otherwise ownership returns with the back pointer
// cleared.
std::unique_ptr<AdapterNode> ProjectNode::TakeAdapter(const AdapterNode* adapter) {
  auto it = std::find_if(adapters_.begin(), adapters_.end(), [&](const auto& a) { return a.get() == adapter; });
  if (it == adapters_.end()) return nullptr;
  std::unique_ptr<AdapterNode> taken = std::move(*it);
  adapters_.erase(it);
  taken->project_ = nullptr;
  return taken;
}

}  // namespace kestrion
