/*
 * Fills the catalog tree and starts drags from it. Populate turns each tool box folder into a bold
 * top-level item and each entry into a child item. Each child carries its definition ID and its
 * "NA"/"IO" kind in item data roles. mimeData later reads those roles back to build the drag
 * payload. Icons come from DrawIcon, which paints a numbered module drawing for each icon index.
 */
#include "catalog_dock.h"

#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <map>

namespace kestrion {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Drawn once per index: a grey module body with a coloured label, the index on
// it and a connector strip; adapters (index 0..2 by convention) and modules
// alike, told apart by colour.
QIcon DrawIcon(int index) {
  constexpr int kSize = 32;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Hues spread by the golden angle stay apart for neighbouring indexes.
  const int hue = static_cast<int>((static_cast<unsigned>(index) * 137u + 200u) % 360u);
  // Only the label colour changes with the index; body, pins and text colours are fixed. Worked
  // hues: index 0 gives 200, index 1 gives 337, index 2 gives (274 + 200) % 360 = 114.
  const QColor label = QColor::fromHsv(hue, 170, 205);
  painter.setPen(QColor(0x55, 0x5b, 0x63));
  painter.setBrush(QColor(0xe4, 0xe7, 0xeb));
  painter.drawRoundedRect(QRectF(6.5, 1.5, 19, 29), 3, 3);   // body
  painter.setBrush(label);
  painter.setPen(label.darker(150));
  painter.drawRect(QRectF(8.5, 5.5, 15, 14));                // label
  painter.setPen(QColor(0x55, 0x5b, 0x63));
  for (int pin = 0; pin < 4; ++pin) painter.drawLine(10 + pin * 4, 23, 10 + pin * 4, 28);   // connector
  QFont font = painter.font();
  font.setBold(true);
  // A smaller font for indexes of two or more digits keeps the number inside the 15-pixel-wide
  // label.
  font.setPixelSize(index >= 10 ? 9 : 11);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(8, 5, 16, 15), Qt::AlignCenter, QString::number(index));
  return QIcon(pixmap);
}

}  // namespace

CatalogDock::CatalogDock(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("CatalogToolBox");
  setHeaderHidden(true);
  setIconSize(QSize(24, 24));
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
}

QStringList CatalogDock::mimeTypes() const { return {kEntryMimeType}; }

QMimeData* CatalogDock::mimeData(const QList<QTreeWidgetItem*>& items) const {
  // Returning null starts no drag. That happens for anything but a single item, and for items
  // without a definition ID, which covers group folders and entries whose definition failed to
  // load.
  if (items.size() != 1 || items[0]->data(0, kDefinitionIdRole).toString().isEmpty()) return nullptr;
  auto* data = new QMimeData;
  // The payload is the kind and the ID joined by one newline, for example "IO\n<id>", encoded as
  // UTF-8.
  data->setData(kEntryMimeType, (items[0]->data(0, kKindRole).toString() + "\n" +
                                 items[0]->data(0, kDefinitionIdRole).toString())
                                    .toUtf8());
  return data;
}

QIcon CatalogDock::IconForIndex(int index) { return DrawIcon(index); }

void CatalogDock::Populate(const Catalog& catalog) {
  clear();
  const QIcon folder_icon = style()->standardIcon(QStyle::SP_DirIcon);
  // The cache lives for one Populate call, so each distinct icon index is painted once however
  // many entries share it.
  std::map<int, QIcon> icons;
  for (const ToolBoxFolder& folder : catalog.ToolBox()) {
    auto* group = new QTreeWidgetItem(this, {Q(folder.caption)});
    group->setIcon(0, folder_icon);
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    // Only enabled, not selectable: a folder cannot become the current drag source and shows no
    // selection.
    group->setFlags(Qt::ItemIsEnabled);
    for (const ToolBoxEntry& entry : folder.entries) {
      auto* item = new QTreeWidgetItem(group, {Q(entry.caption)});
      auto icon = icons.find(entry.icon_index);
      if (icon == icons.end()) icon = icons.emplace(entry.icon_index, IconForIndex(entry.icon_index)).first;
      item->setIcon(0, icon->second);
      item->setData(0, kDefinitionIdRole, Q(entry.definition_id));
      // Any folder kind other than DefKind::NA is tagged "IO".
      item->setData(0, kKindRole, folder.kind == DefKind::NA ? QStringLiteral("NA") : QStringLiteral("IO"));
      item->setToolTip(0, Q(entry.text_id));
      // Clearing ItemIsEnabled greys out the entry; its empty ID also makes mimeData refuse it.
      if (entry.definition_id.empty()) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    group->setExpanded(true);
  }
}

}  // namespace kestrion
