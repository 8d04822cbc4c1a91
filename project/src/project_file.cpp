/*
 * Saves a project tree as EUC-KR XML text and loads it back into a workspace. Writer appends
 * CRLF-terminated lines: first the project's bus, monitoring, scan and comment settings, then each
 * adapter's Node with its communication settings, hex memory images, diagnosis history and
 * comment, with its modules nested inside it. WriteProjectFile converts that text and writes it
 * atomically, and it reports failures through the prompter. OpenProject refuses projects that are
 * already open and unsupported versions, creates the project, reads its settings, and then lets
 * Reader walk the Node elements recursively: Reader creates adapters and modules through the
 * workspace, dissolves folders and collects what it cannot place. At the end the project is
 * renumbered and flagged as modified if anything was left out, and the workspace is told that it
 * is open.
 */
#include "project/project_file.h"

#include <optional>

#include "core/atomic_file.h"
#include "core/euckr.h"
#include "core/file_reports.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/prompter.h"
#include "core/text.h"
#include "core/xml_reader.h"
#include "core/xml_writer.h"
#include "project/messages.h"
#include "project/properties.h"
#include "project/nodes.h"
#include "project/workspace.h"
#include "core/version_info.h"

namespace kestrion {
namespace {

// These function names appear in log lines; kEol ends every written line with CR LF.
constexpr const char* kOpenFunc = "OpenProject";
constexpr const char* kNodeFunc = "OpenRecursiveNodeInfo";
constexpr const char* kEol = "\r\n";

void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }

// Every attribute and text value written goes through this escaping; the hex images do not.
std::string E(std::string_view value) { return XmlEscape(value); }

// Holds a reference to the caller's string, which must outlive the writer.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void Line(const std::string& text) {
    out_ += text;
    out_ += kEol;
  }

  // Child order is Communication, MonInit, Parameter, OutputSet, DiagHistory, Comment, and then
  // the module Nodes. Modules are nested directly inside the adapter's Node, which is the only
  // place Reader accepts them.
  void Adapter(const AdapterNode& na) {
    const NADef* def = na.Def();
    const std::string category = def ? def->category : std::string();
    const std::string id = def ? def->id : std::string();
    Line(StrFormat("<Node Category=\"%s\" ID=\"%s\" UserName=\"%s\">", E(category).c_str(), E(id).c_str(),
                   E(na.GetName()).c_str()));
    Line(StrFormat("<Communication IpAddress=\"%s\" ComPort=\"%s\" SerialCommSet=\"%s\" NodeAddr=\"%s\"></Communication>",
                   E(na.IpAddress()).c_str(), E(na.ComPort()).c_str(), E(na.SerialParameters()).c_str(),
                   E(na.NodeAddress()).c_str()));
    Line(StrFormat("<MonInit>%s</MonInit>", na.HexImageText(kMemoryMonInit).c_str()));
    Line(StrFormat("<Parameter>%s</Parameter>", na.HexImageText(kMemoryPara).c_str()));
    Line(StrFormat("<OutputSet>%s</OutputSet>", na.HexImageText(kMemoryOutput).c_str()));
    Line("<DiagHistory>");
    for (const std::string& ref : na.DiagnosisHistory()) Line(StrFormat("<Ref>%s</Ref>", E(ref).c_str()));
    Line("</DiagHistory>");
    Line(StrFormat("<Comment>%s</Comment>", E(na.Comment()).c_str()));
    for (const auto& module : na.Modules()) Module(*module);
    Line("</Node>");
  }

  // A module writes no Communication, MonInit or DiagHistory, because Reader refuses those for a
  // module owner.
  void Module(const ModuleNode& io) {
    const IODef* def = io.Def();
    const std::string category = def ? def->category : std::string();
    const std::string id = def ? def->id : std::string();
    Line(StrFormat("<Node Category=\"%s\" ID=\"%s\" UserName=\"%s\">", E(category).c_str(), E(id).c_str(),
                   E(io.GetName()).c_str()));
    Line(StrFormat("<Parameter>%s</Parameter>", io.HexImageText(kMemoryPara).c_str()));
    Line(StrFormat("<OutputSet>%s</OutputSet>", io.HexImageText(kMemoryOutput).c_str()));
    Line(StrFormat("<Comment>%s</Comment>", E(io.Comment()).c_str()));
    Line("</Node>");
  }

 private:
  std::string& out_;
};

}  // namespace

std::string ProjectAppVersion() {
  const VersionInfo v = VersionInfo::FromBuild();
  if (!v.file_version.empty()) return v.file_version;
  if (!v.product_version.empty()) return v.product_version;
  return "1.0.0.0";
}

