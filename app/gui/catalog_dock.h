// The content of the "NA && IO List" tool box: a folder per catalog group and
// an entry per available product, with an icon per group icon number.
#pragma once

#include <QIcon>
#include <QTreeWidget>

#include "catalog/catalog.h"

namespace kestrion {

class CatalogDock : public QTreeWidget {
  Q_OBJECT

 public:
  // Data roles of an entry item.
  static constexpr int kDefinitionIdRole = Qt::UserRole;   // ID of the definition ("" when it failed to load)
  static constexpr int kKindRole = Qt::UserRole + 1;       // "NA" or "IO"

  // The drag format of an entry: "<kind>\n<definition ID>".
  static constexpr const char* kEntryMimeType = "application/x-kestrion-catalog-entry";

  explicit CatalogDock(QWidget* parent = nullptr);

  // Rebuilds the folders and entries from the catalog's tool box content.
  // Entries whose definition did not load are shown disabled.
  void Populate(const Catalog& catalog);

  // The icon of a group icon number: a small module drawing, its label colour
  // and number distinct per index.
  static QIcon IconForIndex(int index);

  // Entries are dragged onto the "Project Window" to add them.
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

}  // namespace kestrion
