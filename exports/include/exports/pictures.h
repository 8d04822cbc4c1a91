// Station pictures: the product pictures of an adapter and its modules side by
// side, as the Image tab shows them (with a short data sheet) and as the
// documentation writes them into BMP files, wrapped into rows at a width limit.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "exports/bitmap.h"
#include "project/nodes.h"

namespace kestrion {

// Width limit of the station pictures in the documentation.
inline constexpr int kDocPictureWidthLimit = 580;

// "<image folder>/<graphic file>.bmp", or the "-OFF" picture.
std::filesystem::path NodePictureFile(const std::filesystem::path& image_folder, std::string_view graphic_file,
                                      bool off = false);

// The picture of a node. One that cannot be loaded is logged (-1016) and the
// placeholder picture is used instead; nullopt when the node names no picture
// or the placeholder cannot be loaded either.
std::optional<RgbImage> LoadNodePicture(const std::filesystem::path& image_folder, const Node& node,
                                        bool off = false);

// The station's pictures (adapter first, then its modules in slot order) as
// rows: a picture that makes the row wider than width_limit opens the next
// row (0: one row). Every row is as tall as the tallest picture plus a
// 10-pixel white margin on each side, so no picture is cut.
std::vector<RgbImage> ComposeStationPictures(const AdapterNode& adapter, const std::filesystem::path& image_folder,
                                             int width_limit);

// The station's picture files: first_name holds "_00.bmp", which becomes
// "_01.bmp", "_02.bmp", ... per row, in folder.
struct PictureFiles {
  bool ok = true;
  std::vector<std::string> names;        // written, in order
  std::filesystem::path failed_path;     // the file that could not be written
  FileWriteResult failure;
};
PictureFiles SaveStationPictures(const std::filesystem::path& folder, std::string_view first_name, int width_limit,
                            const AdapterNode& adapter, const std::filesystem::path& image_folder);

// --- The Image tab's content ---

inline constexpr int kPictureIdBase = 5000;

struct ViewPicture {
  Node* node = nullptr;
  int id = kPictureIdBase;
  RgbImage image;
  int x = 0;
  int top = 0;
  std::string strip;    // caption strip above the picture
};

struct ImageViewContent {
  std::string title;
  bool title_red = false;   // the adapter is monitored and has lost its station
  std::string captions[3];
  std::string values[3];
  std::vector<ViewPicture> pictures;
};

class ImageViewModel {
 public:
  static constexpr int kLeftMargin = 20;
  static constexpr int kBottomLine = 350;
  static constexpr int kStripHeight = 14;

  // lost: whether a monitored adapter has no communication (its pictures
  // change to the "-OFF" ones and the title turns red).
  ImageViewModel(std::filesystem::path image_folder, std::function<bool(const AdapterNode&)> lost = {})
      : image_folder_(std::move(image_folder)), lost_(std::move(lost)) {}

  // Rebuilds for the selected node when it is not the node shown or force is
  // set. 1 shown; 2 nothing (more) to show.
  int RefreshView(Node* selected, bool force, int view_mode);
  // Forgets everything shown (a project was closed or deleted).
  void Reset();
  // The folder the pictures are read from (known once the program has started).
  void SetImageFolder(std::filesystem::path folder) { image_folder_ = std::move(folder); }
  // The title after a change of the tree view mode.
  void Relabel(Node* selected, int view_mode);

  const ImageViewContent& Content() const { return content_; }
  const Node* ShownNode() const { return shown_; }
  // The node of a picture id, or null for an id beyond the pictures.
  Node* PictureNode(int id) const;

 private:
  void AddPicture(Node& node, bool off, int id, std::string strip);
  void ShowAdapter(AdapterNode& adapter, int view_mode);
  void ShowModule(ModuleNode& module, int view_mode);
  bool Lost(const AdapterNode* adapter) const;

  std::filesystem::path image_folder_;
  std::function<bool(const AdapterNode&)> lost_;
  Node* shown_ = nullptr;
  ImageViewContent content_;
  int common_top_ = 126;
  int next_x_ = kLeftMargin;
};

}  // namespace kestrion