// The whole file is built in memory; the reserve is only a size estimate of 4096 bytes plus 2048
// per adapter.
std::string ProjectFileText(const ProjectNode& project, std::string_view app_version) {
  std::string out;
  out.reserve(4096 + project.Adapters().size() * 2048);
  // The declaration names EUC-KR to match the conversion done in WriteProjectFile.
  out.append(Trim(kXmlDeclarationEucKr));
  out += kEol;
  Writer w(out);
  w.Line(StrFormat("<ProjectDef AppVersion=\"%s\">", E(app_version).c_str()));
  w.Line(StrFormat("<Project BusType=\"%s\">", E(project.BusType()).c_str()));
  w.Line(StrFormat("<Monitoring CommInterval=\"%d\" MonUpdateTime=\"%d\" />", static_cast<int>(project.comm_interval),
                   project.mon_update_time));
  // The scan's Modbus port is written only when it is not the stations' 502,
  // so that other projects keep their line as it was.
  const std::string modbus_port =
      project.scan_modbus_port == 502 ? std::string() : StrFormat(" ModbusPort=\"%d\"", project.scan_modbus_port);
  w.Line(StrFormat("<ScanInfo ComPortRange=\"%s\" NodeAddrRange=\"%s\" SerialCommSet=\"%s\"%s />",
                   E(project.com_port_range).c_str(), E(project.node_addr_range).c_str(),
                   E(project.scan_serial_parameters).c_str(), modbus_port.c_str()));
  // The comment is written between tab-indented lines; on reading, the text passes through
  // SetComment, which trims it.
  w.Line("\t<Comment>");
  w.Line(E(project.Comment()));
  w.Line("\t</Comment>");
  for (const auto& adapter : project.Adapters()) w.Adapter(*adapter);
  w.Line("</Project>");
  w.Line("</ProjectDef>");
  return out;
}

bool WriteProjectFile(const ProjectNode& project, const std::filesystem::path& path, std::string_view app_version,
                      Prompter& prompter) {
  // If the conversion fails, nothing is written and the encoding cause is reported instead; a
  // failed write and a failed conversion both end in ReportSaveFailure and false.
  const std::optional<std::string> bytes = Utf8ToEucKr(ProjectFileText(project, app_version));
  FileWriteResult result;
  if (bytes) {
    // Writes atomically, so a failed save is not meant to leave a half-written project file.
    result = WriteFileAtomically(path, *bytes);
    if (result.ok) return true;
  } else {
    result.error_text = prjmsg::kSaveEncodingCause;
  }
  ReportSaveFailure(path, result, prompter);
  return false;
}

// --- Reading ---

namespace {

// The NA tag matches, and so does the category of any adapter definition in the catalog.
bool IsAdapterCategory(const Catalog& catalog, std::string_view category) {
  if (EqualsNoCase(category, kTagNA)) return true;
  for (const auto& def : catalog.Adapters()) {
    if (EqualsNoCase(def->category, category)) return true;
  }
  return false;
}

// Either a module group's text id or any module definition's category matches.
bool IsModuleCategory(const Catalog& catalog, std::string_view category) {
  for (const IOCategory& group : catalog.Categories()) {
    if (EqualsNoCase(group.text_id, category)) return true;
  }
  for (const auto& [id, def] : catalog.ModulesById()) {
    if (EqualsNoCase(def->category, category)) return true;
  }
  return false;
}

// Builds nodes from Node elements and records each element it leaves out, for the open report.
class Reader {
 public:
  Reader(ProjectWorkspace& workspace, ProjectNode& project) : ws_(workspace), project_(project) {}

  // skipped_nodes counts only Node elements dropped together with their subtree, while not_read
  // also holds content elements and monitoring times that were refused.
  int skipped_nodes = 0;
  std::vector<SkippedPart> not_read;

  // One level of elements. adapter is the adapter that encloses them in the
  // file (also through folders), owner the node their content belongs to.
  void Read(const std::vector<XmlNodePtr>& elements, AdapterNode* adapter, Node* owner, const std::string& loc,
            bool in_folder) {
    // Each location extends the parent's, for example "/ProjectDef/Project/Node/Parameter".
    for (XmlNodePtr element : elements) {
      const std::string name = ElementName(element);
      const std::string here = loc + "/" + name;
      if (EqualsNoCase(name, "Node")) {
        ReadNode(element, adapter, owner, here);
      } else if (in_folder && EqualsNoCase(name, "Comment")) {
        // A folder's own comment has nowhere to go once the folder is dissolved.
        continue;
      } else {
        ReadContent(element, name, owner, here);
      }
    }
  }

