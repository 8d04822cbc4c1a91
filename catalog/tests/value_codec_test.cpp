// Typed values in byte images: the writer and the reader shared by the value
// memories and the catalog's MON_INIT defaults.
#include <gtest/gtest.h>

#include <vector>

#include "catalog/value_codec.h"
#include "core/log.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using Bytes = std::vector<uint8_t>;
using T = DataTypeCode;

// Builds an address in the order type, size, byte offset, bit offset. For Bit and BitArea the size
// counts bits; for String, ByteArea and IPAddr it counts bytes; the numeric types need size 1.
ValueAddress At(T type, uint16_t size, int byte_offset, int bit_offset = 0) {
  return {type, size, byte_offset, bit_offset};
}

// Each case writes one text into a copy of its starting bytes and compares the whole image, so
// every byte outside the field must stay as it was.
TEST(ValueCodec, WritesLayValuesIntoTheImage) {
  struct Case {
    const char* name;
    Bytes before;
    ValueAddress address;
    const char* text;
    int order;
    Bytes after;
  };
  // In order 0 the low byte comes first, and order 2 reverses that. Order 1 puts each 16-bit word
  // high byte first, with the low word first: 305419896 is 0x12345678 and lands as 56 78 12 34,
  // while 258 lands as 01 02.
  const Case cases[] = {
      {"Unsigned8 at its top", {0, 0}, At(T::Unsigned8, 1, 1), "255", 0, {0x00, 0xFF}},
      {"Integer8 at its bottom", {0, 0}, At(T::Integer8, 1, 1), "-128", 0, {0x00, 0x80}},
      {"Unsigned16 reversed", {0, 0}, At(T::Unsigned16, 1, 0), "65534", 2, {0xFF, 0xFE}},
      {"Integer16 with a plus sign", {0, 0}, At(T::Integer16, 1, 0), "+258", 0, {0x02, 0x01}},
      {"Unsigned16 order 0", {0, 0}, At(T::Unsigned16, 1, 0), "258", 0, {0x02, 0x01}},
      {"Unsigned16 order 1", {0, 0}, At(T::Unsigned16, 1, 0), "258", 1, {0x01, 0x02}},
      {"Integer32 order 2", {0, 0, 0, 0}, At(T::Integer32, 1, 0), "-2", 2, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"Unsigned32 above 2^31", {0, 0, 0, 0}, At(T::Unsigned32, 1, 0), "4000000000", 0, {0x00, 0x28, 0x6B, 0xEE}},
      {"Unsigned32 at its top", {0, 0, 0, 0}, At(T::Unsigned32, 1, 0), "4294967295", 2, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"Integer32 at its bottom", {0, 0, 0, 0}, At(T::Integer32, 1, 0), "-2147483648", 2, {0x80, 0x00, 0x00, 0x00}},
      {"Unsigned32 order 1", {0, 0, 0, 0}, At(T::Unsigned32, 1, 0), "305419896", 1, {0x56, 0x78, 0x12, 0x34}},
      {"BitArea 5 in 3 bits at 2", {0xFF}, At(T::BitArea, 3, 0, 2), "5", 0, {0xF7}},
      {"BitArea all 3 bits", {0x00}, At(T::BitArea, 3, 0, 5), "7", 0, {0xE0}},
      {"Bit 7 of byte 3", {0, 0, 0, 0}, At(T::Bit, 1, 3, 7), "1", 0, {0, 0, 0, 0x80}},
      {"Bit cleared by 0", {0xFF}, At(T::Bit, 1, 0, 0), " 0 ", 0, {0xFE}},
      {"Float16 truncates 1.55", {0, 0}, At(T::Float16, 1, 0), "1.55", 0, {0x18, 0x00}},
      {"Float16 -1.5 is -24", {0, 0}, At(T::Float16, 1, 0), "-1.5", 0, {0xE8, 0xFF}},
      {"Float16 2.25 is 36", {0, 0}, At(T::Float16, 1, 0), "2.25", 2, {0x00, 0x24}},
      {"Float16 top of 12.4", {0, 0}, At(T::Float16, 1, 0), "2047.9375", 0, {0xFF, 0x7F}},
      {"Float16 bottom of 12.4", {0, 0}, At(T::Float16, 1, 0), "-2048", 0, {0x00, 0x80}},
      {"String over wxyz clears the rest", {'w', 'x', 'y', 'z'}, At(T::String, 4, 0), "ab", 0, {'a', 'b', 0, 0}},
      {"String word-swapped over the field", {'x', 'w', 'z', 'y'}, At(T::String, 4, 0), "ab", 1, {'b', 'a', 0, 0}},
      {"String reversed over the field", {'z', 'y', 'x', 'w'}, At(T::String, 4, 0), "ab", 2, {0, 0, 'b', 'a'}},
      {"String odd field word-swapped", {1, 2, 3}, At(T::String, 3, 0), "abc", 1, {'b', 'a', 'c'}},
      {"String empty clears", {'w', 'x'}, At(T::String, 2, 0), "", 0, {0, 0}},
      {"String cut at its size", {0, 0, 0}, At(T::String, 2, 1), "abc", 0, {0, 'a', 'b'}},
      {"ByteArea first pair last", {0, 0, 0, 0}, At(T::ByteArea, 4, 0), "0x0102 0304", 0, {0x04, 0x03, 0x02, 0x01}},
      {"ByteArea short text", {9, 9, 9}, At(T::ByteArea, 3, 0), "ab", 0, {0x00, 0x00, 0xAB}},
      {"ByteArea empty clears", {9, 9}, At(T::ByteArea, 2, 0), "", 0, {0x00, 0x00}},
      {"ByteArea full with prefix", {0, 0}, At(T::ByteArea, 2, 0), "0x0000", 0, {0x00, 0x00}},
      {"IPAddr in text order", {0, 0, 0, 0}, At(T::IPAddr, 4, 0), "192.168.0.1", 2, {192, 168, 0, 1}},
      {"IPAddr of two bytes", {0, 0, 0, 0}, At(T::IPAddr, 2, 0), "10.1.2.3", 0, {10, 1, 0, 0}},
      {"IPAddr all zero", {9, 9, 9, 9}, At(T::IPAddr, 4, 0), "0.0.0.0", 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from non-zero bytes shows which bits the writer touches. For BitArea 5 in 3 bits at
    // bit 2 over 0xFF, 5 shifted left by 2 is 0x14; only bits 2 to 4 are cleared and set, which
    // gives 0xF7.
    Bytes memory = c.before;
    // Only the order is set here, so each text is read as a plain typed value.
    ValueWriteOptions options;
    // Strings follow the order too. Order 1 swaps each byte pair and leaves an odd last byte in
    // place. Order 2 reverses the whole field, so "ab" in four bytes becomes 0 0 b a.
    options.memory_order = c.order;
    // Float16 stores the value times 16 with the fraction cut off. 1.55 gives 24.8, stored as 24 =
    // 0x0018, and -1.5 gives -24 = 0xFFE8, stored as E8 FF.
    EXPECT_EQ(WriteTypedValue(memory, c.address, c.text, options), ValueResult::Done);
    // ByteArea puts the last pair of digits into the first byte and ignores a 0x prefix and
    // spaces, so "0x0102 0304" gives 04 03 02 01. A short text such as "ab" in three bytes gives
    // 00 00 AB.
    EXPECT_EQ(memory, c.after);
  }
}

// The raw forms skip the scaling by 16. RawHex takes the stored word as hex digits, so "0x12 34"
// is 0x1234, written low byte first. RawDec takes it as a signed number, so -5 is 0xFFFB, which
// order 2 stores as FF FB.
TEST(ValueCodec, Float16RawForms) {
  Bytes memory(2);
  ValueWriteOptions options;
  options.form = ValueForm::RawHex;
  EXPECT_EQ(WriteTypedValue(memory, At(T::Float16, 1, 0), "0x12 34", options), ValueResult::Done);
  EXPECT_EQ(memory, (Bytes{0x34, 0x12}));
  options.form = ValueForm::RawDec;
  options.memory_order = 2;
  EXPECT_EQ(WriteTypedValue(memory, At(T::Float16, 1, 0), "-5", options), ValueResult::Done);
  EXPECT_EQ(memory, (Bytes{0xFF, 0xFB}));
}

// Texts a data type cannot hold are refused: result 0, the memory as it was,
// one line naming the operation, the text and what the type allows.
TEST(ValueCodec, RefusedTextsLogOneLineAndLeaveTheMemory) {
  // Maps raw 0 to 32000 onto 0 to 10; the test below writes 5 and gets raw 16000.
  const LinearMap volts{ConversionKind::Linear, 0.0, 32000.0, 0.0, 10.0, 1.0};
  struct Case {
    ValueAddress address;
    ValueForm form;
    // Set only for the converted Float16 case, where a text that is not a number is refused with
    // "Must be a number".
    const LinearMap* conversion;
    const char* text;
    const char* line;
  };
  // Texts are trimmed before the check, so " abc " is logged as abc. A partly numeric text, a
  // fraction for an integer type and an empty text are refused the same way as a value out of
  // range. The allowed range depends on the form: raw Float16 takes a signed 16-bit number or up
  // to four hex digits, and ByteArea allows two digits per byte.
  const Case cases[] = {
      {At(T::Bit, 1, 0, 2), ValueForm::Normal, nullptr, "2",
       "SetUsrValToPrjMemory. Invalid item: 2. Bit. Must be 0 ~ 1."},
      {At(T::Bit, 1, 0, 2), ValueForm::Normal, nullptr, "on",
       "SetUsrValToPrjMemory. Invalid item: on. Bit. Must be 0 ~ 1."},
      {At(T::BitArea, 3, 0, 2), ValueForm::Normal, nullptr, "8",
       "SetUsrValToPrjMemory. Invalid item: 8. BitArea. Must be 0 ~ 7."},
      {At(T::BitArea, 2, 0, 0), ValueForm::Normal, nullptr, "-1",
       "SetUsrValToPrjMemory. Invalid item: -1. BitArea. Must be 0 ~ 3."},
      {At(T::Unsigned8, 1, 1), ValueForm::Normal, nullptr, "300",
       "SetUsrValToPrjMemory. Invalid item: 300. Unsigned8. Must be 0 ~ 255."},
      {At(T::Unsigned8, 1, 1), ValueForm::Normal, nullptr, " abc ",
       "SetUsrValToPrjMemory. Invalid item: abc. Unsigned8. Must be 0 ~ 255."},
      {At(T::Unsigned8, 1, 1), ValueForm::Normal, nullptr, "12abc",
       "SetUsrValToPrjMemory. Invalid item: 12abc. Unsigned8. Must be 0 ~ 255."},
      {At(T::Unsigned8, 1, 1), ValueForm::Normal, nullptr, "",
       "SetUsrValToPrjMemory. Invalid item: . Unsigned8. Must be 0 ~ 255."},
      {At(T::Integer8, 1, 1), ValueForm::Normal, nullptr, "-129",
       "SetUsrValToPrjMemory. Invalid item: -129. Integer8. Must be -128 ~ 127."},
      {At(T::Unsigned16, 1, 0), ValueForm::Normal, nullptr, "-1",
       "SetUsrValToPrjMemory. Invalid item: -1. Unsigned16. Must be 0 ~ 65535."},
      {At(T::Integer16, 1, 0), ValueForm::Normal, nullptr, "32768",
       "SetUsrValToPrjMemory. Invalid item: 32768. Integer16. Must be -32768 ~ 32767."},
      {At(T::Integer16, 1, 0), ValueForm::Normal, nullptr, "1.5",
       "SetUsrValToPrjMemory. Invalid item: 1.5. Integer16. Must be -32768 ~ 32767."},
      {At(T::Integer32, 1, 0), ValueForm::Normal, nullptr, "4000000000",
       "SetUsrValToPrjMemory. Invalid item: 4000000000. Integer32. Must be -2147483648 ~ 2147483647."},
      {At(T::Unsigned32, 1, 0), ValueForm::Normal, nullptr, "-1",
       "SetUsrValToPrjMemory. Invalid item: -1. Unsigned32. Must be 0 ~ 4294967295."},
      {At(T::Unsigned32, 1, 0), ValueForm::Normal, nullptr, "99999999999999999999",
       "SetUsrValToPrjMemory. Invalid item: 99999999999999999999. Unsigned32. Must be 0 ~ 4294967295."},
      {At(T::Float16, 1, 0), ValueForm::Normal, nullptr, "2048",
       "SetUsrValToPrjMemory. Invalid item: 2048. Float16. Must be -2048 ~ 2047.9375."},
      {At(T::Float16, 1, 0), ValueForm::Normal, nullptr, "-2048.01",
       "SetUsrValToPrjMemory. Invalid item: -2048.01. Float16. Must be -2048 ~ 2047.9375."},
      {At(T::Float16, 1, 0), ValueForm::Normal, nullptr, "nan",
       "SetUsrValToPrjMemory. Invalid item: nan. Float16. Must be -2048 ~ 2047.9375."},
      {At(T::Float16, 1, 0), ValueForm::Normal, &volts, "5 V",
       "SetUsrValToPrjMemory. Invalid item: 5 V. Float16. Must be a number."},
      {At(T::Float16, 1, 0), ValueForm::RawDec, nullptr, "32768",
       "SetUsrValToPrjMemory. Invalid item: 32768. Float16. Must be -32768 ~ 32767."},
      {At(T::Float16, 1, 0), ValueForm::RawHex, nullptr, "0x12345",
       "SetUsrValToPrjMemory. Invalid item: 0x12345. Float16. Must be HEX format and length up to 4."},
      {At(T::Float16, 1, 0), ValueForm::RawHex, nullptr, "12G4",
       "SetUsrValToPrjMemory. Invalid item: 12G4. Float16. Must be HEX format and length up to 4."},
      {At(T::Float16, 1, 0), ValueForm::RawHex, nullptr, "0x",
       "SetUsrValToPrjMemory. Invalid item: 0x. Float16. Must be HEX format and length up to 4."},
      {At(T::ByteArea, 3, 0), ValueForm::Normal, nullptr, "0A0B0C0D",
       "SetUsrValToPrjMemory. Invalid item: 0A0B0C0D. ByteArea. Must be HEX format and length up to 6."},
      {At(T::ByteArea, 3, 0), ValueForm::Normal, nullptr, "0A-0B",
       "SetUsrValToPrjMemory. Invalid item: 0A-0B. ByteArea. Must be HEX format and length up to 6."},
      {At(T::IPAddr, 4, 0), ValueForm::Normal, nullptr, "192.168.0.256",
       "SetUsrValToPrjMemory. Invalid item: 192.168.0.256. IPAddr. Must be IP Address format."},
      {At(T::IPAddr, 4, 0), ValueForm::Normal, nullptr, "1.2.3",
       "SetUsrValToPrjMemory. Invalid item: 1.2.3. IPAddr. Must be IP Address format."},
      {At(T::IPAddr, 4, 0), ValueForm::Normal, nullptr, "1.2..3",
       "SetUsrValToPrjMemory. Invalid item: 1.2..3. IPAddr. Must be IP Address format."},
      {At(T::IPAddr, 2, 0), ValueForm::Normal, nullptr, "1.2.3.4.5",
       "SetUsrValToPrjMemory. Invalid item: 1.2.3.4.5. IPAddr. Must be IP Address format."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Every memory order is tried, to show that a refusal leaves the image untouched whichever
    // order the value would have used.
    for (int order = 0; order <= 2; ++order) {
      test::RecordingLog log;
      // Four bytes of 0x5A hold every address in this table, so only a refusal can leave them
      // unchanged.
      Bytes memory = {0x5A, 0x5A, 0x5A, 0x5A};
      ValueWriteOptions options;
      options.memory_order = order;
      options.form = c.form;
      options.conversion = c.conversion;
      EXPECT_EQ(WriteTypedValue(memory, c.address, c.text, options), ValueResult::Rejected);
      EXPECT_EQ(memory, (Bytes{0x5A, 0x5A, 0x5A, 0x5A}));
      // Each refusal logs exactly one Error line, with no [Error Code] prefix. The operation named
      // defaults to SetUsrValToPrjMemory.
      ASSERT_EQ(log.Entries().size(), 1u);
      EXPECT_EQ(log.Entries()[0].category, static_cast<int>(LogCategory::Error));
      EXPECT_EQ(log.Entries()[0].message, c.line);
    }
  }
  // The operation named is the caller's.
  test::RecordingLog log;
  Bytes memory(2);
  ValueWriteOptions options;
  options.func = "AssignCommBlockInitVal";
  EXPECT_EQ(WriteTypedValue(memory, At(T::Unsigned16, 1, 0), "70000", options), ValueResult::Rejected);
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].message, "AssignCommBlockInitVal. Invalid item: 70000. Unsigned16. Must be 0 ~ 65535.");
}

