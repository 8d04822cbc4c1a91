// The "NA && IO List" content filled from a small catalog, offscreen.
#include "catalog_dock.h"

#include <gtest/gtest.h>

#include <QImage>

#include "catalog_fixture.h"

namespace kestrion {
namespace {

TEST(CatalogDock, FolderPerGroupEntryPerAvailableProduct) {
  test::CatalogFolder folder;
  // The second module file is broken: its entry stays, disabled.
  folder.Put("IO/ZA-4102.xml", "<IOProfile>");
  test::RecordingLog log;
  Catalog catalog;
  ASSERT_EQ(catalog.LoadAll(folder.program(), "Eng"), 1);

  CatalogDock dock;
  dock.Populate(catalog);
  ASSERT_EQ(dock.topLevelItemCount(), 3);
  QTreeWidgetItem* adapters = dock.topLevelItem(0);
  EXPECT_EQ(adapters->text(0), "T_GRP_NA text");
  ASSERT_EQ(adapters->childCount(), 1);   // the placeholder adapter has no entry
  EXPECT_EQ(adapters->child(0)->text(0), "ZN-9001");
  EXPECT_EQ(adapters->child(0)->data(0, CatalogDock::kDefinitionIdRole).toString(), "ZN-9001");
  EXPECT_EQ(adapters->child(0)->data(0, CatalogDock::kKindRole).toString(), "NA");
  EXPECT_TRUE(adapters->child(0)->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(adapters->child(0)->icon(0).isNull());

  QTreeWidgetItem* analog_in = dock.topLevelItem(1);
  ASSERT_EQ(analog_in->childCount(), 1);
  EXPECT_EQ(analog_in->child(0)->text(0), "ZA-3104");
  QTreeWidgetItem* analog_out = dock.topLevelItem(2);
  ASSERT_EQ(analog_out->childCount(), 1);
  EXPECT_FALSE(analog_out->child(0)->flags() & Qt::ItemIsEnabled);

  // Groups with other icon numbers get other icons; a second fill replaces the first.
  const QImage in_icon = analog_in->child(0)->icon(0).pixmap(24, 24).toImage();
  const QImage na_icon = adapters->child(0)->icon(0).pixmap(24, 24).toImage();
  EXPECT_NE(in_icon, na_icon);
  EXPECT_EQ(CatalogDock::IconForIndex(3).pixmap(24, 24).toImage(), in_icon);
  dock.Populate(catalog);
  EXPECT_EQ(dock.topLevelItemCount(), 3);
}

}  // namespace
}  // namespace kestrion