 private:
  void NotRead(int code, const std::string& loc, std::string text) {
    not_read.push_back({code, loc, std::move(text)});
  }
  // A Node element left out with its subtree; its log line is written already.
  void SkipNode(int code, const std::string& loc, std::string text) {
    ++skipped_nodes;
    NotRead(code, loc, std::move(text));
  }
  // Writes the log line and then records the skipped node with its user name and category.
  void SkipNotAllowed(const char* why, const std::string& user, const std::string& category, const std::string& loc) {
    LogError(StrFormat(prjmsg::kNotAllowedValue, prjcode::kNotAllowedValue, category.c_str(), loc.c_str(), kNodeFunc));
    SkipNode(prjcode::kNotAllowedValue, loc, StrFormat(why, user.c_str(), category.c_str()));
  }

  // Only the category is trimmed; the ID and user name are used as they stand.
  void ReadNode(XmlNodePtr element, AdapterNode* adapter, Node* owner, const std::string& loc) {
    const std::string category = std::string(Trim(Attribute(element, "Category").value_or("")));
    const std::string id = Attribute(element, "ID").value_or("");
    const std::string user = Attribute(element, "UserName").value_or("");
    const Catalog& catalog = ws_.GetCatalog();
    const std::vector<XmlNodePtr> children = ElementChildren(element);

    // Folders are checked before the catalog lookups.
    if (EqualsNoCase(category, "Folder")) {
      // Dissolved: its content belongs to the adapter around it in the file.
      Read(children, adapter, owner, loc, true);
      return;
    }
    // The adapter test comes first, so a category that both lists contain is read as an adapter.
    if (IsAdapterCategory(catalog, category)) {
      if (adapter != nullptr) {   // adapters live directly in the project
        SkipNotAllowed(prjmsg::kNotReadPlace, user, category, loc);
        return;
      }
      // A null result is recorded under the no-definition code, and the whole subtree, its modules
      // included, is skipped.
      AdapterNode* na = ws_.CreateAdapter(project_, id, user, nullptr);
      if (na == nullptr) {
        SkipNode(prjcode::kNoNaDef, loc, StrFormat(prjmsg::kNotReadAdapter, user.c_str(), id.c_str()));
        return;
      }
      Read(children, na, na, loc, false);
      return;
    }
    if (IsModuleCategory(catalog, category)) {
      // Inside a folder that sits in an adapter the owner is still that adapter, so such modules
      // are accepted; a Node nested in a module has a module owner and is refused.
      if (adapter == nullptr || owner != adapter) {   // modules live directly in an adapter
        SkipNotAllowed(prjmsg::kNotReadPlace, user, category, loc);
        return;
      }
      // The children are read with the module as owner but the same adapter, so a Parameter or
      // OutputSet lands in the module.
      ModuleNode* io = ws_.CreateModule(adapter, user, id);
      if (io == nullptr) {
        SkipNode(prjcode::kNoIoDef, loc, StrFormat(prjmsg::kNotReadModule, user.c_str(), id.c_str()));
        return;
      }
      Read(children, adapter, io, loc, false);
      return;
    }
    SkipNotAllowed(prjmsg::kNotReadCategory, user, category, loc);
  }

