// The "Address Map" tab: the two image mode texts, the grid of slot and
// channel rows, and the note under it. The rows come from the online
// library's AddressMapViewModel; this widget only draws them.
#pragma once

#include <QWidget>

#include "online/address_map_view.h"

class QLineEdit;
class QTreeWidget;

namespace kestrion {

class AddressMapView : public QWidget {
  Q_OBJECT
 public:
  explicit AddressMapView(QWidget* parent = nullptr);

  void Show(const AddrMapGrid& grid);

  QTreeWidget* Grid() const { return grid_; }
  QLineEdit* InputMode() const { return input_mode_; }
  QLineEdit* OutputMode() const { return output_mode_; }

 private:
  QLineEdit* input_mode_ = nullptr;
  QLineEdit* output_mode_ = nullptr;
  QTreeWidget* grid_ = nullptr;
};

}  // namespace kestrion
