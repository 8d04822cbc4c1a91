// The report as a document: sections with a heading, a bookmark path and
// blocks. Renderers (preview, PDF, workbook) only lay out and draw it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "report/file_set.h"

namespace kestrion::report {

enum class Shade { None, White, Grey, Yellow };

// Background colour of a shade as 0xRRGGBB; nullopt for no fill.
std::optional<uint32_t> ShadeColour(Shade shade);

struct PictureSize {
  int width = 0;
  int height = 0;
};

// Width and height in pixels from a BMP file's headers; nullopt when the file
// cannot be read or is not a BMP.
std::optional<PictureSize> ReadBmpSize(const std::filesystem::path& file);

// A picture place. size is empty when the file cannot be loaded: the place
// then stays empty.
struct Picture {
  std::filesystem::path file;
  std::optional<PictureSize> size;
};

struct TextBlock {
  std::string text;
  int font_size = 10;
  bool bold = false;
};

struct KeyValueBlock {
  std::vector<NameValue> rows;
};

struct Column {
  std::string caption;
  std::string group;      // caption spanning neighbouring columns of the same group
  double width = 1;       // relative width
};

struct TableRow {
  enum class Kind { Data, Group };
  Kind kind = Kind::Data;
  std::vector<std::string> cells;   // a Group row has one cell, its title
  Shade shade = Shade::None;
  bool tall = false;                // laid out higher so that long text wraps
  std::optional<Picture> picture;   // drawn in the first column
};

struct TableBlock {
  std::vector<Column> columns;
  std::vector<TableRow> rows;
};

struct PictureBlock {
  std::vector<Picture> pictures;
};

struct PageBreak {};

using Block = std::variant<TextBlock, KeyValueBlock, TableBlock, PictureBlock, PageBreak>;

struct Section {
  std::string heading;                 // empty for the cover
  std::vector<std::string> bookmark;   // levels from the root; empty: no bookmark
  std::vector<Block> blocks;
  bool cover = false;
};

struct Document {
  ReportKind kind = ReportKind::Project;
  std::string report_title;   // root of the bookmark tree
  std::vector<Section> sections;
};

}  // namespace kestrion::report