  // Which content elements are accepted depends on the owner's dynamic type: adapter, module, or
  // neither.
  void ReadContent(XmlNodePtr element, const std::string& name, Node* owner, const std::string& loc) {
    // An element the reader cannot place: logged and left out.
    const auto refuse = [&](int code, const char* text) {
      LogError(StrFormat(text, code, loc.c_str(), kNodeFunc));
      NotRead(code, loc, StrFormat(prjmsg::kNotReadElement, name.c_str()));
    };
    // A null owner arises only for content in a folder directly under the project, since the
    // top-level call passes Node elements only.
    if (owner == nullptr) return refuse(prjcode::kNoOwner, prjmsg::kNoOwner);
    auto* na = dynamic_cast<AdapterNode*>(owner);
    auto* io = dynamic_cast<ModuleNode*>(owner);
    const DeviceDef* def = owner->Definition();
    // A value image of the wrong length keeps the defaults (logged by the load).
    const auto load = [&](const char* tag, int length, std::span<const uint8_t> defaults) {
      // Only a length mismatch or an unknown tag is recorded as not read; other load results pass
      // silently.
      const MemoryLoad loaded = owner->LoadMemoryFromHex(tag, TextContent(element), length, defaults);
      if (loaded == MemoryLoad::LengthMismatch || loaded == MemoryLoad::UnknownTag) {
        NotRead(prjcode::kNotAllowedValue, loc, StrFormat(prjmsg::kNotReadMemory, tag, owner->GetName().c_str()));
      }
    };
    if (EqualsNoCase(name, "Communication")) {
      if (!na) return refuse(prjcode::kOwnerNotNa, prjmsg::kOwnerNotNa);
      na->SetCommunication(Attribute(element, "IpAddress").value_or(""), Attribute(element, "ComPort").value_or(""),
                           Attribute(element, "SerialCommSet").value_or(""),
                           Attribute(element, "NodeAddr").value_or(""));
    } else if (EqualsNoCase(name, "MonInit")) {
      if (!na) return refuse(prjcode::kOwnerNotDeviceMonInit, prjmsg::kOwnerNotDevice);
      // An adapter's monitor-init defaults are the definition's comm init image.
      load(kMemoryMonInit, na->Def()->CommInitLength(), na->Def()->comm_init_image);
    } else if (EqualsNoCase(name, "Parameter")) {
      if (na) {
        load(kMemoryPara, na->Def()->para_length, na->Def()->default_para_image);
      } else if (io) {
        // A module's defaults are the factory parameters that Bind prepared in memory order, not
        // the definition's raw bytes.
        load(kMemoryPara, io->Def()->para_length, io->FactoryParameters());
      } else {
        refuse(prjcode::kOwnerNotDevice, prjmsg::kOwnerNotDevice);
      }
    } else if (EqualsNoCase(name, "OutputSet")) {
      if (!def) return refuse(prjcode::kOwnerNotDevice, prjmsg::kOwnerNotDevice);
      // Output images have no defaults, so an empty span is passed.
      load(kMemoryOutput, def->output_length, {});
    } else if (EqualsNoCase(name, "DiagHistory")) {
      if (!na) return refuse(prjcode::kOwnerNotNa, prjmsg::kOwnerNotNa);
      // The text of each child becomes a reference, whatever the child element is named.
      for (XmlNodePtr ref : ElementChildren(element)) na->AddDiagnosisReference(TextContent(ref));
    } else if (EqualsNoCase(name, "Comment")) {
      owner->SetComment(TextContent(element));
    } else {
      // Any other element name is refused as undefined.
      refuse(prjcode::kNodeNotDefined, prjmsg::kNodeNotDefined);
    }
  }

  ProjectWorkspace& ws_;
  ProjectNode& project_;
};

// A monitoring time from the file when it is a number inside the range the
// Properties dialog allows; otherwise the default stays, with a log line.
template <typename T>
void ReadTime(XmlNodePtr monitoring, const char* attribute, int64_t min, int64_t max, T& field,
              std::vector<SkippedPart>& not_read) {
  // A missing or blank attribute keeps the default silently; with min 1 and max 10, "5" is stored,
  // while "0" or "abc" is logged and recorded.
  const std::optional<std::string> text = Attribute(monitoring, attribute);
  if (!text || Trim(*text).empty()) return;
  const std::optional<int64_t> value = ParseInt(*text);
  if (value && *value >= min && *value <= max) {
    field = static_cast<T>(*value);
    return;
  }
  const std::string loc = std::string("/ProjectDef/Project/Monitoring/@") + attribute;
  LogError(StrFormat(prjmsg::kNotAllowedValue, prjcode::kNotAllowedValue, text->c_str(), loc.c_str(), kOpenFunc));
  not_read.push_back({prjcode::kNotAllowedValue, loc,
                      StrFormat(prjmsg::kNotReadTime, attribute, text->c_str(), static_cast<int>(min),
                                static_cast<int>(max))});
}

}  // namespace