// A conversion decides itself what an engineering value outside its range
// gives; only the text has to be a number.
TEST(ValueCodec, ConvertedFloat16TakesAnyNumber) {
  const LinearMap volts{ConversionKind::Linear, 0.0, 32000.0, 0.0, 10.0, 1.0};
  ValueWriteOptions options;
  options.conversion = &volts;
  Bytes memory(2);
  // 16000 is 0x3E80, stored low byte first as 80 3E.
  EXPECT_EQ(WriteTypedValue(memory, At(T::Float16, 1, 0), "5", options), ValueResult::Done);
  EXPECT_EQ(memory, (Bytes{0x80, 0x3E}));   // 16000
  // Beyond 12.4 and beyond the map: the map's own rule gives raw 0.
  EXPECT_EQ(WriteTypedValue(memory, At(T::Float16, 1, 0), "3000", options), ValueResult::Done);
  EXPECT_EQ(memory, (Bytes{0x00, 0x00}));
}

// Address and type faults log one [Bug] line and leave the memory unchanged. A field that runs
// past the image returns OutsideMemory rather than Rejected. The last position is the byte offset
// plus the bytes used: Unsigned16 at offset 3 reaches 5 in a four-byte image, and so does a bit in
// byte 4.
TEST(ValueCodec, RejectedRequestsLogOneLineAndLeaveTheMemory) {
  struct Case {
    const char* name;
    ValueAddress address;
    ValueResult result;
    const char* line;
  };
  const Case cases[] = {
      {"BitArea past the byte", At(T::BitArea, 3, 0, 6), ValueResult::Rejected,
       "[Bug] Invalid function parameter. Size+BitOffset must be less than 8 if Datatype is BitArea. Size+BitOffset:9. Func: SetUsrValToPrjMemory."},
      {"BitArea of one bit", At(T::BitArea, 1, 0, 0), ValueResult::Rejected,
       "[Bug] Invalid function parameter. Size must be greater than 1 if Datatype is BitArea. Size:1. Func: SetUsrValToPrjMemory."},
      {"Bit of two", At(T::Bit, 2, 0, 0), ValueResult::Rejected,
       "[Bug] Invalid function parameter. Size must be 1 if Datatype is bit. Size:2. Func: SetUsrValToPrjMemory."},
      {"Integer16 array", At(T::Integer16, 2, 0), ValueResult::Rejected,
       "[Bug] Invalid function parameter. Size must be 1 if Datatype is not BitArea or ByteArea or String. Size:2. Func: SetUsrValToPrjMemory."},
      {"64-bit", At(T::Unsigned64, 1, 0), ValueResult::Rejected, "[Bug] Unsupported datatype. Unsigned64. Func: SetUsrValToPrjMemory."},
      {"size 0", At(T::String, 0, 0), ValueResult::Rejected,
       "[Bug] Invalid function parameter. wSize:0, iByteOffset:0, iBitOffset:0. Func: SetUsrValToPrjMemory."},
      {"negative offset", At(T::Unsigned8, 1, -1), ValueResult::Rejected,
       "[Bug] Invalid function parameter. wSize:1, iByteOffset:-1, iBitOffset:0. Func: SetUsrValToPrjMemory."},
      {"past the end", At(T::Unsigned16, 1, 3), ValueResult::OutsideMemory, "[Bug] Byte position is overflow. iSrcLen:4, iLastPos:5. Func: SetUsrValToPrjMemory."},
      {"bit byte past the end", At(T::Bit, 1, 4, 0), ValueResult::OutsideMemory, "[Bug] Byte position is overflow. iSrcLen:4, iLastPos:5. Func: SetUsrValToPrjMemory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingLog log;
    Bytes memory = {1, 2, 3, 4};
    // Every request writes "7", which a Bit could not hold. Yet the Bit cases log only the size or
    // bounds fault, so those checks come before the text is looked at.
    EXPECT_EQ(WriteTypedValue(memory, c.address, "7"), c.result);
    EXPECT_EQ(memory, (Bytes{1, 2, 3, 4}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, c.line);
  }
  // Bit offset 5 with size 3 just fits.
  Bytes memory = {0};
  // Size plus bit offset may reach 8: 5 + 3 fills bits 5 to 7, which is 0xE0, while 6 + 3 = 9
  // above is refused.
  EXPECT_EQ(WriteTypedValue(memory, At(T::BitArea, 3, 0, 5), "7"), ValueResult::Done);
  EXPECT_EQ(memory[0], 0xE0);
}

// Reads turn the field back into text according to the form. Normal gives the typed value, RawDec
// the raw number, and RawHex "0x" followed by upper-case digits, most significant first. Float16
// in Normal shows the stored value over 16 with two decimals, so 15 shows as 0.94.
TEST(ValueCodec, ReadsShowValuesByForm) {
  struct Case {
    const char* name;
    Bytes memory;
    ValueAddress address;
    int order;
    ValueForm form;
    const char* text;
  };
  // 0x1234 stored low byte first. Read reversed under order 2 it is 0x3412, which is 13330.
  const Bytes word = {0x34, 0x12};
  // In RawHex, Bit shows its bit as two digits (0x00 for the clear bit 6 of 0x80) and BitArea
  // shows its whole byte. String in RawHex reads the bytes as a number, low byte first, so "ab"
  // gives 0x6261. ByteArea puts its last byte first, and IPAddr stays dotted whatever the order.
  const Case cases[] = {
      {"Integer16", word, At(T::Integer16, 1, 0), 0, ValueForm::Normal, "4660"},
      {"Integer16 hex", word, At(T::Integer16, 1, 0), 0, ValueForm::RawHex, "0x1234"},
      {"Integer16 reversed", word, At(T::Integer16, 1, 0), 2, ValueForm::Normal, "13330"},
      {"Integer16 negative", {0xFE, 0xFF}, At(T::Integer16, 1, 0), 0, ValueForm::Normal, "-2"},
      {"Unsigned16", {0xFE, 0xFF}, At(T::Unsigned16, 1, 0), 0, ValueForm::Normal, "65534"},
      {"Integer8", {0x80}, At(T::Integer8, 1, 0), 0, ValueForm::Normal, "-128"},
      {"Unsigned8", {0x80}, At(T::Unsigned8, 1, 0), 0, ValueForm::RawDec, "128"},
      {"Unsigned32 order 1", {0x56, 0x78, 0x12, 0x34}, At(T::Unsigned32, 1, 0), 1, ValueForm::Normal, "305419896"},
      {"Unsigned32 high", {0x00, 0x28, 0x6B, 0xEE}, At(T::Unsigned32, 1, 0), 0, ValueForm::Normal, "4000000000"},
      {"Bit", {0x80}, At(T::Bit, 1, 0, 7), 0, ValueForm::Normal, "1"},
      {"Bit hex", {0x80}, At(T::Bit, 1, 0, 6), 0, ValueForm::RawHex, "0x00"},
      {"BitArea", {0xF7}, At(T::BitArea, 3, 0, 2), 0, ValueForm::Normal, "5"},
      {"BitArea hex is the byte", {0xF7}, At(T::BitArea, 3, 0, 2), 0, ValueForm::RawHex, "0xF7"},
      {"Float16 fixed point", {0x0F, 0x00}, At(T::Float16, 1, 0), 0, ValueForm::Normal, "0.94"},
      {"Float16 DEC", {0xE8, 0xFF}, At(T::Float16, 1, 0), 0, ValueForm::RawDec, "-24"},
      {"Float16 HEX", {0xE8, 0xFF}, At(T::Float16, 1, 0), 0, ValueForm::RawHex, "0xFFE8"},
      {"String stops at zero", {'a', 'b', 0, 'c'}, At(T::String, 4, 0), 0, ValueForm::Normal, "ab"},
      {"String hex", {'a', 'b'}, At(T::String, 2, 0), 0, ValueForm::RawHex, "0x6261"},
      {"ByteArea", {0x01, 0x02, 0xAB}, At(T::ByteArea, 3, 0), 0, ValueForm::Normal, "AB0201"},
      {"ByteArea hex", {0x01, 0x02, 0xAB}, At(T::ByteArea, 3, 0), 0, ValueForm::RawHex, "0xAB0201"},
      {"IPAddr ignores the order", {192, 168, 0, 1}, At(T::IPAddr, 4, 0), 2, ValueForm::RawHex, "192.168.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValueReadOptions options;
    options.memory_order = c.order;
    options.form = c.form;
    // Out starts as "stale" to show that a successful read replaces it.
    std::string out = "stale";
    EXPECT_EQ(ReadTypedValue(c.memory, c.address, out, options), ValueResult::Done);
    EXPECT_EQ(out, c.text);
  }
}

TEST(ValueCodec, OnlineReadsAndReadLogLines) {
  const Bytes zero = {0x00, 0x00};
  ValueReadOptions online;
  online.source = ValueSource::Online;
  online.item_key = "ZN-9001:T_IPSettingMethod";
  std::string out;
  // The IP setting method reads as the station holds it, like every item.
  ASSERT_EQ(ReadTypedValue(zero, At(T::Unsigned16, 1, 0), out, online), ValueResult::Done);
  EXPECT_EQ(out, "0");
  ASSERT_EQ(ReadTypedValue(Bytes{0x01, 0x00}, At(T::Unsigned16, 1, 0), out, online), ValueResult::Done);
  EXPECT_EQ(out, "1");
  online.form = ValueForm::RawHex;
  // Unlike the offline RawHex read above, an online RawHex IPAddr shows as one number, low byte
  // first: bytes 10 0 0 1 read as 0x0100000A.
  ReadTypedValue(Bytes{10, 0, 0, 1}, At(T::IPAddr, 4, 0), out, online);
  EXPECT_EQ(out, "0x0100000A");

  test::RecordingLog log;
  ValueReadOptions read;
  read.caller = "ParametersView";
  out = "stale";
  // A rejected read empties out and logs a [Bug] line that names the caller and
  // GetUsrValFromPrjMemory.
  EXPECT_EQ(ReadTypedValue(zero, At(T::Bit, 3, 0), out, read), ValueResult::Rejected);
  EXPECT_EQ(out, "");
  EXPECT_EQ(ReadTypedValue(zero, At(T::Float64, 1, 0), out, read), ValueResult::Rejected);
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(log.Entries()[0].message,
            "[Bug] Invalid function parameter. Size must be 1 if Datatype is bit. Size:3. Caller: ParametersView. Func: GetUsrValFromPrjMemory.");
  EXPECT_EQ(log.Entries()[1].message, "[Bug] Unsupported datatype. Float64. Caller: ParametersView. Func: GetUsrValFromPrjMemory.");
}

// Writing and then reading with the same order must give back the exact text. This covers
// two-decimal Float16 texts such as -2.50 and strings shorter than their field.
TEST(ValueCodec, WhatIsWrittenReadsBackInEveryMemoryOrder) {
  struct Case {
    ValueAddress address;
    const char* text;
  };
  // The ends of every range read back as written.
  const Case cases[] = {
      {At(T::Integer16, 1, 1), "-1234"},       {At(T::Unsigned32, 1, 1), "3000000000"},
      {At(T::Integer32, 1, 1), "-70000"},      {At(T::Float16, 1, 1), "-2.50"},
      {At(T::Integer8, 1, 1), "-128"},         {At(T::Integer8, 1, 1), "127"},
      {At(T::Unsigned8, 1, 1), "255"},         {At(T::Integer16, 1, 1), "-32768"},
      {At(T::Integer16, 1, 1), "32767"},       {At(T::Unsigned16, 1, 1), "65535"},
      {At(T::Integer32, 1, 1), "-2147483648"}, {At(T::Integer32, 1, 1), "2147483647"},
      {At(T::Unsigned32, 1, 1), "4294967295"}, {At(T::Unsigned32, 1, 1), "0"},
      {At(T::Float16, 1, 1), "-2048.00"},
      {At(T::String, 5, 1), "abc"},            {At(T::String, 6, 0), "hello!"},
      {At(T::String, 3, 1), "ab"},             {At(T::String, 4, 1), ""},
      {At(T::ByteArea, 3, 2), "0A0B0C"},       {At(T::IPAddr, 4, 2), "172.16.5.4"},
      {At(T::IPAddr, 4, 2), "255.255.255.255"},
      {At(T::BitArea, 4, 3, 4), "9"},          {At(T::BitArea, 4, 3, 4), "15"},
      {At(T::Bit, 1, 5, 3), "1"},              {At(T::Bit, 1, 5, 7), "1"},
  };
  for (int order = 0; order <= 2; ++order) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " order " + std::to_string(order));
      // Eight bytes give every address room; the furthest are String 6 at offset 0 and a bit in
      // byte 5. The non-zero filler would show any stale byte.
      Bytes memory(8, 0x5A);
      ValueWriteOptions write;
      write.memory_order = order;
      ASSERT_EQ(WriteTypedValue(memory, c.address, c.text, write), ValueResult::Done);
      ValueReadOptions read;
      read.memory_order = order;
      std::string out;
      ASSERT_EQ(ReadTypedValue(memory, c.address, out, read), ValueResult::Done);
      // Strings too: the rest of the field no longer shows what it held.
      EXPECT_EQ(out, c.text);
    }
  }
}

}  // namespace
}  // namespace kestrion
