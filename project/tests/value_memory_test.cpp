/*
 * Checks how module and adapter nodes turn text into typed values in their memory images and read
 * them back. The matrix test binds a fresh ModuleNode per row with that row's memory order and
 * optionally prefills bytes. It then writes through WriteValue and compares the touched bytes. It
 * also checks that no other byte changed, or on refusal that no byte changed at all, and reads the
 * value back in normal and raw hex form. Further tests cover raw Float16 forms, memory tag checks
 * and their log lines, reading from a plain byte buffer, and loading images from hex text with
 * length checks and factory defaults.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/hex.h"
#include "project/nodes.h"
#include "project/workspace.h"
#include "project_fixture.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using test::RecordingLog;
using test::TestCatalog;
using T = DataTypeCode;
using F = ValueForm;

constexpr int kOff = 4;   // byte offset of most values below

constexpr ValueResult kDone = ValueResult::Done;
constexpr ValueResult kRejected = ValueResult::Rejected;
constexpr ValueResult kOutside = ValueResult::OutsideMemory;

// One matrix case: type, size, byte_offset and bit_offset form the ValueAddress and order is
// passed to Bind; in every row whose normal is null the address itself is refused, so no read-back
// is tried.
struct Row {
  T type;
  // Bit and Unsigned8 rows show that a size other than 1 is refused for them, a BitArea of size 1
  // is refused while size 2 works, and for String, ByteArea and IPAddr the size is the byte
  // length.
  uint16_t size;
  // Rows at offset 14 end past the image, 14 + 4 = 18 bytes against a 16-byte memory, so they
  // report OutsideMemory.
  int byte_offset;
  // Bit position inside the byte at byte_offset: Bit at 3 over zeros gives 08, and a BitArea of
  // size 3 at bit 2 writing 5 (binary 101) into FF clears only bit 3, giving F7; a field reaching
  // past bit 7, such as bit 8 or size 3 at bit 6, is refused.
  int bit_offset;
  // With 4660 (0x1234) as Integer16, order 0 stores 34 12 and orders 1 and 2 store 12 34; for 32
  // bits, order 1 swaps the two big-endian halves, giving 56 78 12 34.
  int order;
  // In normal form Float16 text is an engineering value in 12.4 fixed point: 1.5 becomes 1.5*16 =
  // 24 = 0x18, 1.55 is cut to the same 0x18 and reads back as 1.50, and 2048 would need 32768 and
  // is refused.
  F form;
  const char* prefill;   // bytes at the offset before the write ("" = zeros)
  const char* input;     // nullptr: no write, read only
  ValueResult result;
  // Compared only after a Done write, over ValueSpan bytes from byte_offset; for refused writes
  // the whole memory is compared with its earlier state instead.
  const char* bytes;     // the value's bytes in memory after the write
  const char* normal;    // read back, normal form
  const char* hex;       // read back, "HEX" form
};

// Every data type under memory orders 0, 1 and 2, written and read in normal
// and hex form, with the inputs that must be refused.
const Row kMatrix[] = {
    // Bit
    {T::Bit, 1, kOff, 3, 0, F::Normal, "", "1", kDone, "08", "1", "0x01"},
    {T::Bit, 1, kOff, 7, 1, F::Normal, "FF", "0", kDone, "7F", "0", "0x00"},
    {T::Bit, 1, kOff, 0, 2, F::Normal, "", "1", kDone, "01", "1", "0x01"},
    {T::Bit, 1, kOff, 3, 0, F::Normal, "", "abc", kRejected, "00", "0", "0x00"},
    {T::Bit, 1, kOff, 3, 0, F::Normal, "", "2", kRejected, "00", "0", "0x00"},
    {T::Bit, 1, kOff, 8, 0, F::Normal, "", "1", kRejected, "00", nullptr, nullptr},
    {T::Bit, 2, kOff, 0, 0, F::Normal, "", "1", kRejected, "00", nullptr, nullptr},
    // BitArea
    {T::BitArea, 3, kOff, 2, 0, F::Normal, "FF", "5", kDone, "F7", "5", "0xF7"},
    {T::BitArea, 3, kOff, 5, 1, F::Normal, "", "7", kDone, "E0", "7", "0xE0"},
    {T::BitArea, 2, kOff, 0, 2, F::Normal, "", "2", kDone, "02", "2", "0x02"},
    {T::BitArea, 3, kOff, 2, 0, F::Normal, "", "8", kRejected, "00", "0", "0x00"},
    {T::BitArea, 3, kOff, 6, 0, F::Normal, "", "1", kRejected, "00", nullptr, nullptr},
    {T::BitArea, 1, kOff, 0, 0, F::Normal, "", "1", kRejected, "00", nullptr, nullptr},
    // Integer8 / Unsigned8
    {T::Integer8, 1, kOff, 0, 0, F::Normal, "", "-2", kDone, "FE", "-2", "0xFE"},
    {T::Integer8, 1, kOff, 0, 1, F::Normal, "", "127", kDone, "7F", "127", "0x7F"},
    {T::Integer8, 1, kOff, 0, 2, F::Normal, "", "-128", kDone, "80", "-128", "0x80"},
    {T::Integer8, 1, kOff, 0, 0, F::Normal, "", "128", kRejected, "00", "0", "0x00"},
    {T::Unsigned8, 1, kOff, 0, 0, F::Normal, "", " 255 ", kDone, "FF", "255", "0xFF"},
    {T::Unsigned8, 1, kOff, 0, 1, F::Normal, "", "7", kDone, "07", "7", "0x07"},
    {T::Unsigned8, 1, kOff, 0, 2, F::Normal, "", "300", kRejected, "00", "0", "0x00"},
    {T::Unsigned8, 1, kOff, 0, 0, F::Normal, "", "-1", kRejected, "00", "0", "0x00"},
    {T::Unsigned8, 1, kOff, 0, 0, F::Normal, "", "abc", kRejected, "00", "0", "0x00"},
    {T::Unsigned8, 1, kOff, 0, 0, F::Normal, "", "12abc", kRejected, "00", "0", "0x00"},
    {T::Unsigned8, 2, kOff, 0, 0, F::Normal, "", "1", kRejected, "00", nullptr, nullptr},
    // Integer16 / Unsigned16
    {T::Integer16, 1, kOff, 0, 0, F::Normal, "", "4660", kDone, "34 12", "4660", "0x1234"},
    {T::Integer16, 1, kOff, 0, 1, F::Normal, "", "4660", kDone, "12 34", "4660", "0x1234"},
    {T::Integer16, 1, kOff, 0, 2, F::Normal, "", "-2", kDone, "FF FE", "-2", "0xFFFE"},
    {T::Integer16, 1, kOff, 0, 2, F::Normal, "34 12", nullptr, kDone, "34 12", "13330", "0x3412"},
    {T::Integer16, 1, kOff, 0, 0, F::Normal, "", "-32769", kRejected, "00 00", "0", "0x0000"},
    {T::Integer16, 1, kOff, 0, 0, F::Normal, "", "40000", kRejected, "00 00", "0", "0x0000"},
    {T::Unsigned16, 1, kOff, 0, 0, F::Normal, "", "65535", kDone, "FF FF", "65535", "0xFFFF"},
    {T::Unsigned16, 1, kOff, 0, 1, F::Normal, "", "258", kDone, "01 02", "258", "0x0102"},
    {T::Unsigned16, 1, kOff, 0, 2, F::Normal, "", "258", kDone, "01 02", "258", "0x0102"},
    {T::Unsigned16, 1, kOff, 0, 2, F::Normal, "", "-1", kRejected, "00 00", "0", "0x0000"},
    {T::Unsigned16, 1, kOff, 0, 0, F::Normal, "", "65536", kRejected, "00 00", "0", "0x0000"},
    // Integer32 / Unsigned32
    {T::Integer32, 1, kOff, 0, 0, F::Normal, "", "-2", kDone, "FE FF FF FF", "-2", "0xFFFFFFFE"},
    {T::Integer32, 1, kOff, 0, 1, F::Normal, "", "305419896", kDone, "56 78 12 34", "305419896", "0x12345678"},
    {T::Integer32, 1, kOff, 0, 2, F::Normal, "", "305419896", kDone, "12 34 56 78", "305419896", "0x12345678"},
    {T::Integer32, 1, kOff, 0, 0, F::Normal, "", "4000000000", kRejected, "00 00 00 00", "0", "0x00000000"},
    {T::Integer32, 1, kOff, 0, 0, F::Normal, "", "-2147483649", kRejected, "00 00 00 00", "0", "0x00000000"},
    {T::Unsigned32, 1, kOff, 0, 0, F::Normal, "", "4000000000", kDone, "00 28 6B EE", "4000000000", "0xEE6B2800"},
    {T::Unsigned32, 1, kOff, 0, 1, F::Normal, "", "4000000000", kDone, "28 00 EE 6B", "4000000000", "0xEE6B2800"},
    {T::Unsigned32, 1, kOff, 0, 2, F::Normal, "", "4000000000", kDone, "EE 6B 28 00", "4000000000", "0xEE6B2800"},
    {T::Unsigned32, 1, kOff, 0, 0, F::Normal, "", "-1", kRejected, "00 00 00 00", "0", "0x00000000"},
    {T::Unsigned32, 1, kOff, 0, 0, F::Normal, "", "4294967296", kRejected, "00 00 00 00", "0", "0x00000000"},
    {T::Integer32, 1, 14, 0, 0, F::Normal, "", "1", kOutside, "", nullptr, nullptr},   // past the memory
    // Float16: engineering (12.4), raw hex, raw decimal
    {T::Float16, 1, kOff, 0, 0, F::Normal, "", "1.5", kDone, "18 00", "1.50", "0x0018"},
    {T::Float16, 1, kOff, 0, 1, F::Normal, "", "1.55", kDone, "00 18", "1.50", "0x0018"},
    {T::Float16, 1, kOff, 0, 2, F::Normal, "", "-0.5", kDone, "FF F8", "-0.50", "0xFFF8"},
    {T::Float16, 1, kOff, 0, 0, F::Normal, "", "2048", kRejected, "00 00", "0.00", "0x0000"},
    {T::Float16, 1, kOff, 0, 0, F::Normal, "", "-2048.5", kRejected, "00 00", "0.00", "0x0000"},
    {T::Float16, 1, kOff, 0, 0, F::Normal, "", "1,5", kRejected, "00 00", "0.00", "0x0000"},
    {T::Float16, 1, kOff, 0, 2, F::RawHex, "", "0x1234", kDone, "12 34", "291.25", "0x1234"},
    {T::Float16, 1, kOff, 0, 0, F::RawHex, "", "12 34", kDone, "34 12", "291.25", "0x1234"},
    {T::Float16, 1, kOff, 0, 1, F::RawHex, "", "FFE8", kDone, "FF E8", "-1.50", "0xFFE8"},
    {T::Float16, 1, kOff, 0, 0, F::RawHex, "", "12G4", kRejected, "00 00", "0.00", "0x0000"},
    {T::Float16, 1, kOff, 0, 0, F::RawHex, "", "12345", kRejected, "00 00", "0.00", "0x0000"},
    {T::Float16, 1, kOff, 0, 0, F::RawDec, "", "-24", kDone, "E8 FF", "-1.50", "0xFFE8"},
    {T::Float16, 1, kOff, 0, 0, F::RawDec, "", "40000", kRejected, "00 00", "0.00", "0x0000"},
    // String: the rest of the field is cleared, the order covers the whole field
    {T::String, 4, kOff, 0, 0, F::Normal, "77 78 79 7A", "ab", kDone, "61 62 00 00", "ab", "0x00006261"},
    {T::String, 4, kOff, 0, 1, F::Normal, "77 78 79 7A", "ab", kDone, "62 61 00 00", "ab", "0x00006261"},
    {T::String, 4, kOff, 0, 2, F::Normal, "77 78 79 7A", "ab", kDone, "00 00 62 61", "ab", "0x00006261"},
    {T::String, 4, kOff, 0, 0, F::Normal, "", "abcdef", kDone, "61 62 63 64", "abcd", "0x64636261"},
    {T::String, 4, 14, 0, 0, F::Normal, "", "ab", kOutside, "", nullptr, nullptr},
    // ByteArea: the first digit pair lands in the last byte
    {T::ByteArea, 3, kOff, 0, 0, F::Normal, "", "0x0A0B0C", kDone, "0C 0B 0A", "0A0B0C", "0x0A0B0C"},
    {T::ByteArea, 3, kOff, 0, 1, F::Normal, "", "0a 0b 0c", kDone, "0B 0C 0A", "0A0B0C", "0x0A0B0C"},
    {T::ByteArea, 3, kOff, 0, 2, F::Normal, "", "0A0B0C", kDone, "0A 0B 0C", "0A0B0C", "0x0A0B0C"},
    {T::ByteArea, 3, kOff, 0, 0, F::Normal, "", "0A0B0C0D", kRejected, "00 00 00", "000000", "0x000000"},
    {T::ByteArea, 3, kOff, 0, 0, F::Normal, "", "0G", kRejected, "00 00 00", "000000", "0x000000"},
    // IPAddr: bytes in text order, no memory order
    {T::IPAddr, 4, kOff, 0, 0, F::Normal, "", "192.168.0.1", kDone, "C0 A8 00 01", "192.168.0.1", "192.168.0.1"},
    {T::IPAddr, 4, kOff, 0, 1, F::Normal, "", "10.1.2.3", kDone, "0A 01 02 03", "10.1.2.3", "10.1.2.3"},
    {T::IPAddr, 4, kOff, 0, 2, F::Normal, "", "10.1.2.3", kDone, "0A 01 02 03", "10.1.2.3", "10.1.2.3"},
    {T::IPAddr, 4, kOff, 0, 0, F::Normal, "", "192.168.0.256", kRejected, "00 00 00 00", "0.0.0.0", "0.0.0.0"},
    {T::IPAddr, 4, kOff, 0, 0, F::Normal, "", "1.2.3", kRejected, "00 00 00 00", "0.0.0.0", "0.0.0.0"},
    // Types the memories do not support
    {T::Integer64, 1, kOff, 0, 0, F::Normal, "", "1", kRejected, "", nullptr, nullptr},
    {T::Unsigned64, 1, kOff, 0, 0, F::Normal, "", "1", kRejected, "", nullptr, nullptr},
    {T::Float32, 1, kOff, 0, 0, F::Normal, "", "1", kRejected, "", nullptr, nullptr},
    {T::Float64, 1, kOff, 0, 0, F::Normal, "", "1", kRejected, "", nullptr, nullptr},
};

std::string Describe(const Row& r) {
  return std::string(DataTypeName(r.type)) + " size " + std::to_string(r.size) + " bit " +
         std::to_string(r.bit_offset) + " order " + std::to_string(r.order) + " form " +
         std::to_string(static_cast<int>(r.form)) + " input '" + (r.input ? r.input : "<none>") + "'";
}

TEST(TypedAccess, Matrix) {
  const IODef* def = TestCatalog().FindIODefById("ZD-2008");   // 16-byte output image
  ASSERT_NE(def, nullptr);
  // Each row gets its own node, so bytes written by one row never appear in another.
  for (const Row& r : kMatrix) {
    SCOPED_TRACE(Describe(r));
    ModuleNode node;
    // The memory order is given to Bind, not to WriteValue or ReadValue.
    node.Bind(*def, r.order);
    std::vector<uint8_t>& memory = *node.Memory("OUTPUT");
    // An empty prefill skips the copy; otherwise the parsed bytes go at byte_offset, e.g. FF under
    // the Bit row at bit 7 so that writing 0 yields 7F.
    if (*r.prefill) {
      const auto fill = ParseHexBytes(r.prefill);
      ASSERT_TRUE(fill);
      std::copy(fill->begin(), fill->end(), memory.begin() + r.byte_offset);
    }
    // Snapshot taken after the prefill, so both the untouched-bytes check and the
    // unchanged-on-refusal check compare against prefilled memory.
    const std::vector<uint8_t> before = memory;
    const ValueAddress address{r.type, r.size, r.byte_offset, r.bit_offset};

    RecordingLog log;
    // Rows with a null input only test reading, such as Integer16 order 2 over prefilled 34 12,
    // which reads as 0x3412 = 13330.
    if (r.input) {
      EXPECT_EQ(node.WriteValue(r.input, "OUTPUT", address, r.form), r.result);
      if (r.result == kDone) {
        const std::vector<uint8_t> value(memory.begin() + r.byte_offset,
                                         memory.begin() + r.byte_offset + ValueSpan(address));
        EXPECT_EQ(BytesToHex(value, " "), r.bytes);
        // Nothing outside the value's bytes changed.
        for (size_t i = 0; i < memory.size(); ++i) {
          // Bytes before byte_offset or from byte_offset + ValueSpan onward belong to other
          // values; for a String of size 4 at offset 4 only bytes 4 to 7 are exempt, so clearing
          // the rest of the field must stay inside them.
          if (i < static_cast<size_t>(r.byte_offset) || i >= static_cast<size_t>(r.byte_offset + ValueSpan(address))) {
            EXPECT_EQ(memory[i], before[i]) << "byte " << i;
          }
        }
        // A successful write leaves the log empty.
        EXPECT_TRUE(log.Entries().empty());
      } else {
        // A refused or out-of-range write must change no byte and add exactly one log entry.
        EXPECT_EQ(memory, before);
        EXPECT_EQ(log.Entries().size(), 1u);
      }
    }
    if (r.normal) {
      std::string text;
      // Refused rows still read, showing what is left in memory; the hex form reads the whole
      // span, so a BitArea over FF reads 5 normally but 0xF7 as hex.
      EXPECT_EQ(node.ReadValue(text, "OUTPUT", "test", F::Normal, address), ValueResult::Done);
      EXPECT_EQ(text, r.normal);
      // The same text variable is reused; each ReadValue replaces its contents.
      EXPECT_EQ(node.ReadValue(text, "OUTPUT", "test", F::RawHex, address), ValueResult::Done);
      EXPECT_EQ(text, r.hex);
    }
  }
}

TEST(TypedAccess, RawFormsOfFloat16ApplyToOutputsOnlyAndDecimalReadIsSigned) {
  ModuleNode node;
  node.Bind(*TestCatalog().FindIODefById("ZD-2008"), 0);
  // Offset 0, one Float16 value, used for both the parameter and the output memory.
  const ValueAddress address{T::Float16, 1, 0, 0};
  // In the parameter memory a raw-hex form is ignored: "2" is an engineering value.
  ModuleNode para_node;
  para_node.Bind(*TestCatalog().FindIODefById("ZA-3104"), 0);
  ASSERT_EQ(para_node.WriteValue("2", "PARA", address, F::RawHex), ValueResult::Done);
  std::string text;
  ASSERT_EQ(para_node.ReadValue(text, "PARA", "test", F::RawDec, address), ValueResult::Done);
  // 2 in 12.4 fixed point is 2*16 = 32.
  EXPECT_EQ(text, "32");
  ASSERT_EQ(node.WriteValue("FFE8", "OUTPUT", address, F::RawHex), ValueResult::Done);
  ASSERT_EQ(node.ReadValue(text, "OUTPUT", "test", F::RawDec, address), ValueResult::Done);
  // 0xFFE8 is read as signed 16 bits, giving -24 rather than 65512.
  EXPECT_EQ(text, "-24");
}

TEST(TypedAccess, MemoryTagsAndMissingMemories) {
  ProjectWorkspace ws(TestCatalog());
  ProjectNode* p = ws.CreateProject("P", "/tmp", "");
  AdapterNode* na = ws.CreateAdapter(*p, "ZN-9001", "na");
  ModuleNode* io = ws.CreateModule(na, "m", "ZA-3104");   // no output memory
  const ValueAddress u8{T::Unsigned8, 1, 0, 0};
  std::string text = "stale";

  RecordingLog log;
  // Only PARA and OUTPUT are accepted tags here; ONLINE and FOO are refused and each logs one
  // error naming the tag.
  EXPECT_EQ(io->WriteValue("1", "ONLINE", u8), ValueResult::Rejected);
  EXPECT_EQ(io->ReadValue(text, "FOO", "caller", F::Normal, u8), ValueResult::Rejected);
  // A refused read clears the output text instead of leaving its old contents.
  EXPECT_EQ(text, "");
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] Invalid function parameter. sType must be PARA or OUTPUT. ONLINE.").size(), 1u);
  EXPECT_EQ(log.Matching(LogCategory::Error, "sType must be PARA or OUTPUT. FOO. Caller: caller. Func: GetUsrValFromPrjMemory.").size(), 1u);
  const size_t lines = log.Entries().size();
  EXPECT_EQ(io->WriteValue("1", "MON_INIT", u8), ValueResult::OutsideMemory);   // silent for modules
  EXPECT_EQ(log.Entries().size(), lines);
  // A valid tag whose memory does not exist on this module reports OutsideMemory and logs that the
  // source is absent.
  EXPECT_EQ(io->WriteValue("1", "OUTPUT", u8), ValueResult::OutsideMemory);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] Source pointer is NULL. OUTPUT. Func: SetUsrValToPrjMemory.").size(), 1u);
  // The adapter accepts the MON_INIT tag in lower case and completes the write.
  EXPECT_EQ(na->WriteValue("9", "mon_init", u8), ValueResult::Done);
}

TEST(TypedAccess, OnlineReadKeepsTheIpSettingMethodAndShowsIpAsHex) {
  // Bytes 0 and 1 hold 1 in order 0 (01 00); bytes 2 to 5 hold C0 A8 00 01.
  const std::vector<uint8_t> bytes = {0x01, 0x00, 0xC0, 0xA8, 0x00, 0x01};
  std::string text;
  ASSERT_EQ(ReadValueFromBytes(text, bytes, "view", F::Normal, {T::Unsigned16, 1, 0, 0}, 0, nullptr,
                                      "ZN-9001:T_IPSettingMethod"),
            ValueResult::Done);
  EXPECT_EQ(text, "1");
  // RawHex reads the IPAddr bytes C0 A8 00 01 as a little-endian 32-bit number, 0x0100A8C0, not as
  // dotted text.
  ASSERT_EQ(ReadValueFromBytes(text, bytes, "view", F::RawHex, {T::IPAddr, 4, 2, 0}, 0, nullptr, ""), ValueResult::Done);
  EXPECT_EQ(text, "0x0100A8C0");
  RecordingLog log;
  // An empty buffer cannot hold even one byte, so the read reports OutsideMemory and logs with the
  // caller name.
  EXPECT_EQ(ReadValueFromBytes(text, {}, "view", F::Normal, {T::Unsigned8, 1, 0, 0}, 0, nullptr, ""), ValueResult::OutsideMemory);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Bug] Source pointer is NULL. Caller: view. Func: GetUsrValFromOnlineMemory.").size(), 1u);
}

TEST(MemoryImages, LoadFromProjectTextAndBack) {
  RecordingLog log;
  ProjectWorkspace ws(TestCatalog());
  ProjectNode* p = ws.CreateProject("P", "/tmp", "");
  AdapterNode* na = ws.CreateAdapter(*p, "ZN-9001", "na");
  ModuleNode* io = ws.CreateModule(na, "m", "ZA-3104");
  // Factory image the load falls back to when the saved text is empty.
  const std::vector<uint8_t> factory = io->FactoryParameters();

  // Surrounding spaces are ignored; as with ByteArea writes, the first digit pair ends up in the
  // last byte, and HexImageText reverses it back to the same text.
  EXPECT_EQ(io->LoadMemoryFromHex("PARA", " 0A0B0C ", 3, factory), MemoryLoad::Loaded);
  EXPECT_EQ(BytesToHex(*io->Memory("PARA"), " "), "0C 0B 0A");
  EXPECT_EQ(io->HexImageText("PARA"), "0A0B0C");

  // Two bytes of text against an expected length of 3 are refused, and memory keeps the previous
  // load.
  EXPECT_EQ(io->LoadMemoryFromHex("PARA", "0A0B", 3, factory), MemoryLoad::LengthMismatch);
  EXPECT_EQ(*io->Memory("PARA"), std::vector<uint8_t>({0x0C, 0x0B, 0x0A}));
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Mismatch version] Mismatch length. Saved value with SrcLen. PARA. Func: GetParaIOSetValFromProject.").size(), 1u);

  EXPECT_EQ(io->LoadMemoryFromHex("PARA", "", 3, factory), MemoryLoad::Defaulted);   // back to the factory image
  EXPECT_EQ(*io->Memory("PARA"), factory);

  // Fills the adapter output with FF so the default load below visibly resets it; an empty factory
  // image gives zeros of the given length, 2 bytes here.
  ASSERT_EQ(na->WriteValue("FFFF", "OUTPUT", {T::ByteArea, 2, 0, 0}), ValueResult::Done);
  EXPECT_EQ(na->LoadMemoryFromHex("OUTPUT", "", 2, {}), MemoryLoad::Defaulted);
  EXPECT_EQ(na->HexImageText("OUTPUT"), "0000");
  // A project node has no device memories: its hex text is empty and loading reports NotDevice.
  EXPECT_EQ(p->HexImageText("PARA"), "");
  EXPECT_EQ(p->LoadMemoryFromHex("PARA", "00", 1, {}), MemoryLoad::NotDevice);
  // A module without an output memory yields empty hex text for OUTPUT.
  EXPECT_EQ(io->HexImageText("OUTPUT"), "");
}

}  // namespace
}  // namespace kestrion