OpenResult OpenProject(ProjectWorkspace& workspace, const std::filesystem::path& path, Prompter& prompter,
                       OpenReport* report) {
  // The report is reset first, so an early return leaves no data from an earlier call.
  if (report) *report = {};
  const std::string file = path.string();
  const std::string title = path.stem().string();
  // Matches by path or by file stem, so an open project named "plant" blocks plant.kpj from any
  // folder.
  if (workspace.FindByPath(path) || workspace.FindByName(title)) {
    LogKestrion(LogCategory::General, StrFormat(prjmsg::kOpenExistsLog, title.c_str()));
    prompter.ShowMessage(StrFormat(prjmsg::kOpenExistsBox, title.c_str()), PromptIcon::Warning);
    return OpenResult::AlreadyOpen;
  }
  std::string error;
  bool read_failed = false;
  std::optional<XmlDocument> doc = XmlDocument::Load(path, &error, &read_failed);
  if (!doc) {
    // The error text is passed on only when reading the file failed, and is left empty otherwise.
    ReportFileOpenFailure(path, &prompter, read_failed ? error : std::string());
    return OpenResult::Unreadable;
  }
  // Dots are removed before the leading integer is taken: "1.2.3" becomes 123. A blank version is
  // refused, and a file without ProjectDef skips this check.
  if (XmlNodePtr def = doc->Find("/ProjectDef")) {
    const std::string version = Attribute(def, "AppVersion").value_or("");
    constexpr int64_t kMinimumVersion = 0;
    const int64_t number = LeadingInt(ReplaceAll(Trim(version), ".", ""));
    if (Trim(version).empty() || number < kMinimumVersion) {
      LogError(StrFormat(prjmsg::kVersionLog, prjcode::kVersion, version.c_str(), file.c_str()));
      prompter.ShowMessage(StrFormat(prjmsg::kVersionBox, version.c_str()), PromptIcon::Error);
      return OpenResult::UnsupportedVersion;
    }
  }
  constexpr const char* kProjectPath = "/ProjectDef/Project";
  XmlNodePtr project_element = doc->Find(kProjectPath);
  if (project_element == nullptr) {
    LogError(StrFormat(prjmsg::kNodeNotDefinedFile, prjcode::kNodeNotDefined, kProjectPath, kOpenFunc, file.c_str()));
    return OpenResult::NoProjectElement;
  }

  ProjectNode* project = workspace.CreateProject(title, path.parent_path(), "");
  // Kept as opened: a file opened as plant.kpj is saved as plant.kpj.
  project->SetFilePath(path);
  // The bus type picks the project's comm type through the catalog's adapter definitions.
  project->SetBusType(Attribute(project_element, "BusType").value_or(""), workspace.GetCatalog().Adapters());
  // Set before the nodes are read, so the caller gets the project even when parts are skipped.
  if (report) report->project = project;

  Reader reader(workspace, *project);
  // Only numbers inside the range are taken; anything else leaves the defaults.
  if (XmlNodePtr monitoring = doc->Find("/ProjectDef/Project/Monitoring")) {
    // The ranges the Properties dialog allows for the two monitoring times.
    ReadTime(monitoring, "CommInterval", kCommIntervalRange.min, kCommIntervalRange.max, project->comm_interval,
             reader.not_read);
    ReadTime(monitoring, "MonUpdateTime", kUpdateTimeRange.min, kUpdateTimeRange.max, project->mon_update_time,
             reader.not_read);
  }
  if (XmlNodePtr comment = doc->Find("/ProjectDef/Project/Comment")) project->SetComment(TextContent(comment));
  if (XmlNodePtr scan = doc->Find("/ProjectDef/Project/ScanInfo")) {
    // A blank or missing attribute keeps the field's current value.
    const auto take = [&](const char* name, std::string& field) {
      const std::string value = Attribute(scan, name).value_or("");
      if (!Trim(value).empty()) field = value;
    };
    take("ComPortRange", project->com_port_range);
    take("NodeAddrRange", project->node_addr_range);
    take("SerialCommSet", project->scan_serial_parameters);
    // Only ports from 1 to 65535 are taken; anything else keeps the current port.
    const std::optional<int64_t> port = ParseInt(Trim(Attribute(scan, "ModbusPort").value_or("")));
    if (port && *port >= 1 && *port <= 65535) project->scan_modbus_port = static_cast<int>(*port);
  }

  // Only Node elements directly under Project are passed, with no enclosing adapter and no owner.
  reader.Read(doc->FindAll("/ProjectDef/Project/Node"), nullptr, nullptr, kProjectPath, false);

  LogKestrion(LogCategory::General, StrFormat(prjmsg::kOpenCompleted, file.c_str()));
  // Renumbering runs once, after every node has been read.
  workspace.RenumberProject(*project, true);
  // The count is taken before not_read is moved into the report.
  const int not_read = static_cast<int>(reader.not_read.size());
  if (report) {
    report->skipped_nodes = reader.skipped_nodes;
    report->not_read = std::move(reader.not_read);
  }
  if (not_read > 0) {
    // What was not read disappears from the file at the next save: make that visible.
    project->SetModified(true);
    prompter.ShowMessage(StrFormat(prjmsg::kPartsSkippedBox, not_read, title.c_str()), PromptIcon::Warning);
  }
  // The workspace is told last, after the skipped-parts warning.
  workspace.ProjectOpened(*project);
  return OpenResult::Opened;
}

}  // namespace kestrion
