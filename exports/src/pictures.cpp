/*
 * Loads node bitmaps from an image folder, falling back to a placeholder, and uses them in two
 * ways. ComposeStationPictures and SaveStationPictures lay out an adapter and its modules in
 * width-limited rows and write each row as a numbered bitmap. ImageViewModel builds the content of
 * an image view for a selected adapter or module. The view model keeps layout state in next_x_ and
 * common_top_ across AddPicture calls, so Reset must run before a new node is shown, and pictures
 * go in left to right. A monitored adapter reported lost by the lost_ callback switches to the off
 * pictures and a red title.
 */
#include "exports/pictures.h"

#include <algorithm>

#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "exports/messages.h"

namespace kestrion {
namespace {

// Blank border added on every side of each composed row.
constexpr int kRowMargin = 10;
constexpr const char* kFirstPictureSuffix = "_00.bmp";

// The adapter first, then its modules in slot order.
std::vector<const Node*> StationNodes(const AdapterNode& adapter) {
  std::vector<const Node*> nodes{&adapter};
  for (const auto& module : adapter.Modules()) nodes.push_back(module.get());
  return nodes;
}

// Takes only the leading integer of a catalog text value, narrowed to int.
int Numeric(const std::string& text) { return static_cast<int>(LeadingInt(text)); }

}  // namespace

std::filesystem::path NodePictureFile(const std::filesystem::path& image_folder, std::string_view graphic_file,
                                      bool off) {
  // The off variant inserts kOffSuffix before the extension, so a graphic name G gives G.bmp, or
  // G, the suffix, then .bmp.
  return image_folder / (std::string(graphic_file) + (off ? docmsg::kOffSuffix : "") + ".bmp");
}

std::optional<RgbImage> LoadNodePicture(const std::filesystem::path& image_folder, const Node& node, bool off) {
  const std::string graphic = node.GetGraphicFile();
  // A node with no graphic file is skipped silently; only failed reads are logged.
  if (graphic.empty()) return std::nullopt;
  const std::filesystem::path file = NodePictureFile(image_folder, graphic, off);
  if (std::optional<RgbImage> picture = ReadBmp(file)) return picture;
  LogKestrion(LogCategory::Error,
              StrFormat(docmsg::kCannotLoadPicture, doccode::kCannotLoadPicture, file.string().c_str()));
  // The placeholder is tried in the same on or off variant as the picture that failed.
  const std::filesystem::path placeholder = NodePictureFile(image_folder, docmsg::kPlaceholderPicture, off);
  if (std::optional<RgbImage> picture = ReadBmp(placeholder)) return picture;
  LogKestrion(LogCategory::Error,
              StrFormat(docmsg::kCannotLoadPicture, doccode::kCannotLoadPicture, placeholder.string().c_str()));
  return std::nullopt;
}

std::vector<RgbImage> ComposeStationPictures(const AdapterNode& adapter, const std::filesystem::path& image_folder,
                                             int width_limit) {
  std::vector<std::vector<RgbImage>> rows;
  std::vector<int> row_widths;
  int tallest = 0;
  for (const Node* node : StationNodes(adapter)) {
    std::optional<RgbImage> picture = LoadNodePicture(image_folder, *node);
    if (!picture) continue;
    const int w = picture->Width();
    // A new row starts when the next picture would push the row past width_limit; zero means no
    // limit. With limit 100 and widths 60, 50, 40, the 60 fills row one, 50 starts row two and 40
    // joins it for 90. A picture wider than the limit ends up alone in its row.
    if (rows.empty() || (width_limit != 0 && row_widths.back() + w > width_limit)) {
      rows.emplace_back();
      row_widths.push_back(0);
    }
    row_widths.back() += w;
    tallest = std::max(tallest, picture->Height());
    rows.back().push_back(std::move(*picture));
  }
  std::vector<RgbImage> images;
  for (size_t r = 0; r < rows.size(); ++r) {
    // Every row takes the height of the tallest picture in the whole station, so all rows share
    // one height. The example rows become 80 and 110 pixels wide once 2 * kRowMargin is added.
    RgbImage image(row_widths[r] + 2 * kRowMargin, tallest + 2 * kRowMargin);
    int x = kRowMargin;
    for (const RgbImage& picture : rows[r]) {
      image.Draw(picture, x, kRowMargin);
      x += picture.Width();
    }
    images.push_back(std::move(image));
  }
  return images;
}

PictureFiles SaveStationPictures(const std::filesystem::path& folder, std::string_view first_name, int width_limit,
                            const AdapterNode& adapter, const std::filesystem::path& image_folder) {
  PictureFiles result;
  const std::vector<RgbImage> rows = ComposeStationPictures(adapter, image_folder, width_limit);
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string name =
        ReplaceAll(first_name, kFirstPictureSuffix, StrFormat("_%02d.bmp", static_cast<int>(r + 1)));
    const FileWriteResult written = WriteFileAtomically(folder / name, EncodeBmp24(rows[r]));
    // Stops at the first failed write; files written before it stay on disk and remain listed in
    // names.
    if (!written.ok) {
      result.ok = false;
      result.failed_path = folder / name;
      result.failure = written;
      return result;
    }
    result.names.push_back(name);
  }
  return result;
}

// --- Image view ---

bool ImageViewModel::Lost(const AdapterNode* adapter) const {
  // Only a monitoring adapter can be lost, and only when the lost_ callback is set and reports it.
  return adapter != nullptr && adapter->Monitoring() && lost_ && lost_(*adapter);
}

