// The catalog installed in the program folder loads without a fault.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/catalog.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

TEST(ShippedCatalog, ShippedCatalogLoadsCleanly) {
  const std::filesystem::path dist = KESTRION_TEST_DIST;
  ASSERT_TRUE(std::filesystem::exists(dist / "Products" / "listNA.xml")) << "no shipped catalog in " << dist;
  for (const char* language : {"Eng", "Kor"}) {
    SCOPED_TRACE(language);
    test::RecordingLog log;
    Catalog catalog;
    ASSERT_EQ(catalog.LoadAll(dist, language), 1);
    for (const auto& entry : log.Entries()) {
      EXPECT_EQ(entry.message.find("[Error Code"), std::string::npos) << entry.message;
      EXPECT_EQ(entry.message.find("[Bug]"), std::string::npos) << entry.message;
      // Every MON_INIT default fits its data type.
      EXPECT_EQ(entry.message.find(". Invalid item: "), std::string::npos) << entry.message;
    }
    EXPECT_GE(catalog.Adapters().size(), 5u);
    EXPECT_GE(catalog.ModulesById().size(), 14u);
  }
}

}  // namespace
}  // namespace kestrion
