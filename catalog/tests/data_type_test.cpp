/*
 * Tests the data-type name and size tables, product-id parsing, the plain file-name check and the
 * mapping of driver file names to library paths, each as a table of inputs and expected results.
 */
#include <gtest/gtest.h>

#include "catalog/data_type.h"
#include "catalog/driver_file.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

TEST(DataType, NamesAndSizes) {
  struct Case {
    const char* name;
    DataTypeCode code;
    int length;
    int bytes;
  };
  // Names match regardless of case and surrounding spaces. Bit types round up to whole bytes (12
  // bits give 2, 5 give 1), other types multiply the length by the element size (Integer16 × 2 =
  // 4), and unknown names give Undefined with size 0.
  const Case cases[] = {
      {"Bit", DataTypeCode::Bit, 5, 1},           {" bitarea ", DataTypeCode::BitArea, 12, 2},
      {"BitArea", DataTypeCode::BitArea, 8, 1},   {"INTEGER8", DataTypeCode::Integer8, 3, 3},
      {"Integer16", DataTypeCode::Integer16, 2, 4}, {"Unsigned32", DataTypeCode::Unsigned32, 2, 8},
      {"Unsigned64", DataTypeCode::Unsigned64, 1, 8}, {"Float16", DataTypeCode::Float16, 1, 2},
      {"Float64", DataTypeCode::Float64, 2, 16},  {"String", DataTypeCode::String, 16, 16},
      {"ByteArea", DataTypeCode::ByteArea, 6, 6}, {"IPAddr", DataTypeCode::IPAddr, 4, 4},
      {"Word", DataTypeCode::Undefined, 4, 0},    {"", DataTypeCode::Undefined, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DataTypeFromName(c.name), c.code);
    EXPECT_EQ(DataTypeByteSize(c.code, c.length), c.bytes);
  }
  EXPECT_STREQ(DataTypeName(DataTypeCode::IPAddr), "IPAddr");
  EXPECT_STREQ(DataTypeName(99), "Undefined");
}

TEST(DataType, ProductIdForms) {
  // Digits are read as hex with or without 0x, so "3165" is 0x3165; parsing stops at the first
  // non-hex character and keeps only the low 16 bits.
  EXPECT_EQ(ParseProductId("0X3165"), 0x3165);
  EXPECT_EQ(ParseProductId("3165"), 0x3165);
  EXPECT_EQ(ParseProductId(" 0xab12 "), 0xAB12);
  EXPECT_EQ(ParseProductId("ab12"), ParseProductId("0XAB12"));
  EXPECT_EQ(ParseProductId("0"), 0);
  EXPECT_EQ(ParseProductId(""), 0);
  EXPECT_EQ(ParseProductId("0x"), 0);
  EXPECT_EQ(ParseProductId("12G4"), 0x12);        // leading hex digits only
  EXPECT_EQ(ParseProductId("123456"), 0x3456);    // held as 16 bits
}

TEST(DataType, OnlyPlainFileNamesAndTheDriverLibrary) {
  // Only "ZN-9001.xml" passes; "a..b" is rejected even though it has no separator.
  for (const char* ok : {"ZN-9001.xml", "a..b"}) {
    EXPECT_EQ(IsPlainFileName(ok), std::string(ok) == "ZN-9001.xml") << ok;
  }
  for (const char* bad : {"", "../x.xml", "NA/x.xml", "..\\x.xml", "/etc/passwd", ".."}) {
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  }
  test::TempFolder folder;
  // A dll type in any case becomes lib, then the lowercased name, then .so, while other types keep
  // name.type. Separators in either part, or an empty name, give nullopt.
  EXPECT_EQ(DriverLibraryPath(folder.path(), "Tidewire", "dll"), folder.path() / "libtidewire.so");
  EXPECT_EQ(DriverLibraryPath(folder.path(), "Tidewire", "DLL"), folder.path() / "libtidewire.so");
  EXPECT_EQ(DriverLibraryPath(folder.path(), "drv", "so"), folder.path() / "drv.so");
  EXPECT_EQ(DriverLibraryPath(folder.path(), "../Tidewire", "dll"), std::nullopt);
  EXPECT_EQ(DriverLibraryPath(folder.path(), "Tidewire", "/so"), std::nullopt);
  EXPECT_EQ(DriverLibraryPath(folder.path(), "", "dll"), std::nullopt);
}

}  // namespace
}  // namespace kestrion
