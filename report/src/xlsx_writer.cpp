/*
 * Writes a Workbook to an .xlsx file with libxlsxwriter. XlsxBuilder adds each sheet under a name
 * that is unique regardless of case, and sets fixed column widths and the given row heights. It
 * writes every cell with a format shared by all cells of the same font size, bold and fill, and
 * inserts pictures converted to PNG once per file. WriteXlsx builds into a temporary file beside
 * the target and renames it over the target only when building and closing succeed; otherwise the
 * temporary file is removed.
 */
#include "report/xlsx_writer.h"

#include <unistd.h>

#include <map>
#include <set>
#include <tuple>

#include <xlsxwriter.h>

#include "core/text.h"

namespace kestrion::report {
namespace {

namespace fs = std::filesystem;

// Column widths in characters: names and descriptions get room, the address
// columns less.
constexpr double kColumnWidths[] = {24, 18, 14, 14, 14, 10, 14, 10, 14, 14};

class XlsxBuilder {
 public:
  // to_png is held by reference and must outlive the builder.
  XlsxBuilder(lxw_workbook* book, const PngConverter& to_png) : book_(book), to_png_(to_png) {}

  void AddSheet(const Worksheet& sheet) {
    lxw_worksheet* out = workbook_add_worksheet(book_, UniqueName(sheet.name).c_str());
    if (out == nullptr) throw std::runtime_error("cannot add worksheet \"" + sheet.name + "\"");
    for (size_t c = 0; c < std::size(kColumnWidths); ++c) {
      worksheet_set_column(out, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), kColumnWidths[c], nullptr);
    }
    // Worksheet rows and columns are 1-based and libxlsxwriter's are 0-based, hence the - 1.
    for (const auto& [row, height] : sheet.row_heights) worksheet_set_row(out, row - 1, height, nullptr);
    for (const auto& [row, cells] : sheet.rows) {
      for (const auto& [column, cell] : cells) WriteCell(out, row - 1, static_cast<lxw_col_t>(column - 1), cell);
    }
    for (const WorkbookPicture& picture : sheet.pictures) InsertPicture(out, picture);
  }

 private:
  void WriteCell(lxw_worksheet* out, lxw_row_t row, lxw_col_t column, const WorkbookCell& cell) {
    lxw_format* format = Format(cell);
    // Empty text is written as a blank cell so that its format, such as a fill, still shows.
    if (cell.text.empty()) {
      worksheet_write_blank(out, row, column, format);
    } else {
      worksheet_write_string(out, row, column, cell.text.c_str(), format);
    }
  }

  lxw_format* Format(const WorkbookCell& cell) {
    // A missing fill is keyed as 0xFFFFFFFF; each distinct key creates one format on first use,
    // and later cells reuse it.
    const auto key = std::make_tuple(cell.font_size, cell.bold, cell.fill.value_or(0xFFFFFFFFu));
    auto [it, inserted] = formats_.try_emplace(key, nullptr);
    if (inserted) {
      lxw_format* format = workbook_add_format(book_);
      format_set_font_size(format, cell.font_size);
      if (cell.bold) format_set_bold(format);
      if (cell.fill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, static_cast<lxw_color_t>(*cell.fill));
      }
      it->second = format;
    }
    return it->second;
  }

  void InsertPicture(lxw_worksheet* out, const WorkbookPicture& picture) {
    const std::string* png = Png(picture.file);
    // A file that cannot be converted, or a missing converter, leaves the picture out without
    // failing the sheet.
    if (png == nullptr) return;
    lxw_image_options options = {};
    options.x_offset = 2;
    options.y_offset = 1;
    options.x_scale = picture.scale;
    options.y_scale = picture.scale;
    worksheet_insert_image_buffer_opt(out, picture.row - 1, static_cast<lxw_col_t>(picture.column - 1),
                                      reinterpret_cast<const unsigned char*>(png->data()), png->size(), &options);
  }

  // Converted once per file; the bytes stay alive until the workbook is closed.
  const std::string* Png(const fs::path& file) {
    // Failed conversions are cached as nullopt too, so each file is tried only once.
    auto [it, inserted] = pngs_.try_emplace(file.string());
    if (inserted) it->second = to_png_ ? to_png_(file) : std::nullopt;
    return it->second ? &*it->second : nullptr;
  }

  std::string UniqueName(const std::string& name) {
    std::string candidate = name;
    // Names are compared after ASCII lower-casing. A clash appends " (2)", " (3)" and so on,
    // trimming the base so the result stays within 31 characters; a second "Map" becomes "Map
    // (2)".
    for (int n = 2; used_names_.count(ToLowerAscii(candidate)) != 0; ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      candidate = WorksheetName(name.substr(0, 31 - std::min<size_t>(31, suffix.size())) + suffix);
    }
    used_names_.insert(ToLowerAscii(candidate));
    return candidate;
  }

  lxw_workbook* book_;
  const PngConverter& to_png_;
  std::map<std::tuple<double, bool, uint32_t>, lxw_format*> formats_;
  std::map<std::string, std::optional<std::string>> pngs_;
  std::set<std::string> used_names_;
};

fs::path TemporaryBeside(const fs::path& file) {
  fs::path temporary = file;
  // Appends the process id, so "report.xlsx" becomes "report.xlsx.~tmp" followed by the id.
  temporary += ".~tmp" + std::to_string(getpid());
  return temporary;
}

}  // namespace

XlsxResult WriteXlsx(const Workbook& workbook, const fs::path& file, const PngConverter& to_png) {
  const fs::path temporary = TemporaryBeside(file);
  lxw_workbook* book = workbook_new(temporary.c_str());
  if (book == nullptr) return {false, "cannot create " + temporary.string()};
  XlsxResult result;
  try {
    XlsxBuilder builder(book, to_png);
    for (const Worksheet& sheet : workbook.sheets) builder.AddSheet(sheet);
  } catch (const std::exception& failure) {
    result.error = failure.what();
  }
  // libxlsxwriter writes the file when the workbook is closed, so close runs even after a build
  // error, but its error counts only when building succeeded.
  const lxw_error closed = workbook_close(book);
  if (result.error.empty() && closed != LXW_NO_ERROR) result.error = lxw_strerror(closed);
  std::error_code ec;
  if (result.error.empty()) {
    fs::rename(temporary, file, ec);
    if (ec) result.error = ec.message();
  }
  if (!result.error.empty()) {
    // Any failure removes the temporary file; an error from that removal is ignored.
    fs::remove(temporary, ec);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace kestrion::report
