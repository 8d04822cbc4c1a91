/*
 * Loads a documentation set into ReportData. The main file gives the project fields, the overview
 * adapters and a folder. For each station it names four companion XML files (node, map, parameter,
 * inquiry), plus an optional project inquiry file, and every file is read through its root PROJECT
 * element. Reading runs from ReadMainFile downward, and the first LoadRoot or InFolder failure
 * throws LoadFailure out of the whole chain. LoadReportData turns that failure into failed_file
 * and error. ParseReportArgument separately splits the program argument on '*' into a report kind
 * and a main file.
 */
#include "report/file_set.h"

#include "core/text.h"
#include "core/xml_reader.h"
#include "report/texts.h"

namespace kestrion::report {
namespace {

namespace fs = std::filesystem;

// A missing attribute reads as an empty string rather than stopping the load.
std::string Attr(XmlNodePtr element, std::string_view name) {
  return Attribute(element, name).value_or(std::string());
}

// A reason to stop loading: the file and why.
struct LoadFailure {
  std::string file;
  std::string reason;
};

// The root PROJECT element of a documentation file; throws LoadFailure.
// The documents are kept alive by the caller.
XmlNodePtr LoadRoot(const fs::path& file, std::optional<XmlDocument>& document) {
  std::string error;
  document = XmlDocument::Load(file, &error);
  // Load's own error text becomes the reason, paired with the path as given.
  if (!document) throw LoadFailure{file.string(), error};
  XmlNodePtr root = document->Find("/PROJECT");
  if (root == nullptr) throw LoadFailure{file.string(), "no PROJECT element"};
  return root;
}

// Names inside the set are written without a folder; anything else could
// send the reader outside the documentation folder.
fs::path InFolder(const fs::path& folder, const std::string& name, const fs::path& named_in) {
  // Empty names are refused too, so a companion attribute that is missing (empty through Attr)
  // stops the load here. For example, "sub/a.xml" and "..\\a.xml" throw, while "node1.xml" becomes
  // folder/node1.xml.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos) {
    throw LoadFailure{named_in.string(), "not a plain file name: \"" + name + "\""};
  }
  return folder / name;
}

AdapterBlock ReadAdapter(XmlNodePtr element) {
  // Aggregate initialisation is positional, so this order must follow AdapterBlock's member order;
  // the trailing {} starts the module list empty.
  AdapterBlock adapter{Attr(element, "name"), Attr(element, "model"), Attr(element, "address"),
                       Attr(element, "description"), {}};
  for (XmlNodePtr module : ChildrenNamed(element, "Module")) {
    adapter.modules.push_back({Attr(module, "name"), Attr(module, "model"), Attr(module, "type"),
                               Attr(module, "slot"), Attr(module, "description")});
  }
  return adapter;
}

std::vector<InquiryItem> ReadInquiry(XmlNodePtr root) {
  std::vector<InquiryItem> items;
  // Each Item gives Model, Part_Num and amount in that order, matching InquiryItem positionally.
  for (XmlNodePtr item : ChildrenNamed(FirstChildNamed(root, "INQUIRY_VIEW"), "Item")) {
    items.push_back({Attr(item, "Model"), Attr(item, "Part_Num"), Attr(item, "amount")});
  }
  return items;
}

// Appends to blocks rather than replacing them, so one view can be read twice and keep the NA_
// blocks ahead of the IO blocks in the same vector.
template <typename Row, typename ReadRow>
void ReadBlocks(XmlNodePtr view, std::string_view block_name, std::string_view row_name,
                ReadRow read_row, std::vector<NamedBlock<Row>>& blocks) {
  for (XmlNodePtr element : ChildrenNamed(view, block_name)) {
    NamedBlock<Row> block{Attr(element, "name"), Attr(element, "model"), {}};
    for (XmlNodePtr row : ChildrenNamed(element, row_name)) block.rows.push_back(read_row(row));
    blocks.push_back(std::move(block));
  }
}

ChannelLine ReadChannel(XmlNodePtr row) {
  return {Attr(row, "type"),          Attr(row, "channel_num"),    Attr(row, "size"),
          Attr(row, "InputWordAddr"), Attr(row, "InputBitAddr"),   Attr(row, "OutputWordAddr"),
          Attr(row, "OutputBitAddr")};
}

NameValue ReadNameValue(XmlNodePtr row) { return {Attr(row, "name"), Attr(row, "value")}; }

void ReadNodeFile(const fs::path& file, const fs::path& folder, StationData& station) {
  std::optional<XmlDocument> document;
  XmlNodePtr root = LoadRoot(file, document);
  XmlNodePtr node_view = FirstChildNamed(root, "NODE_VIEW");
  for (XmlNodePtr row : ChildrenNamed(node_view, "Node")) station.node_rows.push_back(ReadNameValue(row));
  // Only the first NetworkAdapter is read; without one, station.adapter keeps its default.
  if (XmlNodePtr adapter = FirstChildNamed(node_view, "NetworkAdapter")) station.adapter = ReadAdapter(adapter);
  XmlNodePtr image_view = FirstChildNamed(root, "IMAGE_VIEW");
  for (XmlNodePtr picture : ChildrenNamed(image_view, "File")) {
    // A bad picture name is reported against this node file, not the main file.
    station.pictures.push_back(InFolder(folder, Attr(picture, "name"), file));
  }
  if (XmlNodePtr dimension = FirstChildNamed(image_view, "Dimension")) {
    // Taken positionally as Height, Width, Length, so this order must track the dimension type's
    // member order.
    station.dimension = {Attr(dimension, "Height"), Attr(dimension, "Width"), Attr(dimension, "Length")};
  }
}

void ReadMapFile(const fs::path& file, StationData& station) {
  std::optional<XmlDocument> document;
  // The document stays in this frame, so view remains valid through both ReadBlocks calls.
  XmlNodePtr view = FirstChildNamed(LoadRoot(file, document), "MAP_VIEW");
  ReadBlocks<ChannelLine>(view, "NA_IO", "Channel", ReadChannel, station.map_blocks);
  ReadBlocks<ChannelLine>(view, "IO", "Channel", ReadChannel, station.map_blocks);
}

void ReadParamFile(const fs::path& file, StationData& station) {
  std::optional<XmlDocument> document;
  XmlNodePtr view = FirstChildNamed(LoadRoot(file, document), "PARAMETER_VIEW");
  ReadBlocks<NameValue>(view, "NA_PARA", "Para", ReadNameValue, station.param_blocks);
  ReadBlocks<NameValue>(view, "IO", "Para", ReadNameValue, station.param_blocks);
}

std::vector<InquiryItem> ReadInquiryFile(const fs::path& file) {
  std::optional<XmlDocument> document;
  return ReadInquiry(LoadRoot(file, document));
}

StationData ReadStation(XmlNodePtr node, const fs::path& folder, const fs::path& main_file) {
  StationData station;
  // Files are read node, map, parameter, inquiry. A bad name is blamed on main_file, and any
  // failure ends the whole load, not just this station.
  ReadNodeFile(InFolder(folder, Attr(node, "node_file"), main_file), folder, station);
  ReadMapFile(InFolder(folder, Attr(node, "map_file"), main_file), station);
  ReadParamFile(InFolder(folder, Attr(node, "param_file"), main_file), station);
  station.inquiry = ReadInquiryFile(InFolder(folder, Attr(node, "inquiry_file"), main_file));
  return station;
}

// The folder the set names; a set that was copied elsewhere names a folder
// that is gone, and its files then lie beside the main file.
fs::path DocumentationFolder(const std::string& named, const fs::path& main_file) {
  std::error_code ec;
  // The error_code overload makes an unreadable path count as "not a directory" instead of
  // throwing. For example, an empty path attribute and one naming a removed folder both fall back
  // to main_file's folder.
  if (!named.empty() && fs::is_directory(named, ec)) return named;
  return main_file.parent_path();
}

ReportData ReadMainFile(const fs::path& main_file) {
  std::optional<XmlDocument> document;
  XmlNodePtr root = LoadRoot(main_file, document);
  ReportData data;
  data.project_name = Attr(root, "name");
  data.date = Attr(root, "Date");
  data.bus_type = Attr(root, "BusType");
  data.picture_folder = Attr(root, "path");
  for (XmlNodePtr adapter : ChildrenNamed(FirstChildNamed(root, "PROJECT_VIEW"), "NetworkAdapter")) {
    data.overview.push_back(ReadAdapter(adapter));
  }
  XmlNodePtr node_sub = FirstChildNamed(root, "NODE_SUB");
  // Resolved before any station, so every companion file is looked up in the same folder.
  data.documentation_folder = DocumentationFolder(Attr(node_sub, "path"), main_file);
  for (XmlNodePtr node : ChildrenNamed(node_sub, "Node")) {
    data.stations.push_back(ReadStation(node, data.documentation_folder, main_file));
  }
  const std::string project_inquiry = Attr(node_sub, "prj_inquiry");
  // Unlike the four per-station names, an empty prj_inquiry is allowed and leaves project_inquiry
  // empty.
  if (!project_inquiry.empty()) {
    data.project_inquiry = ReadInquiryFile(InFolder(data.documentation_folder, project_inquiry, main_file));
  }
  return data;
}

}  // namespace

ReportArgument ParseReportArgument(const std::string& text) {
  const std::vector<std::string> parts = SplitFields(text, '*');
  ReportArgument argument;
  // The count is stored before the ok() check, so a wrong count can still be reported.
  // DecideMakeReport puts it in its box.
  argument.part_count = parts.size();
  if (!argument.ok()) return argument;
  // The match ignores case, and any other first part gives Adapter. For example,
  // "project*main.xml" gives Project with main_file "main.xml".
  argument.kind = EqualsNoCase(parts[0], text::kKindProject) ? ReportKind::Project : ReportKind::Adapter;
  argument.main_file = parts[1];
  return argument;
}

LoadResult LoadReportData(const fs::path& main_file) {
  LoadResult result;
  try {
    result.data = ReadMainFile(main_file);
  } catch (const LoadFailure& failure) {
    result.failed_file = failure.file;
    result.error = failure.reason;
  }
  return result;
}

}  // namespace kestrion::report