int ImageViewModel::RefreshView(Node* selected, bool force, int view_mode) {
  // Returns 2 when nothing is redrawn and 1 after a new view is built.
  if (selected == nullptr) return 2;
  // The node already on show is rebuilt only when force is set.
  if (selected == shown_ && !force) return 2;
  Reset();
  shown_ = selected;
  if (auto* adapter = dynamic_cast<AdapterNode*>(selected)) {
    ShowAdapter(*adapter, view_mode);
  } else if (auto* module = dynamic_cast<ModuleNode*>(selected)) {
    ShowModule(*module, view_mode);
  } else {
    // Other node types still reset the view and become shown_, so the view is left empty.
    return 2;
  }
  return 1;
}

void ImageViewModel::Reset() {
  shown_ = nullptr;
  content_ = {};
  next_x_ = kLeftMargin;
}

void ImageViewModel::Relabel(Node* selected, int view_mode) {
  // Only the title is refreshed, and only for the device already on show.
  if (selected != nullptr && selected == shown_ && selected->IsDevice()) {
    content_.title = selected->TreeLabel(view_mode);
  }
}

Node* ImageViewModel::PictureNode(int id) const {
  // Picture ids count from kPictureIdBase; ids outside the placed pictures give null.
  const int k = id - kPictureIdBase;
  if (k < 0 || k >= static_cast<int>(content_.pictures.size())) return nullptr;
  return content_.pictures[static_cast<size_t>(k)].node;
}

void ImageViewModel::AddPicture(Node& node, bool off, int id, std::string strip) {
  std::optional<RgbImage> picture = LoadNodePicture(image_folder_, node, off);
  if (!picture) return;
  // Pictures stand on a common bottom line; a model with "R" as its third
  // character hangs from the top edge of the picture before it.
  const std::string model = node.GetModelName();
  const bool hangs = model.size() > 2 && (model[2] == 'R' || model[2] == 'r');
  // common_top_ carries over between calls, so a hanging picture takes the top of the last
  // standing one. With bottom line B, a 100-high adapter sets top B-100, and a hanging module
  // after it is drawn from B-100 downward.
  if (!hangs) common_top_ = kBottomLine - picture->Height();
  ViewPicture placed;
  placed.node = &node;
  placed.id = id;
  placed.x = next_x_;
  placed.top = common_top_;
  placed.strip = std::move(strip);
  // Pictures sit side by side; next_x_ advances by each width whether or not the picture hangs.
  next_x_ += picture->Width();
  placed.image = std::move(*picture);
  content_.pictures.push_back(std::move(placed));
}

void ImageViewModel::ShowAdapter(AdapterNode& adapter, int view_mode) {
  const bool off = Lost(&adapter);
  AddPicture(adapter, off, kPictureIdBase, "");
  const NADef* def = adapter.Def();
  // Without a definition the budget and length start at 0. Each module with a definition adds its
  // power expansion to the budget, and its dissipation and dimension to the totals. Example: a
  // budget of 500 and modules dissipating 120 and 80 show a consumption of 200 against 500.
  int budget = def ? Numeric(def->max_power_for_ios.value) : 0;
  int consumption = 0;
  int length = def ? Numeric(def->dimension.value) : 0;
  int k = 0;
  for (const auto& module : adapter.Modules()) {
    // k counts every module from 1, with or without a definition, and numbers its picture id and
    // strip text.
    ++k;
    if (const IODef* io = module->Def()) {
      budget += io->system_pwr_expansion;
      consumption += Numeric(io->power_dissipation.value);
      length += Numeric(io->dimension.value);
    }
    AddPicture(*module, off, kPictureIdBase + k, StrFormat("%d", k));
  }
  content_.title = adapter.TreeLabel(view_mode);
  content_.title_red = off;
  content_.captions[0] = docmsg::kCaptionDescription;
  content_.values[0] = adapter.GetInfoText();
  // Totals appear only when modules exist. Otherwise the key spec caption has no value and the
  // third line shows the long address text.
  if (!adapter.Modules().empty()) {
    content_.captions[1] = docmsg::kCaptionTotalCurrent;
    content_.values[1] = StrFormat(docmsg::kTotalCurrent, consumption, budget);
    content_.captions[2] = docmsg::kCaptionTotalSize;
    content_.values[2] = StrFormat(docmsg::kTotalSize, def ? def->width.c_str() : "", def ? def->height.c_str() : "",
                                   length);
  } else {
    content_.captions[1] = docmsg::kCaptionKeySpec;
    content_.captions[2] = docmsg::kCaptionCommInfo;
    content_.values[2] = adapter.AddressTextLong();
  }
}

void ImageViewModel::ShowModule(ModuleNode& module, int view_mode) {
  const bool off = Lost(module.Adapter());
  // A module shown alone carries its position number as strip text.
  AddPicture(module, off, kPictureIdBase, StrFormat("%d", module.PositionNumber()));
  content_.title = module.TreeLabel(view_mode);
  content_.title_red = off;
  content_.captions[0] = docmsg::kCaptionDescription;
  content_.values[0] = module.GetInfoText();
  content_.captions[1] = docmsg::kCaptionKeySpec;
  const IODef* def = module.Def();
  content_.values[1] = def ? def->key_spec : std::string();
  content_.values[2] = StrFormat(docmsg::kPowerDissipation, def ? def->power_dissipation.value.c_str() : "");
}

}  // namespace kestrion
