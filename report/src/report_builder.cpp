/*
 * Turns report data into a Document: an ordered list of sections, each with a heading, an optional
 * bookmark path and blocks of text, key-value rows, pictures and tables. ReportBuilder fixes the
 * report kind and target at construction. Build then adds a cover for print, a project overview
 * for project reports, five sections per station, and a closing project inquiry for project
 * reports. Bookmark paths are kept only for print, and the table helpers set row shading, tall
 * rows and pictures whose size is read from BMP files.
 */
#include "report/report_builder.h"

#include <cstddef>

#include "core/text.h"
#include "report/texts.h"

namespace kestrion::report {
namespace {

namespace fs = std::filesystem;

// Longer texts than these get a higher row so that they wrap.
constexpr size_t kOverviewDescriptionChars = 40;
// Counted in characters of the adapter model in a station overview.
constexpr size_t kNodeOverviewModelChars = 35;
// Point size of the cover title.
constexpr int kCoverTitleSize = 24;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "é" is two bytes but
// counts as 1.
size_t CharacterCount(std::string_view utf8) {
  size_t count = 0;
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// Keeps the path as given and reads the size from the file as a BMP.
Picture LoadPicture(fs::path file) {
  Picture picture{std::move(file), std::nullopt};
  picture.size = ReadBmpSize(picture.file);
  return picture;
}

// Module rows of an adapter block: grey, white, grey, ...
Shade ModuleShade(size_t index) { return index % 2 == 0 ? Shade::Grey : Shade::White; }
// Channel, parameter and order-list rows: white, yellow, white, ...
Shade ListShade(size_t index) { return index % 2 == 0 ? Shade::White : Shade::Yellow; }

// The untitled first column holds pictures. The adapter itself is the first row, unshaded,
// followed by one shaded row per module whose picture is named after its type, so type "DI8" gives
// "DI8.bmp" in the picture folder. number_caption heads the column that holds the adapter address
// and the module slots.
TableBlock AdapterTable(const AdapterBlock& adapter, const fs::path& picture_folder, const char* number_caption,
                        bool tall_adapter_row) {
  TableBlock table;
  table.columns = {{"", "", 0.6}, {text::kName, "", 2}, {text::kModel, "", 1.6},
                   {number_caption, "", 1.8}, {text::kDescription, "", 2.6}};
  TableRow adapter_row;
  adapter_row.cells = {"", adapter.name, adapter.model, adapter.address, adapter.description};
  adapter_row.tall = tall_adapter_row;
  adapter_row.picture = LoadPicture(AdapterPicturePath(picture_folder, adapter.model));
  table.rows.push_back(std::move(adapter_row));
  for (size_t i = 0; i < adapter.modules.size(); ++i) {
    const ModuleLine& module = adapter.modules[i];
    TableRow row;
    row.cells = {"", module.name, module.model, module.slot, module.description};
    row.shade = ModuleShade(i);
    row.picture = LoadPicture(picture_folder / (module.type + ".bmp"));
    table.rows.push_back(std::move(row));
  }
  return table;
}

// A group row carries only its title, in the first cell.
TableRow GroupRow(const std::string& title) {
  TableRow row;
  row.kind = TableRow::Kind::Group;
  row.cells = {title};
  return row;
}

TableBlock AddressMapTable(const StationData& station) {
  TableBlock table;
  table.columns = {{text::kName, "", 2},         {text::kType, "", 1.2},       {text::kChannel, "", 0.6},
                   {text::kBitSize, "", 0.8},    {text::kWord, text::kInput, 1.2}, {text::kBit, text::kInput, 0.8},
                   {text::kWord, text::kOutput, 1.2}, {text::kBit, text::kOutput, 0.8}};
  // Shading counts channel rows across all blocks, so group rows do not restart the alternation.
  size_t channel_rows = 0;
  for (const NamedBlock<ChannelLine>& block : station.map_blocks) {
    table.rows.push_back(GroupRow(block.name));
    for (const ChannelLine& channel : block.rows) {
      TableRow row;
      row.cells = {"", channel.type, channel.channel_num, channel.size, channel.input_word,
                   channel.input_bit, channel.output_word, channel.output_bit};
      row.shade = ListShade(channel_rows++);
      table.rows.push_back(std::move(row));
    }
  }
  return table;
}

TableBlock ParameterTable(const StationData& station) {
  TableBlock table;
  table.columns = {{text::kName, "", 3}, {text::kValue, "", 2}};
  // As in the address map, shading runs on across parameter blocks.
  size_t parameter_rows = 0;
  for (const NamedBlock<NameValue>& block : station.param_blocks) {
    table.rows.push_back(GroupRow(block.name));
    for (const NameValue& parameter : block.rows) {
      TableRow row;
      row.cells = {parameter.name, parameter.value};
      row.shade = ListShade(parameter_rows++);
      table.rows.push_back(std::move(row));
    }
  }
  return table;
}

TableBlock InquiryTable(const std::vector<InquiryItem>& items) {
  TableBlock table;
  table.columns = {{text::kNoDot, "", 0.6}, {text::kModel, "", 2}, {text::kPartNumber, "", 2.4},
                   {text::kQuantity, "", 1}};
  for (size_t i = 0; i < items.size(); ++i) {
    TableRow row;
    // Rows are numbered from 1 in the first column.
    row.cells = {std::to_string(i + 1), items[i].model, items[i].part_number, items[i].amount};
    row.shade = ListShade(i);
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace

// A model that starts with 'R' gets the remote adapter picture; any other model, including an
// empty one, gets the standard picture.
fs::path AdapterPicturePath(const fs::path& picture_folder, const std::string& model) {
  const bool remote = !model.empty() && model.front() == 'R';
  return picture_folder / (remote ? text::kRemoteAdapterPicture : text::kAdapterPicture);
}

ReportBuilder::ReportBuilder(ReportKind kind, ReportTarget target)
    : kind_(kind),
      target_(target),
      report_title_(kind == ReportKind::Project ? text::kProjectReportTitle : text::kAdapterReportTitle) {}

Document ReportBuilder::Build(const ReportData& data) const {
  Document document;
  document.kind = kind_;
  document.report_title = report_title_;
  // Only print documents get a cover.
  if (target_ == ReportTarget::Print) document.sections.push_back(Cover(data));
  if (kind_ == ReportKind::Project) document.sections.push_back(ProjectOverview(data));
  for (size_t i = 0; i < data.stations.size(); ++i) {
    // Stations are numbered from 1 in chapter prefixes.
    AddStationChapter(data.stations[i], static_cast<int>(i + 1), data, document);
  }
  if (kind_ == ReportKind::Project) document.sections.push_back(ProjectInquiry(data));
  return document;
}

Section ReportBuilder::MakeSection(std::string heading, std::vector<std::string> bookmark) const {
  Section section;
  section.heading = std::move(heading);
  // Outside print the bookmark is dropped, so these sections produce no outline nodes.
  if (target_ == ReportTarget::Print) section.bookmark = std::move(bookmark);
  return section;
}

Section ReportBuilder::Cover(const ReportData& data) const {
  // The cover's bookmark is the report title alone; later paths start with the same title and so
  // nest under it.
  Section cover = MakeSection("", {report_title_});
  cover.cover = true;
  const char* title = kind_ == ReportKind::Project ? text::kProjectCoverTitle : text::kAdapterCoverTitle;
  cover.blocks.push_back(TextBlock{title, kCoverTitleSize, true});
  cover.blocks.push_back(KeyValueBlock{{{text::kProjectName, data.project_name},
                                        {text::kDate, data.date},
                                        {text::kBusType, data.bus_type}}});
  return cover;
}

Section ReportBuilder::ProjectOverview(const ReportData& data) const {
  Section section = MakeSection(text::kProjectOverview, {report_title_, text::kProjectOverview});
  for (const AdapterBlock& adapter : data.overview) {
    const bool tall = CharacterCount(adapter.description) > kOverviewDescriptionChars;
    section.blocks.push_back(AdapterTable(adapter, data.picture_folder, text::kNo, tall));
  }
  return section;
}

void ReportBuilder::AddStationChapter(const StationData& station, int number, const ReportData& data,
                                      Document& document) const {
  // For the third station the prefix ends in "3", giving headings such as prefix + "3. " + node
  // overview and prefix + "3.1. " + image view.
  const std::string prefix =
      (kind_ == ReportKind::Project ? text::kProjectChapterPrefix : text::kAdapterChapterPrefix) +
      std::to_string(number);
  const std::string station_heading = prefix + ". " + text::kNodeOverview;
  // Subsection bookmarks nest under the station heading, which nests under the report title.
  auto station_section = [&](const char* number_suffix, const char* title) {
    std::string heading = prefix + number_suffix + title;
    return MakeSection(heading, {report_title_, station_heading, heading});
  };

  Section overview = MakeSection(station_heading, {report_title_, station_heading});
  overview.blocks.push_back(KeyValueBlock{station.node_rows});
  // Here the adapter row's height depends on the model's length, not the description's.
  const bool tall = CharacterCount(station.adapter.model) > kNodeOverviewModelChars;
  overview.blocks.push_back(AdapterTable(station.adapter, data.picture_folder, text::kNoDot, tall));
  document.sections.push_back(std::move(overview));

  Section image = station_section(".1. ", text::kImageView);
  PictureBlock pictures;
  for (const fs::path& file : station.pictures) pictures.pictures.push_back(LoadPicture(file));
  image.blocks.push_back(std::move(pictures));
  const Dimension& size = station.dimension;
  image.blocks.push_back(
      TextBlock{StrFormat("%s %s x %s x %s", text::kDimension, size.width.c_str(), size.height.c_str(),
                          size.length.c_str())});
  document.sections.push_back(std::move(image));

  Section map = station_section(".2. ", text::kAddressMap);
  map.blocks.push_back(AddressMapTable(station));
  document.sections.push_back(std::move(map));

  Section parameters = station_section(".3. ", text::kParameters);
  parameters.blocks.push_back(ParameterTable(station));
  document.sections.push_back(std::move(parameters));

  Section inquiry = station_section(".4. ", text::kInquiry);
  inquiry.blocks.push_back(InquiryTable(station.inquiry));
  // Project reports force a page break after each station's inquiry table.
  if (kind_ == ReportKind::Project) inquiry.blocks.push_back(PageBreak{});
  document.sections.push_back(std::move(inquiry));
}

Section ReportBuilder::ProjectInquiry(const ReportData& data) const {
  Section section = MakeSection(text::kProjectInquiry, {report_title_, text::kProjectInquiry});
  section.blocks.push_back(InquiryTable(data.project_inquiry));
  return section;
}

}  // namespace kestrion::report
