// The report document built from the documentation file set: chapters,
// headings, bookmarks, shading and pictures.
#include <gtest/gtest.h>

#include <fstream>

#include "fixture_set.h"
#include "report/file_set.h"
#include "report/page_layout.h"
#include "report/pdf_outline.h"
#include "report/report_builder.h"

namespace kestrion::report {
namespace {

using testing::FixtureSet;

// Loads the copied set; a failure is reported with the failing file and error, and an empty
// ReportData is returned so the test goes on to its own checks.
ReportData LoadFixture(const FixtureSet& set) {
  LoadResult loaded = LoadReportData(set.main_file());
  EXPECT_TRUE(loaded.data) << loaded.failed_file << ": " << loaded.error;
  return loaded.data ? *loaded.data : ReportData{};
}

// Headings in section order, the cover's included as an empty string.
std::vector<std::string> Headings(const Document& document) {
  std::vector<std::string> headings;
  for (const Section& section : document.sections) headings.push_back(section.heading);
  return headings;
}

// Returns the index-th table block of the section; seen advances only on tables because && skips
// it otherwise. Throws out_of_range when there are fewer tables.
const TableBlock& TableOf(const Section& section, size_t index = 0) {
  size_t seen = 0;
  for (const Block& block : section.blocks) {
    if (const auto* table = std::get_if<TableBlock>(&block); table && seen++ == index) return *table;
  }
  throw std::out_of_range("no table");
}

// Shades of data rows only, so group and other rows do not shift the expected sequence.
std::vector<Shade> DataRowShades(const TableBlock& table) {
  std::vector<Shade> shades;
  for (const TableRow& row : table.rows) {
    if (row.kind == TableRow::Kind::Data) shades.push_back(row.shade);
  }
  return shades;
}

// An adapter report holds the first station only.
ReportData AsAdapterReport(ReportData data) {
  data.overview.clear();
  // resize(1) keeps the first station and drops the rest.
  data.stations.resize(1);
  data.project_inquiry.clear();
  return data;
}

// part_count counts the pieces split at the star, so the empty string still counts as one; kind
// and main file are compared only when ok() holds, so the three-part and one-part rows check the
// count alone. The NA prefix selects the adapter kind and the path keeps its space.
TEST(ReportArgumentTest, SplitsAtTheStar) {
  struct Case {
    const char* text;
    size_t parts;
    ReportKind kind;
    const char* main_file;
  };
  for (const Case& c : {Case{"PROJECT*/tmp/prj.xml", 2, ReportKind::Project, "/tmp/prj.xml"},
                        Case{"NA*/tmp/na 1.xml", 2, ReportKind::Adapter, "/tmp/na 1.xml"},
                        Case{"PROJECT*a*b", 3, ReportKind::Project, ""},
                        Case{"PROJECT", 1, ReportKind::Project, ""},
                        Case{"", 1, ReportKind::Project, ""}}) {
    const ReportArgument argument = ParseReportArgument(c.text);
    EXPECT_EQ(argument.part_count, c.parts) << c.text;
    if (argument.ok()) {
      EXPECT_EQ(argument.kind, c.kind) << c.text;
      EXPECT_EQ(argument.main_file, c.main_file) << c.text;
    }
  }
}

TEST(ReportDataTest, ReadsEveryFileOfTheSet) {
  // Reads the main file and every file it names; the picture folder equals the copy's Image folder
  // because the placeholders were filled with that path.
  FixtureSet set;
  const ReportData data = LoadFixture(set);
  EXPECT_EQ(data.project_name, "Plant A");
  EXPECT_EQ(data.date, "2026/03/12");
  EXPECT_EQ(data.picture_folder, set.images());
  ASSERT_EQ(data.overview.size(), 2u);
  EXPECT_EQ(data.overview[1].name, testing::kKoreanStationName);   // EUC-KR in the file
  ASSERT_EQ(data.stations.size(), 2u);
  const StationData& first = data.stations[0];
  ASSERT_EQ(first.node_rows.size(), 5u);
  EXPECT_EQ(first.node_rows[2].name, "Communication");
  EXPECT_EQ(first.adapter.modules.size(), 3u);
  ASSERT_EQ(first.pictures.size(), 1u);
  // Station pictures are resolved in the documentation folder beside the main file.
  EXPECT_EQ(first.pictures[0], set.docs() / "prj20260312 143005_027node1_01.bmp");
  EXPECT_EQ(first.dimension.length, "86");
  ASSERT_EQ(first.map_blocks.size(), 4u);
  EXPECT_EQ(first.map_blocks[0].name, "Line 1");   // the NA_IO block first
  EXPECT_EQ(first.map_blocks[2].rows[1].output_word, "0x0800/01");
  EXPECT_EQ(first.param_blocks[0].rows[1].value, "Clear");
  // The second station's first node row holds the same decoded name as the overview.
  EXPECT_EQ(data.stations[1].node_rows[0].value, testing::kKoreanStationName);
  EXPECT_EQ(data.project_inquiry.size(), 5u);
}

TEST(ReportDataTest, ReadsTheExampleSetOfTheDocumentationExport) {
  // Written by kestrion-cli doc and copied: its NODE_SUB folder is gone, so
  // the files are taken from beside the main file.
  const std::filesystem::path main_file =
      std::filesystem::path(DOCS_FIXTURES) / "fileset" / "prj20261213 191241_639.xml";
  // Read straight from the fixture tree, without a FixtureSet copy.
  const LoadResult loaded = LoadReportData(main_file);
  ASSERT_TRUE(loaded.data) << loaded.failed_file << ": " << loaded.error;
  const ReportData& data = *loaded.data;
  ASSERT_EQ(data.stations.size(), 2u);
  EXPECT_EQ(data.stations[0].adapter.name, "라인 1");
  EXPECT_EQ(data.stations[0].adapter.modules.size(), 14u);
  EXPECT_EQ(data.stations[0].pictures.size(), 2u);
  // The ampersand and angle brackets come back as plain characters in the name.
  EXPECT_EQ(data.stations[1].adapter.name, "Pump & <Valve>");
  EXPECT_FALSE(data.stations[1].map_blocks.empty());
  EXPECT_FALSE(data.project_inquiry.empty());
}

TEST(ReportDataTest, NamesTheFileThatCannotBeRead) {
  FixtureSet set;
  // Removing one referenced file makes the whole load fail, and failed_file names that file.
  std::filesystem::remove(set.docs() / "prj20260312 143005_027param2.xml");
  const LoadResult loaded = LoadReportData(set.main_file());
  EXPECT_FALSE(loaded.data);
  EXPECT_NE(loaded.failed_file.find("param2.xml"), std::string::npos);

  // A main file that does not exist is reported the same way, by its own name.
  const LoadResult missing_main = LoadReportData(set.docs() / "none.xml");
  EXPECT_FALSE(missing_main.data);
  EXPECT_NE(missing_main.failed_file.find("none.xml"), std::string::npos);
}

TEST(ReportDataTest, RefusesFileNamesOutsideTheDocumentationFolder) {
  FixtureSet set;
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is loaded.
  std::ofstream(set.docs() / "evil.xml")
      << "<?xml version=\"1.0\"?><PROJECT><NODE_SUB path=\"" << set.docs().string()
      << "\"><Node node_file=\"../../etc/passwd\" map_file=\"a\" param_file=\"b\" inquiry_file=\"c\"/>"
         "</NODE_SUB></PROJECT>";
  // node_file climbs out of the folder with ../, which the load refuses with the error text
  // checked below.
  const LoadResult loaded = LoadReportData(set.docs() / "evil.xml");
  EXPECT_FALSE(loaded.data);
  EXPECT_NE(loaded.error.find("not a plain file name"), std::string::npos);
}

TEST(ReportBuilderTest, AdapterReportHasOneChapterNumberedOne) {
  FixtureSet set;
  // The adapter report keeps one station, so its sections are the cover and the five parts of
  // chapter 1.1.
  const Document document = ReportBuilder(ReportKind::Adapter, ReportTarget::Print).Build(AsAdapterReport(LoadFixture(set)));
  EXPECT_EQ(Headings(document), (std::vector<std::string>{"", "1.1. Node Overview", "1.1.1. Image View",
                                                          "1.1.2. Address Map", "1.1.3. Parameters",
                                                          "1.1.4. Inquiry"}));
  // The cover's first block carries the long title, while the shorter report_title heads the
  // bookmarks.
  EXPECT_EQ(std::get<TextBlock>(document.sections[0].blocks[0]).text, "Varnex Network Adapter Report");
  EXPECT_EQ(document.report_title, "Network Adapter Report");
  // A bookmark is the path from the report title through the chapter to the section.
  EXPECT_EQ(document.sections[5].bookmark,
            (std::vector<std::string>{"Network Adapter Report", "1.1. Node Overview", "1.1.4. Inquiry"}));
  // Only project reports break the page after a station's order list.
  EXPECT_FALSE(std::holds_alternative<PageBreak>(document.sections[5].blocks.back()));
}

TEST(ReportBuilderTest, TwoStationsGiveTheBookmarkTree) {
  FixtureSet set;
  // Sections 0 to 6 are the cover, the project overview and the first station's overview, picture,
  // map, parameter and inquiry sections; section 6 ends in a page break.
  const Document document = ReportBuilder(ReportKind::Project, ReportTarget::Print).Build(LoadFixture(set));
  EXPECT_EQ(std::get<TextBlock>(document.sections[0].blocks[0]).text, "Varnex Project Report");
  EXPECT_TRUE(std::holds_alternative<PageBreak>(document.sections[6].blocks.back()));

  // The outline takes its positions from the print layout of the same document.
  const std::vector<OutlineNode> tree = BuildOutline(document, LayOutDocument(document, LayoutStyle::Print));
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].title, "Project Report");
  std::vector<std::string> chapters;
  for (const OutlineNode& node : tree[0].children) chapters.push_back(node.title);
  // Each station's node overview is a chapter; the project parts are numbered 1 and 3 around them.
  EXPECT_EQ(chapters, (std::vector<std::string>{"1. Project Overview", "2.1. Node Overview", "2.2. Node Overview",
                                                "3. Project Inquiry"}));
  for (int station = 1; station <= 2; ++station) {
    const OutlineNode& chapter = tree[0].children[station];
    std::vector<std::string> sections;
    for (const OutlineNode& node : chapter.children) sections.push_back(node.title);
    const std::string n = "2." + std::to_string(station);
    EXPECT_EQ(sections, (std::vector<std::string>{n + ".1. Image View", n + ".2. Address Map", n + ".3. Parameters",
                                                  n + ".4. Inquiry"}));
  }
  // The project overview has no sub-entries.
  EXPECT_TRUE(tree[0].children[0].children.empty());
}

