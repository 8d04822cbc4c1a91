// The "Image" tab: the selected station (or module) as a row of product
// pictures under a short data sheet. What is shown comes from the docs
// library's ImageViewModel; this widget only draws it and reports clicks on
// a picture.
#pragma once

#include <QScrollArea>
#include <functional>
#include <vector>

#include "exports/pictures.h"

class QLabel;
class QToolButton;

namespace kestrion {

class ImageView : public QScrollArea {
  Q_OBJECT
 public:
  // lost: whether a monitored adapter has lost its station (its pictures
  // then change to the "-OFF" ones).
  explicit ImageView(std::function<bool(const AdapterNode&)> lost = {}, QWidget* parent = nullptr);

  ImageViewModel& Model() { return model_; }
  // Rebuilds when the node differs from the one shown or force is set.
  int RefreshView(Node* selected, bool force, int view_mode);
  void Reset();
  void Relabel(Node* selected, int view_mode);

  // A picture was clicked: its node.
  std::function<void(Node& node)> on_picture_clicked;

  QLabel* Title() const { return title_; }
  QLabel* Caption(int row) const { return captions_[row]; }
  QLabel* Value(int row) const { return values_[row]; }
  const std::vector<QToolButton*>& Pictures() const { return pictures_; }

 private:
  void ShowContent();
  void ClearPictures();
  void OnPictureClicked(int id);

  ImageViewModel model_;
  QWidget* page_ = nullptr;
  QWidget* canvas_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* captions_[3] = {};
  QLabel* values_[3] = {};
  std::vector<QToolButton*> pictures_;
  std::vector<QLabel*> strips_;
};

}  // namespace kestrion
