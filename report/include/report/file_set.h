// Reading the documentation file set: the main file names the stations' node,
// map, param and inquiry files and the project order-list file, all in the
// documentation folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrion::report {

enum class ReportKind { Project, Adapter };

// The command-line text "KIND*<main file>", split at "*".
struct ReportArgument {
  size_t part_count = 0;
  ReportKind kind = ReportKind::Project;
  std::string main_file;
  bool ok() const { return part_count == 2; }
};
ReportArgument ParseReportArgument(const std::string& text);

struct ModuleLine {
  std::string name, model, type, slot, description;
};

struct AdapterBlock {
  std::string name, model, address, description;
  std::vector<ModuleLine> modules;
};

struct NameValue {
  std::string name, value;
};

struct ChannelLine {
  std::string type, channel_num, size, input_word, input_bit, output_word, output_bit;
};

// An NA_IO or IO block of the address map, or an NA_PARA or IO block of the
// parameters.
template <typename Row>
struct NamedBlock {
  std::string name, model;
  std::vector<Row> rows;
};

struct InquiryItem {
  std::string model, part_number, amount;
};

struct StationPicture {
  std::filesystem::path file;
};

struct Dimension {
  std::string height, width, length;
};

// Everything the report shows of one station, from its four node files.
struct StationData {
  std::vector<NameValue> node_rows;
  AdapterBlock adapter;
  std::vector<std::filesystem::path> pictures;
  Dimension dimension;
  std::vector<NamedBlock<ChannelLine>> map_blocks;
  std::vector<NamedBlock<NameValue>> param_blocks;
  std::vector<InquiryItem> inquiry;
};

struct ReportData {
  std::string project_name, date, bus_type;
  std::filesystem::path picture_folder;
  std::filesystem::path documentation_folder;
  std::vector<AdapterBlock> overview;            // PROJECT_VIEW
  std::vector<StationData> stations;             // NODE_SUB, in document order
  std::vector<InquiryItem> project_inquiry;      // empty without a project order-list file
};

struct LoadResult {
  std::optional<ReportData> data;
  std::string failed_file;   // the file that could not be read
  std::string error;         // the parser's or the loader's reason
};

// Reads the main file and every file it names. The file names inside the set
// must be plain names in the documentation folder.
LoadResult LoadReportData(const std::filesystem::path& main_file);

}  // namespace kestrion::report