TEST(ReportBuilderTest, RowShading) {
  FixtureSet set;
  const Document document = ReportBuilder(ReportKind::Project, ReportTarget::Print).Build(LoadFixture(set));
  // Adapter row unshaded, then grey, white, grey for the modules.
  const TableBlock& overview = TableOf(document.sections[1]);
  EXPECT_EQ(DataRowShades(overview), (std::vector<Shade>{Shade::None, Shade::Grey, Shade::White, Shade::Grey}));
  // One NA channel, then the modules' channels: the count runs on across the blocks.
  EXPECT_EQ(DataRowShades(TableOf(document.sections[4])),
            (std::vector<Shade>{Shade::White, Shade::Yellow, Shade::White, Shade::Yellow, Shade::White,
                                Shade::Yellow, Shade::White}));
  // The parameter rows alternate as well, starting white.
  EXPECT_EQ(DataRowShades(TableOf(document.sections[5])),
            (std::vector<Shade>{Shade::White, Shade::Yellow, Shade::White, Shade::Yellow, Shade::White}));
  // Inquiry rows are numbered from 1 in their first cell and start white.
  const TableBlock& inquiry = TableOf(document.sections[6]);
  EXPECT_EQ(DataRowShades(inquiry).front(), Shade::White);
  EXPECT_EQ(inquiry.rows[0].cells[0], "1");
  EXPECT_EQ(inquiry.rows[1].cells[0], "2");
}

