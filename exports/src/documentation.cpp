/*
 * Writes the XML documentation set of a project or of a single adapter, then starts the report
 * generator on it. Each station gets four part files and its pictures as BMP files. The part files
 * are: node (with its picture list and dimensions), address map, parameters and order list.
 * StationDocumentationText writes them and returns the line that the main file uses to name them.
 * WriteProjectDocumentation and WriteAdapterDocumentation build the main file around those lines;
 * every file starts with HeaderLine's PROJECT tag and is encoded through XmlLineWriter.
 * DocumentationCommands either report a failed export or launch the generator with the kind and
 * the main file's path.
 */
#include "exports/documentation.h"

#include "core/atomic_file.h"
#include "core/file_reports.h"
#include "core/hex.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/xml_writer.h"
#include "exports/inquiry.h"
#include "exports/messages.h"
#include "exports/pictures.h"
#include "online/address_map_view.h"
#include "project/display_text.h"
#include "project/messages.h"

namespace kestrion {
namespace {

// Escaped value for a line of a documentation file.
std::string E(std::string_view value) { return XmlEscape(value); }

// Every attribute is escaped, and the address is passed in by the caller.
std::string AdapterLine(const AdapterNode& adapter, const std::string& address) {
  return StrFormat(docfmt::kAdapter, E(adapter.GetName()).c_str(), E(adapter.GetModelName()).c_str(),
                   E(address).c_str(), E(adapter.GetDescription()).c_str());
}

// The adapter line, its module lines and the closing line.
std::string StationLines(const AdapterNode& adapter, const std::string& address) {
  std::string text = AdapterLine(adapter, address);
  // Modules are numbered from 1 in the adapter's order, independent of any slot in the address
  // map.
  int slot = 0;
  for (const auto& module : adapter.Modules()) {
    text += StrFormat(docfmt::kModule, E(module->GetName()).c_str(), E(module->GetModelName()).c_str(),
                      E(module->Category()).c_str(), ++slot, E(module->GetDescription()).c_str());
  }
  return text + docfmt::kAdapterEnd;
}

std::string ItemLines(const std::vector<InquiryItem>& items) {
  std::string text;
  for (const InquiryItem& item : items) {
    text += StrFormat(docfmt::kItem, E(item.model).c_str(), E(item.part_num).c_str(), item.amount);
  }
  return text;
}

std::string NodeRow(const char* name, const std::string& value) {
  return StrFormat(docfmt::kNodeRow, name, E(value).c_str());
}

// Writes the node file's rows, then closes NODE_VIEW and opens and closes IMAGE_VIEW itself. The
// caller supplies the opening NODE_VIEW and the final PROJECT end tag.
std::string NodeContent(const AdapterNode& adapter, const std::vector<std::string>& pictures) {
  std::string text = NodeRow(docfmt::kNodeName, adapter.GetName());
  text += NodeRow(docfmt::kDescription, adapter.GetDescription());
  text += NodeRow(docfmt::kCommunication, adapter.AddressTextLong());
  text += NodeRow(docfmt::kInputMode, FormatInt(adapter.InputImageMode()));
  text += NodeRow(docfmt::kOutputMode, FormatInt(adapter.OutputImageMode()));
  // The node file has no address, because the main file carries it.
  text += StationLines(adapter, "");
  text += docfmt::kNodeViewEnd;
  text += docfmt::kImageView;
  for (size_t i = 0; i < pictures.size(); ++i) {
    text += StrFormat(docfmt::kImageFile, static_cast<int>(i + 1), E(pictures[i]).c_str());
  }
  const NADef* def = adapter.Def();
  // Length sums LeadingInt of the adapter's and each module's dimension value, and a node without
  // a definition adds 0. Height and width come from the adapter alone.
  int64_t length = def ? LeadingInt(def->dimension.value) : 0;
  for (const auto& module : adapter.Modules()) {
    if (module->Def()) length += LeadingInt(module->Def()->dimension.value);
  }
  text += StrFormat(docfmt::kDimension, E(def ? def->height : "").c_str(), E(def ? def->width : "").c_str(),
                    FormatInt(length).c_str());
  return text + docfmt::kImageViewEnd;
}

std::string ChannelLines(const std::vector<MapChannel>& channels, bool input) {
  std::string text;
  int number = 0;
  for (const MapChannel& c : channels) {
    // Word and bit texts fill the Input pair for inputs and the Output pair for outputs. Channel
    // numbers restart at 0 for each list.
    const std::string word = WordCellText(c.word_address, c.bit);
    const std::string bit = BitCellText(c.bit_address);
    text += StrFormat(docfmt::kChannel, E(c.type).c_str(), number++, c.width_bits, input ? word.c_str() : "",
                      input ? bit.c_str() : "", input ? "" : word.c_str(), input ? "" : bit.c_str());
  }
  return text;
}

std::string MapContent(const AdapterNode& adapter, const StationAddressMap& map) {
  std::string text;
  const auto& modules = adapter.Modules();
  for (const MapSlot& slot : map.slot_maps) {
    // A module slot whose ordinal matches no module keeps the slot's model as its name, instead of
    // being skipped as in the CSV export.
    const bool is_adapter = slot.model == kTagNA;
    std::string name = slot.model;
    if (is_adapter) {
      name = adapter.GetName();
    } else if (slot.ordinal >= 1 && slot.ordinal <= static_cast<int>(modules.size())) {
      name = modules[static_cast<size_t>(slot.ordinal - 1)]->GetName();
    }
    text += StrFormat(is_adapter ? docfmt::kMapAdapter : docfmt::kMapModule, E(name).c_str(), E(slot.model).c_str());
    text += ChannelLines(slot.inputs, true);
    text += ChannelLines(slot.outputs, false);
    text += is_adapter ? docfmt::kMapAdapterEnd : docfmt::kMapModuleEnd;
  }
  return text;
}

std::string ParaLine(const Node& node, const char* tag, const ParaDef& item) {
  return StrFormat(docfmt::kPara, E(item.name).c_str(), E(ParameterDisplayText(node, "", tag, item)).c_str());
}

std::string ParamContent(const AdapterNode& adapter) {
  std::string text = StrFormat(docfmt::kParaAdapter, E(adapter.GetName()).c_str(), E(adapter.GetModelName()).c_str());
  if (const NADef* def = adapter.Def()) {
    // The adapter lists its changeable first-block items, read from kMemoryMonInit, then its
    // visible parameters from kMemoryPara. Modules list only their visible parameters.
    for (const ParaDef& item : def->blocks[0].items) {
      if (item.changeable) text += ParaLine(adapter, kMemoryMonInit, item);
    }
    for (const ParaDef& item : def->parameters) {
      if (item.visible) text += ParaLine(adapter, kMemoryPara, item);
    }
  }
  text += docfmt::kParaAdapterEnd;
  for (const auto& module : adapter.Modules()) {
    text += StrFormat(docfmt::kMapModule, E(module->GetName()).c_str(), E(module->GetModelName()).c_str());
    if (const IODef* def = module->Def()) {
      for (const ParaDef& item : def->parameters) {
        if (item.visible) text += ParaLine(*module, kMemoryPara, item);
      }
    }
    text += docfmt::kMapModuleEnd;
  }
  return text;
}

// A whole file: declaration, header, opening, content, closing, "</PROJECT>".
std::string FileText(const std::string& header, const char* opening, const std::string& content, const char* closing) {
  // Every part file except the node file is built this way, because NodeContent closes its own
  // views.
  return header + opening + content + closing + docfmt::kProjectEnd;
}

}  // namespace

std::string DocTimeTag(const LocalTime& time) {
  // Hour, minute, second and milliseconds: 9:05:03.007 gives "090503_007".
  return StrFormat("%02d%02d%02d_%03d", time.tm.tm_hour, time.tm.tm_min, time.tm.tm_sec, time.milliseconds);
}

std::string DocMainFileName(bool project, const LocalTime& time) {
  return StrFormat(project ? docfmt::kMainProject : docfmt::kMainAdapter, time.tm.tm_year + 1900, time.tm.tm_mon + 1,
                   time.tm.tm_mday, DocTimeTag(time).c_str());
}

std::string DocPartFileName(std::string_view main_name, std::string_view kind, int station) {
  // Inserts kind and station before ".xml": "node" with station 2 turns "x.xml" into "xnode2.xml".
  // Station 0 adds no number, as for the project order list.
  const std::string suffix = std::string(kind) + (station > 0 ? FormatInt(station) : std::string()) + ".xml";
  return ReplaceAll(main_name, ".xml", suffix);
}

std::string DocDateText(const LocalTime& time, std::string_view language) {
  const int year = time.tm.tm_year + 1900, month = time.tm.tm_mon + 1, day = time.tm.tm_mday;
  // Only "Eng" gets month/day/year, and every other language gets year/month/day.
  if (language == "Eng") return StrFormat(docfmt::kDateEng, month, day, year);
  return StrFormat(docfmt::kDateKor, year, month, day);
}

DocumentationWriter::DocumentationWriter(const TextTable& texts, AddressMapSource& maps, Prompter& prompter,
                                         DocSettings settings, const Clock& clock)
    : texts_(texts), maps_(maps), prompter_(prompter), settings_(std::move(settings)), clock_(clock) {}

std::string DocumentationWriter::HeaderLine(const ProjectNode* project, const LocalTime& time) const {
  // A null project leaves the name and the bus type empty.
  const std::string name = project ? project->GetName() : std::string();
  const std::string bus = project ? texts_.NameOf(project->BusType()) : std::string();
  return StrFormat(docfmt::kHeader, E(name).c_str(), DocDateText(time, settings_.language).c_str(), E(bus).c_str(),
                   E(settings_.image_folder.string()).c_str());
}

bool DocumentationWriter::Write(const std::filesystem::path& file, const std::string& utf8_text, const char* func,
                                const char* format) {
  // The UTF-8 text is encoded to EUC-KR before writing, and the file is written only when that
  // encoding gives bytes. Any failure is logged and shown with the same message.
  XmlLineWriter writer;
  writer.Append(utf8_text);
  const std::optional<std::string> bytes = writer.EncodedEucKr();
  FileWriteResult written;
  if (bytes) written = WriteFileAtomically(file, *bytes);
  if (written.ok) return true;
  // format must take the function name first, then the path.
  const std::string message = WithReason(StrFormat(format, func, file.string().c_str()), written.error_text);
  LogKestrion(LogCategory::Error, message);
  prompter_.ShowMessage(message, PromptIcon::Error);
  return false;
}

std::string DocumentationWriter::StationDocumentationText(const std::string& header, AdapterNode& adapter, int station,
                                                        const std::string& main_name) {
  constexpr const char* kFunc = "SaveNodeToXmlForDocuEx";
  // All four names derive from the main name, for example "node" with this station's number.
  const std::string node = DocPartFileName(main_name, "node", station);
  const std::string map = DocPartFileName(main_name, "map", station);
  const std::string param = DocPartFileName(main_name, "param", station);
  const std::string inquiry = DocPartFileName(main_name, "inquiry", station);

  // Pictures are written first, named after the node file with "_00.bmp" in place of ".xml". A
  // failed picture stops the station before any XML is written.
  const PictureFiles pictures = SaveStationPictures(settings_.folder, ReplaceAll(node, ".xml", "_00.bmp"),
                                               kDocPictureWidthLimit, adapter, settings_.image_folder);
  if (!pictures.ok) {
    const std::string message = WithReason(
        StrFormat(docmsg::kCannotOpenFile, kFunc, pictures.failed_path.string().c_str()), pictures.failure.error_text);
    LogKestrion(LogCategory::Error, message);
    prompter_.ShowMessage(message, PromptIcon::Error);
    // An empty string tells the caller that this station failed.
    return {};
  }
  // An unreadable address map leaves the map view empty rather than failing the station.
  const std::optional<StationAddressMap> address_map = maps_.ReadAddressMap(adapter);
  const std::pair<std::string, std::string> files[] = {
      {node, header + docfmt::kNodeView + NodeContent(adapter, pictures.names) + docfmt::kProjectEnd},
      {map, FileText(header, docfmt::kMapView, address_map ? MapContent(adapter, *address_map) : std::string(),
                     docfmt::kMapViewEnd)},
      {param, FileText(header, docfmt::kParameterView, ParamContent(adapter), docfmt::kParameterViewEnd)},
      {inquiry, FileText(header, docfmt::kInquiryView, ItemLines(GetInquiryList(adapter)), docfmt::kInquiryViewEnd)},
  };
  for (const auto& [name, text] : files) {
    // Stops at the first file that cannot be written; files already written stay in the folder.
    if (!Write(settings_.folder / name, text, kFunc, docmsg::kCannotOpenFile)) return {};
  }
  // Only a fully written station returns its line for the main file's NODE_SUB.
  return StrFormat(docfmt::kNodeLine, E(node).c_str(), E(map).c_str(), E(param).c_str(), E(inquiry).c_str());
}

int DocumentationWriter::WriteProjectDocumentation(const ProjectNode& project, std::string& main_name) {
  constexpr const char* kFunc = "SavePrjToXmlForDocu";
  // One clock reading gives the file name, the header date and every part name, so they all agree.
  const LocalTime time = ToLocalTime(clock_.Now());
  const std::string name = DocMainFileName(true, time);
  const std::string order_list = DocPartFileName(name, "PrjInquiry", 0);
  const std::string header = HeaderLine(&project, time);

  std::string text = header + docfmt::kProjectView;
  text += StrFormat(docfmt::kProjectName, E(project.GetName()).c_str());
  text += StrFormat(docfmt::kNodeCount, static_cast<int>(project.Adapters().size()));
  std::string node_lines;
  int station = 0;
  for (const auto& adapter : project.Adapters()) {
    // The project view lists each station with its long address, in the same loop that writes that
    // station's files.
    text += StationLines(*adapter, adapter->AddressTextLong());
    // Every station must be documented: one that cannot be written fails the set.
    const std::string node_line = StationDocumentationText(header, *adapter, ++station, name);
    // One failed station ends the export before the main file is written; StationDocumentationText
    // has already reported the failure.
    if (node_line.empty()) return 0;
    node_lines += node_line;
  }
  text += docfmt::kProjectViewEnd;
  text += StrFormat(docfmt::kNodeSub, E(settings_.folder.string()).c_str(), E(order_list).c_str());
  text += node_lines + docfmt::kNodeSubEnd + docfmt::kProjectEnd;
  // The main file is written before the order list, and main_name is set only when both are
  // written.
  if (!Write(settings_.folder / name, text, kFunc, docmsg::kCannotOpenMain)) return 0;

  const std::string items =
      FileText(header, docfmt::kInquiryView, ItemLines(GetInquiryList(project)), docfmt::kInquiryViewEnd);
  if (!Write(settings_.folder / order_list, items, kFunc, docmsg::kCannotOpenFile)) return 0;
  main_name = name;
  return 1;
}

int DocumentationWriter::WriteAdapterDocumentation(AdapterNode& adapter, std::string& main_name) {
  const LocalTime time = ToLocalTime(clock_.Now());
  const std::string name = DocMainFileName(false, time);
  // Project() may be null, in which case the header's name and bus type stay empty.
  const std::string header = HeaderLine(adapter.Project(), time);
  // A single adapter is always station 1 and gets no project order list, so NODE_SUB's prj_inquiry
  // stays empty.
  const std::string node_line = StationDocumentationText(header, adapter, 1, name);
  if (node_line.empty()) return 0;

  std::string text = header + docfmt::kProjectView;
  text += StrFormat(docfmt::kProjectName, E(adapter.Project() ? adapter.Project()->GetName() : "").c_str());
  text += StrFormat(docfmt::kNodeCount, 1);
  text += docfmt::kProjectViewEnd;
  text += StrFormat(docfmt::kNodeSub, E(settings_.folder.string()).c_str(), "");
  text += node_line + docfmt::kNodeSubEnd + docfmt::kProjectEnd;
  XmlLineWriter writer;
  writer.Append(text);
  const std::optional<std::string> bytes = writer.EncodedEucKr();
  const std::filesystem::path file = settings_.folder / name;
  FileWriteResult written;
  if (bytes) written = WriteFileAtomically(file, *bytes);
  // This write reports through the file messages and code kCannotOpenMainFile, instead of going
  // through Write.
  if (!written.ok) {
    const std::string name = file.string();
    LogKestrion(LogCategory::Error, WithReason(StrFormat(filemsg::kSaveOpenFailedLog, doccode::kCannotOpenMainFile,
                                                         name.c_str()), written.error_text));
    prompter_.ShowMessage(WithReason(StrFormat(filemsg::kSaveOpenFailedBox, doccode::kCannotOpenMainFile,
                                               name.c_str()), written.error_text),
                          PromptIcon::Error);
    return 0;
  }
  main_name = name;
  return 1;
}

// --- Commands ---

int DocumentationCommands::Launch(const char* kind, const std::string& main_name) {
  // The generator gets one argument, kind*full main file path, and runs in the output folder. It
  // returns 1 when started; otherwise the code and API code are logged and shown, and 0 is
  // returned.
  const std::filesystem::path program = settings_.program_folder / docmsg::kReportGenerator;
  const std::string argument = std::string(kind) + "*" + (settings_.folder / main_name).string();
  const LaunchResult launched = launcher_.Start(program, {argument}, settings_.folder);
  if (launched.started) return 1;
  LogKestrion(LogCategory::Error,
              StrFormat(docmsg::kCannotRunLog, doccode::kCannotRun, docmsg::kReportGenerator, launched.api_code));
  prompter_.ShowMessage(
      StrFormat(docmsg::kCannotRunBox, docmsg::kReportGenerator, doccode::kCannotRun, launched.api_code),
      PromptIcon::Error);
  return 0;
}

namespace {

void ReportFailure(Prompter& prompter, const char* box, int code, const char* func) {
  // Shows the box text as it is, then logs it on one line with the code and the function name.
  prompter.ShowMessage(box, PromptIcon::Error);
  LogKestrion(LogCategory::Error, StrFormat(docmsg::kDocFailedLog, code, ReplaceAll(box, "\n", "").c_str(), func));
}

}  // namespace

int DocumentationCommands::DocumentProjectCommand(const ProjectNode* project) {
  LogKestrion(LogCategory::General, docmsg::kPrjDocStarting);
  std::string main_name;
  // 2 stands for nothing selected. It is still reported as a failed export and returned without
  // launching.
  int result = 2;
  if (project == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kSelectItemBox, prjcode::kSelectItem), PromptIcon::Warning);
  } else {
    result = writer_.WriteProjectDocumentation(*project, main_name);
  }
  // Any result other than 1 skips the launch, and 0 means writing failed.
  if (result != 1) {
    ReportFailure(prompter_, docmsg::kPrjDocFailedBox, doccode::kProjectDocFailed, "OnFileDocuPrj");
    return result;
  }
  LogKestrion(LogCategory::General, docmsg::kPrjDocCompleted);
  return Launch(docmsg::kProjectKind, main_name);
}

int DocumentationCommands::DocumentAdapterCommand(AdapterNode* adapter) {
  LogKestrion(LogCategory::General, docmsg::kNaDocStarting);
  std::string main_name;
  int result = 2;
  if (adapter == nullptr) {
    // Unlike the project command, a missing adapter is also logged before the warning.
    LogKestrion(LogCategory::Error, StrFormat(prjmsg::kNoSelectedNaLog, prjcode::kNoSelectedNa, "OnFileDocuNa"));
    prompter_.ShowMessage(StrFormat(prjmsg::kNoSelectedNaBox, prjcode::kNoSelectedNa), PromptIcon::Warning);
  } else {
    result = writer_.WriteAdapterDocumentation(*adapter, main_name);
  }
  if (result != 1) {
    ReportFailure(prompter_, docmsg::kNaDocFailedBox, doccode::kAdapterDocFailed, "OnFileDocuNa");
    return result;
  }
  LogKestrion(LogCategory::General, docmsg::kNaDocCompleted);
  // On success, the result is Launch's: 1 if started, 0 if not.
  return Launch(docmsg::kAdapterKind, main_name);
}

}  // namespace kestrion