TEST(ReportBuilderTest, PicturesAndTallRows) {
  FixtureSet set;
  ReportData data = LoadFixture(set);
  // A 41-character description and a 36-character model make the first overview row and the node
  // adapter row tall.
  data.overview[0].description = std::string(41, 'd');
  data.stations[0].adapter.model = "R" + std::string(35, 'm');
  const Document document = ReportBuilder(ReportKind::Project, ReportTarget::Print).Build(data);

  const TableBlock& overview = TableOf(document.sections[1]);
  EXPECT_TRUE(overview.rows[0].tall);
  // Picture sizes come from the BMP headers; NA.bmp is 20 wide.
  ASSERT_TRUE(overview.rows[0].picture && overview.rows[0].picture->size);
  EXPECT_EQ(overview.rows[0].picture->size->width, 20);               // NA.bmp
  EXPECT_TRUE(overview.rows[1].picture->size.has_value());            // SDI.bmp
  EXPECT_FALSE(overview.rows[2].picture->size.has_value());           // no SDO.bmp: empty place
  // The second table of the overview section keeps normal row height.
  EXPECT_FALSE(TableOf(document.sections[1], 1).rows[0].tall);

  const TableBlock& node_adapter = TableOf(document.sections[2]);
  EXPECT_TRUE(node_adapter.rows[0].tall);
  // The adapter picture is taken from the copy's Image folder.
  EXPECT_EQ(node_adapter.rows[0].picture->file, set.images() / "RNA.bmp");

  // The picture view section opens with the station pictures, the first one 120 wide by its
  // header.
  const auto& pictures = std::get<PictureBlock>(document.sections[3].blocks[0]);
  ASSERT_EQ(pictures.pictures.size(), 1u);
  EXPECT_EQ(pictures.pictures[0].size->width, 120);
  // The dimension line joins width, height and length in that order.
  EXPECT_EQ(std::get<TextBlock>(document.sections[3].blocks[1]).text,
            "Dimension (Width x Height x Length) : 76 x 100 x 86");
}

TEST(ReportBuilderTest, WorkbookReportHasNoCoverAndNoBookmarks) {
  FixtureSet set;
  // A workbook report starts straight at the project overview and ends at the project inquiry.
  const Document document = ReportBuilder(ReportKind::Project, ReportTarget::Workbook).Build(LoadFixture(set));
  EXPECT_EQ(document.sections.front().heading, "1. Project Overview");
  EXPECT_EQ(document.sections.back().heading, "3. Project Inquiry");
  // No section carries a bookmark path in a workbook.
  for (const Section& section : document.sections) EXPECT_TRUE(section.bookmark.empty()) << section.heading;
}

TEST(BmpSizeTest, ReadsHeadersAndRefusesOthers) {
  FixtureSet set;
  // Width and height come from the BMP header: 10 by 40.
  const std::optional<PictureSize> size = ReadBmpSize(set.images() / "SDI.bmp");
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 10);
  EXPECT_EQ(size->height, 40);
  EXPECT_FALSE(ReadBmpSize(set.images() / "missing.bmp"));
  // An XML file and an absent file both give no size instead of failing.
  EXPECT_FALSE(ReadBmpSize(set.main_file()));
}

}  // namespace
}  // namespace kestrion::report
