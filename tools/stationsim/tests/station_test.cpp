// The register map as a station serves it, request PDU by request PDU.
#include <gtest/gtest.h>

#include <cstring>

#include "core/clock.h"
#include "station_fixtures.h"

namespace stationsim::test {
namespace {

// One row of a read table. A non-zero exception selects the exception check, and registers is then
// ignored.
struct ReadCase {
  const char* what;
  uint8_t function;
  uint16_t address;
  uint16_t count;
  std::vector<uint16_t> registers;  // expected; empty when an exception is expected
  uint8_t exception = 0;
};

// Every case goes to unit 1. SCOPED_TRACE tags each failure with the case's text. A missing reply
// stops the remaining cases.
void CheckReads(Station& station, const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reply r = station.Handle(1, ReadPdu(c.function, c.address, c.count));
    ASSERT_TRUE(r.send);
    if (c.exception) {
      // An exception reply is exactly the function with its high bit set plus the code, e.g.
      // {0x84, 0x02}.
      EXPECT_EQ(r.pdu, (Bytes{static_cast<uint8_t>(c.function | 0x80), c.exception}));
    } else {
      // ASSERT keeps an unexpected exception from also being reported as a register mismatch.
      ASSERT_EQ(ExceptionOf(r), 0);
      EXPECT_EQ(RegistersOf(r.pdu), c.registers);
    }
  }
}

// A read is served only when it starts at the start of one block and ends within it. A read that
// runs past a block, starts inside one, or touches a gap gets exception 2. Blocks are found by
// their start address, so the gateway is served at 0x1052 although that register lies inside the
// subnet mask.
TEST(StationRegisterMap, StatusAreaBlocksAndIdentity) {
  StationConfig config = StandardConfig();
  // The bytes 192 and 168 (0xC0, 0xA8) read back as the register 0xA8C0, because the first byte of
  // each pair is the register's low byte.
  config.block_values["gatewayaddress"] = {192, 168, 1, 1};  // names match without case
  config.block_values["Firmware"] = {0x02, 0x01};
  // The slot count is still read as 8 below; a configured value does not replace a computed one.
  config.block_values["ExpansionSlotNo"] = {0x77, 0x00};  // computed blocks keep their meaning
  auto station = MakeStation(config);
  // Eight communicating-or-not slots all show as live: bits 0 to 7 give 0x00FF.
  CheckReads(*station, {
                           {"product code", 4, 0x1002, 1, {0x3301}},
                           {"product code and firmware in one read: past the block", 4, 0x1002, 2, {}, 2},
                           {"slot count", 4, 0x1110, 1, {8}},
                           {"slot count by function 3", 3, 0x1110, 1, {8}},
                           {"product codes of adapter and slots",
                            4,
                            0x1113,
                            9,
                            {0x3301, 0x1104, 0x1105, 0x7001, 0x1108, 0x3102, 0x2104, 0x2108, 0x4102}},
                           {"fewer product codes than slots", 4, 0x1113, 2, {0x3301, 0x1104}},
                           {"product codes past the last slot", 4, 0x1113, 10, {}, 2},
                           {"six status registers in one read", 4, 0x1110, 6, {}, 2},
                           {"active and inactive slot numbers in one read", 4, 0x1111, 2, {}, 2},
                           {"input mode", 4, 0x1114, 1, {2}},
                           {"output mode", 4, 0x1115, 1, {0}},
                           {"inactive slots", 4, 0x1116, 2, {0, 0}},
                           {"live slots, slot k at bit k-1", 4, 0x1117, 2, {0x00FF, 0}},
                           {"alarm slots", 4, 0x1118, 2, {0, 0}},
                           {"bus status", 4, 0x1119, 1, {0}},
                           {"live slots and bus status merged into one read", 4, 0x1117, 3, {}, 2},
                           {"the status bit maps merged into one read", 4, 0x1116, 4, {}, 2},
                           {"modes and bit maps in one read", 4, 0x1114, 7, {}, 2},
                           {"the command register cannot be read", 4, 0x111A, 1, {}, 2},
                           {"a reserved status register", 4, 0x111B, 1, {}, 2},
                           {"past the status area", 4, 0x1130, 1, {}, 2},
                           {"status area read running past its end", 4, 0x112F, 2, {}, 2},
                           {"subnet mask by its start", 4, 0x1051, 2, {0xFFFF, 0x00FF}},
                           {"gateway by its start, inside the subnet mask", 4, 0x1052, 2, {0xA8C0, 0x0101}},
                           {"mac address by its start", 4, 0x1053, 3, {0x0002, 0x0000, 0x0100}},
                           {"group A network number", 4, 0x1630, 1, {1}},
                           {"network number of the ZG family only", 4, 0x1501, 1, {}, 2},
                           {"group B register", 4, 0x1600, 2, {}, 2},
                           {"firmware date", 4, 0x1010, 2, {0x0101, 0x07E8}},
                           {"firmware date's second register alone", 4, 0x1011, 1, {}, 2},
                           {"inside the mac address", 4, 0x1054, 2, {}, 2},
                           {"gap between blocks", 4, 0x1004, 1, {}, 2},
                           {"unknown area", 4, 0x3000, 1, {}, 2},
                           {"read reaching beyond the address space", 4, 0xFFFF, 2, {}, 2},
                       });
}

// The adapter model alone decides which registers exist. Each case uses one ZX-1108 slot, so its
// slot count is 1.
TEST(StationRegisterMap, ModelsDecideTheirRegisters) {
  struct ModelCase {
    const char* model;
    std::vector<ReadCase> reads;
  };
  std::vector<ModelCase> cases = {
      {"ZX-3179",  // group B with the serial connection register
       {{"ip address", 4, 0x1600, 2, {0x007F, 0x0100}},
        {"serial connection method", 4, 0x1614, 1, {0}},
        {"modbus station", 4, 0x160A, 1, {1}},
        {"rtc", 4, 0x1620, 4, {0, 0, 0, 0}},
        {"no EtherCAT registers", 4, 0x1616, 1, {}, 2},
        {"no group A registers", 4, 0x1051, 2, {}, 2},
        {"input mode", 4, 0x1114, 1, {2}},
        {"output mode", 4, 0x1115, 1, {0}},
        {"both modes in one read", 4, 0x1114, 2, {}, 2}}},
      {"ZX-3171",  // lacks the mode, watchdog-time and update-time registers
       {{"slot count", 4, 0x1110, 1, {1}},
        {"product codes", 4, 0x1113, 2, {0x3171, 0x1108}},
        {"no input mode", 4, 0x1114, 1, {}, 2},
        {"no output mode", 4, 0x1115, 1, {}, 2},
        {"status read over the missing registers", 4, 0x1110, 6, {}, 2},
        {"no watchdog time", 4, 0x1020, 1, {}, 2},
        {"no update time", 4, 0x1028, 1, {}, 2},
        {"no serial connection method", 4, 0x1614, 1, {}, 2},
        {"group B ip address", 4, 0x1600, 2, {0x007F, 0x0100}}}},
      {"ZX-3281", {{"EtherCAT type", 4, 0x1616, 1, {0}}, {"EtherCAT input size", 4, 0x1617, 1, {0}},
                   {"EtherCAT sizes and id in one read", 4, 0x1617, 3, {}, 2}}},
      {"ZG-3301",
       {{"ZG network number", 4, 0x1501, 1, {1}},
        {"other families' network number", 4, 0x1630, 1, {}, 2},
        {"station number", 4, 0x1631, 1, {1}}}},
  };
  for (const ModelCase& mc : cases) {
    SCOPED_TRACE(mc.model);
    StationConfig config;
    config.adapter_model = mc.model;
    // The text after the first three characters is parsed as hex, so "ZX-3179" gives 0x3179.
    config.product_code = static_cast<uint16_t>(std::stoi(std::string(mc.model).substr(3), nullptr, 16));
    config.modules = {Module("ZX-1108", 0x1108, "SDI", "8", 1, 8, 0, 0)};
    auto station = MakeStation(config);
    CheckReads(*station, mc.reads);
  }
}

// The adapter's area starts at 0x2811, and the area of module ordinal n at 0x2011 + 0x20 × (n −
// 1): 0x2011, 0x2051 and 0x2071 for ordinals 1, 3 and 4. Bytes are served low byte first, so
// {0x11, 0x22} reads as 0x2211.
TEST(StationRegisterMap, ParameterAreasByOrdinal) {
  auto station = MakeStation(StandardConfig());
  CheckReads(*station, {
                           {"adapter parameters", 4, 0x2811, 2, {0x0001, 0x03E8}},
                           {"adapter parameters by function 3", 3, 0x2812, 1, {0x03E8}},
                           {"ordinal 1 is slot 1", 4, 0x2011, 1, {0x2211}},
                           {"ordinal 3 is slot 4: the power feed has no ordinal", 4, 0x2051, 1, {0x0005}},
                           {"ordinal 4 is slot 5", 4, 0x2071, 1, {0x0300}},
                           {"ordinal 2 has no parameters", 4, 0x2031, 1, {}, 2},
                           {"past the end of an area", 4, 0x2011, 2, {}, 2},
                           {"past the adapter's area", 4, 0x2811, 3, {}, 2},
                       });

  // Written by function 16 and read back; the module's bytes change.
  Reply w = station->Handle(1, WriteRegistersPdu(0x2071, {0xBBAA}));
  // A write reply echoes the address and the register count.
  ASSERT_EQ(w.pdu, (Bytes{16, 0x20, 0x71, 0x00, 0x01}));
  // Parameters() takes the slot number, not the ordinal: the area of ordinal 4 belongs to slot 5.
  // 0xBBAA is stored as AA BB.
  EXPECT_EQ(station->Parameters(5), (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(Read(*station, 4, 0x2071, 1), (std::vector<uint16_t>{0xBBAA}));

  station->Handle(1, WriteRegistersPdu(0x2812, {0x1234}));
  // 0x2812 is the second adapter register, so only bytes 2 and 3 change.
  EXPECT_EQ(station->Parameters(0), (Bytes{0x01, 0x00, 0x34, 0x12}));

  // A write running past the area is refused as a whole.
  Reply refused = station->Handle(1, WriteRegistersPdu(0x2071, {0x1111, 0x2222}));
  // Slot 5's area holds one register. A two-register write is refused whole, and the earlier bytes
  // stay.
  EXPECT_EQ(ExceptionOf(refused), 2);
  EXPECT_EQ(station->Parameters(5), (Bytes{0xAA, 0xBB}));
}

// Slots 1, 2, 4 and 5 carry 4, 4, 8 and 32 input bits.
TEST(StationImages, InputImageInEveryMode) {
  struct ModeCase {
    int mode;
    std::vector<uint16_t> registers;
  };
  // Mode 0 puts the status word first, then each module's bytes, two to a register with the low
  // byte first: 0x0A and 0x05 give 0x050A. Mode 1 packs only each module's bits: 0xA and 0x5 give
  // 0x5A, which joins 0xC3 as 0xC35A. Modes 2 and 3 are the same images without the status word.
  const std::vector<ModeCase> cases = {
      {0, {0xBEEF, 0x050A, 0x34C3, 0x7812, 0x0056}},  // status word, then one byte per started byte
      {1, {0xBEEF, 0xC35A, 0x1234, 0x5678}},          // status word, then packed bits: 4 + 4 + 8 + 32
      {2, {0x050A, 0x34C3, 0x7812, 0x0056}},
      {3, {0xC35A, 0x1234, 0x5678}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    StationConfig config = StandardConfig();
    config.input_mode = c.mode;
    auto station = MakeStation(config);
    station->SetStatusWord(0xBEEF);
    // SetFixedInputs returns an error only on failure. Slot 3, the power feed, has no inputs and
    // is skipped.
    ASSERT_FALSE(station->SetFixedInputs(1, {0x0A}));
    ASSERT_FALSE(station->SetFixedInputs(2, {0x05}));
    ASSERT_FALSE(station->SetFixedInputs(4, {0xC3}));
    ASSERT_FALSE(station->SetFixedInputs(5, {0x34, 0x12, 0x78, 0x56}));
    const uint16_t n = static_cast<uint16_t>(c.registers.size());
    EXPECT_EQ(Read(*station, 4, 0x0000, n), c.registers);
    EXPECT_EQ(Read(*station, 3, 0x0000, n), c.registers);
    // Image reads may start at any register, unlike the status blocks.
    EXPECT_EQ(Read(*station, 4, 1, n - 1), std::vector<uint16_t>(c.registers.begin() + 1, c.registers.end()));
    // One register past the image's end gives exception 2.
    EXPECT_EQ(ExceptionOf(station->Handle(1, ReadPdu(4, 0, n + 1))), 2) << "the image ends after its last register";
    // The input-mode register reports the configured mode.
    EXPECT_EQ(Read(*station, 4, 0x1114, 1), (std::vector<uint16_t>{static_cast<uint16_t>(c.mode)}));
  }
}

TEST(StationImages, CompressedImagesLeaveOutInvalidPriorities) {
  StationConfig config;
  config.adapter_model = "ZX-3301";
  config.input_mode = 3;
  config.modules = {Module("ZX-1104", 0x1104, "SDI", "A", 1, 4, 0, 0),
                    Module("ZX-1105", 0x1105, "SDI", "X", 1, 4, 0, 0),
                    Module("ZX-1106", 0x1106, "SDI", "b", 1, 4, 0, 0)};
  auto station = MakeStation(config);
  station->SetFixedInputs(1, {0x01});
  station->SetFixedInputs(2, {0x0F});
  station->SetFixedInputs(3, {0x02});
  // Priority "X" leaves slot 2 out of the compressed image. "b" is accepted, so slot 1's 0x1 and
  // slot 3's 0x2 form 0x21.
  EXPECT_EQ(Read(*station, 4, 0, 1), (std::vector<uint16_t>{0x0021}));
  ASSERT_TRUE(station->SetImageModes(2, 0));
  // In mode 2 every slot takes whole bytes, so slot 2's 0x0F returns.
  EXPECT_EQ(Read(*station, 4, 0, 2), (std::vector<uint16_t>{0x0F01, 0x0002}));
}

TEST(StationImages, DiscreteInputsFollowTheImageBits) {
  StationConfig config = StandardConfig();
  config.input_mode = 0;
  auto station = MakeStation(config);
  station->SetStatusWord(0x8001);
  station->SetFixedInputs(1, {0x0A});
  // Function 2 reads bits of the input image: 16 from the status word, then 4 from slot 1.
  Reply r = station->Handle(1, ReadPdu(2, 0, 20));  // 16 status bits, then slot 1
  // Three data bytes: status 0x8001 gives 0x01, 0x80, then the remaining 4 bits, which are slot
  // 1's 0x0A.
  EXPECT_EQ(r.pdu, (Bytes{2, 3, 0x01, 0x80, 0x0A}));
  // In mode 0 the image is five registers, so bit 80 is the first one past its end.
  EXPECT_EQ(ExceptionOf(station->Handle(1, ReadPdu(2, 5 * 16, 1))), 2);
}

TEST(StationImages, OutputImageByCoilsAndRegisters) {
  auto station = MakeStation(StandardConfig());
  // Mode 0: slot 6 at byte 0, slot 7 at byte 1, slot 8 at bytes 2..5; coils from 0x1000.
  Reply w = station->Handle(1, WriteCoilsPdu(0x1008, 8, {0xA5}));
  // Coil 0x1000 + k is bit k of the output image, and register 0x0800 + r is its register r.
  // 0x1008 is byte 1, which is slot 7.
  EXPECT_EQ(w.pdu, (Bytes{15, 0x10, 0x08, 0x00, 0x08}));
  EXPECT_EQ(station->Outputs(7), (Bytes{0xA5}));
  // Register 0 holds slot 6 as its low byte and slot 7 as its high byte. Functions 3 and 4 both
  // read the output image here.
  EXPECT_EQ(Read(*station, 3, 0x0800, 3), (std::vector<uint16_t>{0xA500, 0, 0}));
  EXPECT_EQ(Read(*station, 4, 0x0800, 3), (std::vector<uint16_t>{0xA500, 0, 0}));

  // Register 0x0801 is bytes 2 and 3, the start of slot 8. 0x1234 is stored as 34 12.
  station->Handle(1, WriteRegistersPdu(0x0801, {0x1234, 0x5678}));
  EXPECT_EQ(station->Outputs(8), (Bytes{0x34, 0x12, 0x78, 0x56}));

  // Bits beyond a module's width are not kept.
  station->Handle(1, WriteCoilsPdu(0x1000, 8, {0xFF}));
  // Slot 6 is 4 bits wide, so 0xFF is kept as 0x0F, and register 0 becomes 0xA50F.
  EXPECT_EQ(station->Outputs(6), (Bytes{0x0F}));
  EXPECT_EQ(Read(*station, 3, 0x0800, 1), (std::vector<uint16_t>{0xA50F}));

  // Function 5 with value 0x0000 clears coil 10, bit 2 of slot 7, so 0xA5 becomes 0xA1. The reply
  // echoes the request.
  Reply single = station->Handle(1, Bytes{5, 0x10, 0x0A, 0x00, 0x00});
  EXPECT_EQ(single.pdu, (Bytes{5, 0x10, 0x0A, 0x00, 0x00}));
  EXPECT_EQ(station->Outputs(7), (Bytes{0xA1}));
  EXPECT_EQ(station->Handle(1, ReadPdu(1, 0x1008, 8)).pdu, (Bytes{1, 1, 0xA1}));

  // Bit 48 is byte 6, past the six-byte output image.
  EXPECT_EQ(ExceptionOf(station->Handle(1, WriteCoilsPdu(0x1000 + 6 * 8, 1, {1}))), 2);
  // 0x0FFF lies below the coil area, so the write is refused even though it runs into the area.
  EXPECT_EQ(ExceptionOf(station->Handle(1, WriteCoilsPdu(0x0FFF, 2, {3}))), 2);
  // Register 3 would be bytes 6 and 7, past the image.
  EXPECT_EQ(ExceptionOf(station->Handle(1, ReadPdu(3, 0x0803, 1))), 2);
}

TEST(StationImages, CompressedOutputsTouchOnlyTheModuleBits) {
  StationConfig config = StandardConfig();
  config.output_mode = 1;
  auto station = MakeStation(config);
  // Slot 6 at bits 0..3, slot 7 at bits 4..11, slot 8 at bits 12..43.
  station->Handle(1, WriteCoilsPdu(0x1000, 4, {0x05}));
  // Slots 6, 7 and 8 are packed with no padding, so slot 7 starts at bit 4.
  station->Handle(1, WriteCoilsPdu(0x1004, 8, {0xFF}));
  EXPECT_EQ(station->Outputs(6), (Bytes{0x05}));
  EXPECT_EQ(station->Outputs(7), (Bytes{0xFF}));
  EXPECT_EQ(station->Outputs(8), (Bytes{0, 0, 0, 0}));
  // Register 0 is 0x5 | 0xFF << 4 = 0x0FF5; slot 8's first four bits are still 0.
  EXPECT_EQ(Read(*station, 3, 0x0800, 3), (std::vector<uint16_t>{0x0FF5, 0, 0}));
  // Bit 12 is slot 8's bit 0, so 0x1234 lands in its first two bytes. It leaves slot 7 untouched.
  station->Handle(1, WriteCoilsPdu(0x100C, 16, {0x34, 0x12}));
  EXPECT_EQ(station->Outputs(8), (Bytes{0x34, 0x12, 0, 0}));
  EXPECT_EQ(station->Outputs(7), (Bytes{0xFF}));
  // Register 0 gains 0x4 in its top nibble, giving 0x4FF5. Register 1 holds slot 8's bits 4 to 19,
  // which are 0x1234 >> 4 = 0x0123.
  EXPECT_EQ(Read(*station, 4, 0x0800, 2), (std::vector<uint16_t>{0x4FF5, 0x0123}));
}

TEST(StationImages, BuiltInIoLeadsTheImages) {
  StationConfig config;
  config.adapter_model = "ZT-R501";
  config.product_code = 0x0501;
  config.own_input_bytes = 18;
  config.own_output_bytes = 12;
  config.input_mode = 0;
  config.live_inputs = false;
  config.modules = {Module("ZX-1108", 0x1108, "SDI", "8", 1, 8, 0, 0),
                    Module("ZX-2108", 0x2108, "SDO", "8", 0, 0, 1, 8)};
  auto station = MakeStation(config);
  Bytes own(18);
  for (size_t i = 0; i < own.size(); ++i) own[i] = static_cast<uint8_t>(i + 1);
  // Slot 0 is the adapter's own inputs. Their 18 bytes fill registers 0 to 8 ahead of the status
  // word.
  station->SetFixedInputs(0, own);
  station->SetFixedInputs(1, {0x5A});
  station->SetStatusWord(0x1234);
  std::vector<uint16_t> image = Read(*station, 4, 0, 11);
  ASSERT_EQ(image.size(), 11u);
  // Bytes 1 and 2 form 0x0201; bytes 17 and 18 form 0x1211 below.
  EXPECT_EQ(image[0], 0x0201);
  EXPECT_EQ(image[8], 0x1211);
  EXPECT_EQ(image[9], 0x1234) << "the status word follows the adapter's own inputs";
  EXPECT_EQ(image[10], 0x005A);

  // Own outputs at 0x0800..0x0805 and coils 0x1000..0x105F; the module after them.
  station->Handle(1, WriteCoilsPdu(0x1060, 8, {0xC3}));
  // The adapter's 12 output bytes take coils 0x1000 to 0x105F, so 0x1060 is the first bit of slot
  // 2.
  EXPECT_EQ(station->Outputs(2), (Bytes{0xC3}));
  EXPECT_EQ(Read(*station, 3, 0x0806, 1), (std::vector<uint16_t>{0x00C3}));
  // Writing 0x0A0B at 0x0800 puts 0x0B in own output byte 0 and 0x0A in byte 1.
  station->Handle(1, WriteRegistersPdu(0x0800, {0x0A0B}));
  EXPECT_EQ(station->Outputs(0)[0], 0x0B);
  EXPECT_EQ(station->Outputs(0)[1], 0x0A);
}

// This family keeps separate images for digital and analog modules: digital inputs at 0x8000,
// digital outputs at 0x8800, analog at 0x0000 and 0x0800. Both input images start with the status
// word.
TEST(StationImages, ModularFamilyKeepsDigitalAndAnalogApart) {
  StationConfig config;
  config.adapter_model = "ZX-3185";
  config.live_inputs = false;
  config.input_mode = 0;
  config.modules = {
      Module("ZX-1108", 0x1108, "SDI", "8", 1, 8, 0, 0), Module("ZX-3102", 0x3102, "SAI", "16", 4, 32, 0, 0),
      Module("ZX-2108", 0x2108, "SDO", "8", 0, 0, 1, 8), Module("ZX-4102", 0x4102, "SAO", "16", 0, 0, 4, 32),
      Module("ZX-1116", 0x1116, "SDI", "16", 2, 16, 0, 0)};
  auto station = MakeStation(config);
  station->SetStatusWord(0x0001);
  station->SetFixedInputs(1, {0x81});
  station->SetFixedInputs(2, {0x11, 0x22, 0x33, 0x44});
  station->SetFixedInputs(5, {0x55, 0x66});
  // Slot 1's 0x81 and slot 5's 0x55, 0x66 give 0x5581 and 0x0066. Slot 2, the analog module, is
  // not in this image.
  EXPECT_EQ(Read(*station, 4, 0x8000, 3), (std::vector<uint16_t>{0x0001, 0x5581, 0x0066}));
  EXPECT_EQ(Read(*station, 4, 0x0000, 3), (std::vector<uint16_t>{0x0001, 0x2211, 0x4433}));
  // Bit 16 of the digital image is slot 1's first bit.
  EXPECT_EQ(station->Handle(1, ReadPdu(2, 0x8010, 8)).pdu, (Bytes{2, 1, 0x81}));

  station->Handle(1, WriteCoilsPdu(0x8800, 8, {0x3C}));
  EXPECT_EQ(station->Outputs(3), (Bytes{0x3C}));
  station->Handle(1, WriteRegistersPdu(0x0800, {0x0102, 0x0304}));
  EXPECT_EQ(station->Outputs(4), (Bytes{0x02, 0x01, 0x04, 0x03}));
  EXPECT_EQ(Read(*station, 3, 0x8800, 1), (std::vector<uint16_t>{0x003C}));
  // The digital input image is three registers long, so a fourth gives exception 2.
  EXPECT_EQ(ExceptionOf(station->Handle(1, ReadPdu(4, 0x8000, 4))), 2);
}

// Each value written to 0x111A by function 16 or 6 is appended to Commands(). A write to a
// parameter area is not recorded. A two-register write to it is refused and adds nothing.
TEST(StationCommands, CommandRegisterRecordsEveryValue) {
  auto station = MakeStation(StandardConfig());
  EXPECT_EQ(station->Handle(1, WriteRegistersPdu(0x111A, {0x0400})).pdu, (Bytes{16, 0x11, 0x1A, 0, 1}));
  station->Handle(1, WriteRegistersPdu(0x2011, {0x4433}));
  station->Handle(1, Bytes{6, 0x11, 0x1A, 0x01, 0x00});
  EXPECT_EQ(station->Commands(), (std::vector<uint16_t>{0x0400, 0x0100}));
  EXPECT_EQ(ExceptionOf(station->Handle(1, WriteRegistersPdu(0x111A, {1, 2}))), 2);
  EXPECT_EQ(station->Commands().size(), 2u);
}

TEST(StationCommands, WritableAndReadOnlyBlocks) {
  auto station = MakeStation(StandardConfig());
  // The watchdog time at 0x1020 and the network number at 0x1630 accept writes. 500 is stored as
  // F4 01.
  EXPECT_EQ(ExceptionOf(station->Handle(1, WriteRegistersPdu(0x1020, {500}))), 0);
  EXPECT_EQ(station->Block("WatchdogTime"), (Bytes{0xF4, 0x01}));
  EXPECT_EQ(Read(*station, 4, 0x1020, 1), (std::vector<uint16_t>{500}));
  EXPECT_EQ(ExceptionOf(station->Handle(1, WriteRegistersPdu(0x1630, {7}))), 0);
  EXPECT_EQ(Read(*station, 4, 0x1630, 1), (std::vector<uint16_t>{7}));
  // Identity, status, mode, subnet mask, update time and the input image are refused with
  // exception 2.
  for (uint16_t address : {0x1002, 0x1003, 0x1110, 0x1113, 0x1114, 0x1119, 0x1051, 0x1028, 0x0000}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(ExceptionOf(station->Handle(1, WriteRegistersPdu(address, {1}))), 2);
  }
  EXPECT_EQ(ExceptionOf(station->Handle(1, WriteRegistersPdu(0x1020, {1, 2}))), 2) << "runs past the block";
}

TEST(StationCommands, DiagnosticsEchoRestartAndCounters) {
  auto station = MakeStation(StandardConfig());
  // Sub-function 0 echoes data of any length.
  EXPECT_EQ(station->Handle(1, DiagPdu(0x0000, {0xAB, 0xCD})).pdu, (Bytes{8, 0, 0, 0xAB, 0xCD}));
  EXPECT_EQ(station->Handle(1, DiagPdu(0x0000, {1, 2, 3, 4})).pdu, (Bytes{8, 0, 0, 1, 2, 3, 4}));
  station->Handle(1, ReadPdu(4, 0x3000, 1));  // one exception
  // The bus message count is 4: both echoes, the failed read, and this request itself.
  EXPECT_EQ(station->Handle(1, DiagPdu(0x000B, {0, 0})).pdu, (Bytes{8, 0, 0x0B, 0, 4}));
  // The one exception so far is the read of 0x3000.
  EXPECT_EQ(station->Handle(1, DiagPdu(0x000D, {0, 0})).pdu, (Bytes{8, 0, 0x0D, 0, 1}));
  // The server message count is 6: the four above plus the 0x0D request and this one.
  EXPECT_EQ(station->Handle(1, DiagPdu(0x000E, {0, 0})).pdu, (Bytes{8, 0, 0x0E, 0, 6}));

  // Sub-function 0x0A clears the counters. The next count includes only itself, so it reads 1.
  EXPECT_EQ(station->Handle(1, DiagPdu(0x000A, {0, 0})).pdu, (Bytes{8, 0, 0x0A, 0, 0}));
  EXPECT_EQ(station->Handle(1, DiagPdu(0x000B, {0, 0})).pdu, (Bytes{8, 0, 0x0B, 0, 1}));

  // A restart with FF 00 is echoed and counted, and the bus message count reads 0 afterwards.
  EXPECT_EQ(station->Handle(1, DiagPdu(0x0001, {0xFF, 0x00})).pdu, (Bytes{8, 0, 1, 0xFF, 0}));
  EXPECT_EQ(station->Counters().restarts, 1);
  EXPECT_EQ(station->Counters().bus_messages, 0);
  // Restart data other than FF 00 and a missing counter field give exception 3. An unknown
  // sub-function gives 1. Refused restarts are not counted.
  EXPECT_EQ(ExceptionOf(station->Handle(1, DiagPdu(0x0001, {0x12, 0x34}))), 3);
  EXPECT_EQ(ExceptionOf(station->Handle(1, DiagPdu(0x000A, {}))), 3);
  EXPECT_EQ(ExceptionOf(station->Handle(1, DiagPdu(0x0099, {0, 0}))), 1);
  EXPECT_EQ(station->Counters().restarts, 1);
}

TEST(StationRequests, MalformedAndUnsupportedRequests) {
  auto station = MakeStation(StandardConfig());
  struct Case {
    const char* what;
    Bytes pdu;
    uint8_t exception;
  };
  // Length, byte-count and quantity errors give exception 3, and an unknown function gives 1. The
  // limits are 125 registers and 2000 bits for a read and 123 registers for a write, so 126, 2001
  // and 124 are refused. Nine coils need two data bytes, so a byte count of 1 is refused.
  const std::vector<Case> cases = {
      {"unsupported function", {7}, 1},
      {"function 0x2B", {0x2B, 0x0E, 0x01, 0x00}, 1},
      {"read of 0 registers", ReadPdu(4, 0x1110, 0), 3},
      {"read of 126 registers", ReadPdu(4, 0x0000, 126), 3},
      {"read of 2001 bits", ReadPdu(1, 0x1000, 2001), 3},
      {"read with a trailing byte", {4, 0x11, 0x10, 0, 1, 0}, 3},
      {"short read", {4, 0x11, 0x10, 0}, 3},
      {"registers: byte count does not match", {16, 0x20, 0x11, 0, 1, 4, 0, 0, 0, 0}, 3},
      {"registers: data missing", {16, 0x20, 0x11, 0, 2, 4, 0, 0}, 3},
      {"registers: 124 at once", WriteRegistersPdu(0x0800, std::vector<uint16_t>(124, 0)), 3},
      {"coils: byte count does not match", {15, 0x10, 0x00, 0, 9, 1, 0xFF}, 3},
      {"single coil with another value", {5, 0x10, 0x00, 0x12, 0x34}, 3},
      {"diagnostics without sub-function", {8, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply r = station->Handle(1, c.pdu);
    // c.pdu[0] must exist, so the empty PDU is checked separately at the end.
    EXPECT_EQ(r.pdu, (Bytes{static_cast<uint8_t>(c.pdu[0] | 0x80), c.exception}));
  }
  // None of the refused writes changed outputs or parameters.
  EXPECT_EQ(station->Outputs(6), (Bytes{0}));
  EXPECT_EQ(station->Parameters(1), (Bytes{0x11, 0x22}));
  EXPECT_FALSE(station->Handle(1, Bytes{}).send) << "a frame without a function code is not answered";
}

TEST(StationInputs, LiveCountersAndRamps) {
  // A manual clock drives the live values. Each 100 ms step moves the counters by one and the
  // ramps by 32000/49, and at step 50 they start again.
  kestrion::ManualClock clock(std::chrono::system_clock::time_point{} + std::chrono::hours(1000));
  StationConfig config;
  config.adapter_model = "ZX-3301";
  config.live_inputs = true;
  config.live_step_ms = 100;
  // With memory order 2, values come out high byte first, so ramp_at and float_at read them that
  // way.
  config.memory_order = 2;  // whole values reversed: ramps appear high byte first
  ModuleConfig digital = Module("ZX-1108", 0x1108, "SDI", "8", 1, 8, 0, 0);
  ModuleConfig analog = Module("ZX-3102", 0x3102, "SAI", "16", 4, 32, 0, 0);
  ModuleConfig listed = Module("ZX-3901", 0x3901, "SXX", "A", 5, 40, 0, 0);
  // Per the checks below, the first channel is a 32-bit float ramp at byte 0 and the second a
  // 3-bit counter at bit 2 of byte 4.
  listed.inputs = {InputChannel::At("AI", 0, 0, 32, ChannelKind::Ramp, true),
                   InputChannel::At("DI", 4, 2, 3, ChannelKind::Counter)};
  config.modules = {digital, analog, listed, digital};
  auto station = MakeStation(config);
  station->SetClock(&clock);
  station->SetFixedInputs(4, {0x42});

  auto ramp_at = [](const Bytes& b, size_t i) { return static_cast<uint16_t>((b[2 * i] << 8) | b[2 * i + 1]); };
  auto float_at = [](const Bytes& b) {
    // The four bytes are joined high byte first and reinterpreted as a float through memcpy.
    uint32_t raw = static_cast<uint32_t>(b[3] | (b[2] << 8) | (b[1] << 16) | (b[0] << 24));
    float f;
    std::memcpy(&f, &raw, sizeof f);
    return f;
  };
  EXPECT_EQ(station->Inputs(1), (Bytes{0}));
  EXPECT_EQ(ramp_at(station->Inputs(2), 0), 0);
  // The second channel of one module runs seven steps ahead, so it starts at 7 × 32000 / 49.
  EXPECT_EQ(ramp_at(station->Inputs(2), 1), 7 * 32000 / 49) << "channels are out of phase";

  clock.Advance(std::chrono::milliseconds(350));
  // 350 ms is three whole steps, so the counter reads 3.
  EXPECT_EQ(station->Inputs(1), (Bytes{3}));
  EXPECT_EQ(ramp_at(station->Inputs(2), 0), 3 * 32000 / 49);
  EXPECT_FLOAT_EQ(float_at(station->Inputs(3)), 3 * 100.0f / 49);
  // The counter shows step + 1 masked to 3 bits: (3 + 1) & 7 = 4, shifted to bit 2, gives 16.
  EXPECT_EQ(station->Inputs(3)[4], ((3 + 1) & 7) << 2) << "a 3-bit counter at bit 2";
  EXPECT_EQ(station->Inputs(4), (Bytes{0x42})) << "fixed slots stay";

  // 350 + 4600 = 4950 ms is step 49, the ramp's top.
  clock.Advance(std::chrono::milliseconds(100 * 46));  // step 49: the top of the ramp
  EXPECT_EQ(ramp_at(station->Inputs(2), 0), 32000);
  EXPECT_EQ(station->Inputs(1), (Bytes{49}));
  // Step 50 begins the ramp again at 0.
  clock.Advance(std::chrono::milliseconds(100));
  EXPECT_EQ(ramp_at(station->Inputs(2), 0), 0) << "the ramp starts again";

  // What the reads serve is what Inputs() shows.
  std::vector<uint16_t> image = Read(*station, 4, 0, 6);
  // In the default input mode there is no status word, so slot 1's counter at step 50 is register
  // 0's low byte.
  EXPECT_EQ(image[0] & 0xFF, 50);

  // Turning live inputs off zeroes the live slots and keeps the fixed ones.
  station->SetLiveInputs(false);
  EXPECT_EQ(station->Inputs(1), (Bytes{0}));
  EXPECT_EQ(station->Inputs(4), (Bytes{0x42}));
  EXPECT_TRUE(station->SetFixedInputs(1, {1, 2}).has_value()) << "more bytes than the module has";
  // The station has only four modules, so slot 9 does not exist.
  EXPECT_TRUE(station->SetFixedInputs(9, {1}).has_value());
}

TEST(StationRequests, RequestLogRecordsEveryRequest) {
  kestrion::ManualClock clock(std::chrono::system_clock::time_point{} + std::chrono::hours(500000));
  auto station = MakeStation(StandardConfig());
  station->SetClock(&clock);
  std::vector<std::string> sink_lines;
  station->SetLabel("127.0.0.1:1502");
  // The sink is called once per handled request, with the station, so it can add its label.
  station->SetRequestSink(
      [&](const Station& s, const RequestRecord& r) { sink_lines.push_back(FormatRequestRecord(r, s.Label())); });

  station->Handle(1, ReadPdu(4, 0x1110, 1));
  station->Handle(3, WriteRegistersPdu(0x111A, {0x0400}));
  station->Handle(1, WriteCoilsPdu(0x1008, 10, {0xFF, 0x03}));
  // For diagnostics the sub-function is logged as the address with quantity 0. For function 5 the
  // coil value is the data and the quantity is 1.
  station->Handle(1, DiagPdu(0, {0xAB, 0xCD}));
  station->Handle(1, ReadPdu(4, 0x3000, 2));
  station->Handle(1, Bytes{5, 0x10, 0x00, 0xFF, 0x00});

  std::vector<RequestRecord> log = station->RequestLog();
  ASSERT_EQ(log.size(), 6u);
  struct Expect {
    uint8_t unit, function;
    uint16_t address, quantity;
    Bytes data;
    ReplyKind reply;
    uint8_t exception;
  };
  const std::vector<Expect> expected = {
      {1, 4, 0x1110, 1, {}, ReplyKind::Normal, 0},
      {3, 16, 0x111A, 1, {0x04, 0x00}, ReplyKind::Normal, 0},
      {1, 15, 0x1008, 10, {0xFF, 0x03}, ReplyKind::Normal, 0},
      {1, 8, 0x0000, 0, {0xAB, 0xCD}, ReplyKind::Normal, 0},
      {1, 4, 0x3000, 2, {}, ReplyKind::Exception, 2},
      {1, 5, 0x1000, 1, {0xFF, 0x00}, ReplyKind::Normal, 0},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(log[i].unit, expected[i].unit);
    EXPECT_EQ(log[i].function, expected[i].function);
    EXPECT_EQ(log[i].address, expected[i].address);
    EXPECT_EQ(log[i].quantity, expected[i].quantity);
    EXPECT_EQ(log[i].data, expected[i].data);
    EXPECT_EQ(log[i].reply, expected[i].reply);
    EXPECT_EQ(log[i].exception, expected[i].exception);
    // The clock never moves, so every record carries the same time.
    EXPECT_EQ(log[i].time, clock.Now());
  }
  // The expected time is built from the clock's local time, so the check holds in any time zone.
  kestrion::LocalTime t = kestrion::ToLocalTime(clock.Now());
  char hms[16];
  std::snprintf(hms, sizeof hms, "%02d:%02d:%02d.%03d", t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.milliseconds);
  ASSERT_EQ(sink_lines.size(), 6u);
  // fc is decimal, addr is four hex digits, data is hex bytes, and reply is ok or exc=N. The unit
  // is the one the request carried.
  EXPECT_EQ(sink_lines[1], std::string("127.0.0.1:1502 ") + hms + " unit=3 fc=16 addr=0x111A qty=1 data=0400 reply=ok");
  EXPECT_EQ(sink_lines[4], std::string("127.0.0.1:1502 ") + hms + " unit=1 fc=4 addr=0x3000 qty=2 data= reply=exc=2");

  // TakeRequestLog hands over the records and leaves the log empty.
  EXPECT_EQ(station->TakeRequestLog().size(), 6u);
  EXPECT_TRUE(station->RequestLog().empty());
  station->SetRequestLogLimit(2);
  for (int i = 0; i < 5; ++i) station->Handle(1, ReadPdu(4, static_cast<uint16_t>(0x1110 + i), 1));
  log = station->RequestLog();
  ASSERT_EQ(log.size(), 2u);
  // With a limit of 2, the oldest records go first, so 0x1113 and 0x1114 remain.
  EXPECT_EQ(log[1].address, 0x1114) << "the newest records are kept";
}

// A station left running keeps a bounded log (it once kept 100,000 records,
// growing by megabytes a minute under a polling driver).
TEST(StationRequests, LogIsBoundedByDefault) {
  auto station = MakeStation(StandardConfig());
  const size_t requests = kDefaultRequestLogLimit + 500;
  for (size_t i = 0; i < requests; ++i) station->Handle(1, ReadPdu(4, static_cast<uint16_t>(i), 1));
  const std::vector<RequestRecord> log = station->RequestLog();
  ASSERT_EQ(log.size(), kDefaultRequestLogLimit);
  // The first 500 of limit + 500 requests were dropped, so the oldest kept address is 500.
  EXPECT_EQ(log.front().address, 500);
  EXPECT_EQ(log.back().address, requests - 1);
}

TEST(StationRequests, UnitFilter) {
  StationConfig config = StandardConfig();
  auto any = MakeStation(config);
  Reply r = any->Handle(9, ReadPdu(4, 0x1110, 1));
  EXPECT_TRUE(r.send);
  // By default any unit is answered, and the reply carries the request's unit.
  EXPECT_EQ(r.unit, 9);

  config.unit = 5;
  config.unit_filter = UnitFilter::Strict;
  auto strict = MakeStation(config);
  // With the strict filter, requests for other units get no reply and are not executed.
  EXPECT_FALSE(strict->Handle(1, ReadPdu(4, 0x1110, 1)).send);
  EXPECT_FALSE(strict->Handle(1, WriteRegistersPdu(0x2011, {0})).send);
  EXPECT_EQ(strict->Parameters(1), (Bytes{0x11, 0x22})) << "requests for other units are not executed";
  EXPECT_TRUE(strict->Handle(5, ReadPdu(4, 0x1110, 1)).send);
  std::vector<RequestRecord> log = strict->RequestLog();
  ASSERT_EQ(log.size(), 3u);
  // Ignored requests are still logged, with ReplyKind::None.
  EXPECT_EQ(log[0].reply, ReplyKind::None);
  EXPECT_EQ(log[2].reply, ReplyKind::Normal);
}

TEST(StationFaults, FaultsShapeTheReply) {
  auto station = MakeStation(StandardConfig());
  auto apply = [&](const char* name, const char* value) {
    std::optional<std::string> e = station->ApplyFault(name, value);
    EXPECT_FALSE(e) << *e;
  };

  // A rule is function:address or range:code, and * matches any function. A request whose range
  // touches the rule gets the code instead of being run.
  apply("exception", "4:0x1110:6");
  apply("exception", "*:0x2000-0x2020:4");
  EXPECT_EQ(station->Handle(1, ReadPdu(4, 0x1110, 1)).pdu, (Bytes{0x84, 6}));
  EXPECT_EQ(station->Handle(1, ReadPdu(4, 0x110F, 2)).pdu, (Bytes{0x84, 6})) << "a range that touches the rule";
  EXPECT_EQ(ExceptionOf(station->Handle(1, ReadPdu(3, 0x1110, 1))), 0) << "another function";
  EXPECT_EQ(ExceptionOf(station->Handle(1, ReadPdu(4, 0x1111, 1))), 0) << "outside the range";
  EXPECT_EQ(station->Handle(1, WriteRegistersPdu(0x2011, {0x9999})).pdu, (Bytes{0x90, 4}));
  EXPECT_EQ(station->Parameters(1), (Bytes{0x11, 0x22})) << "a request answered by a fault is not executed";
  // The three forced exceptions: two reads and the write to 0x2011.
  EXPECT_EQ(station->Counters().exceptions, 3);
  apply("exception", "clear");

  apply("silence", "on");
  Reply silent = station->Handle(1, WriteRegistersPdu(0x2011, {0x9999}));
  EXPECT_FALSE(silent.send);
  EXPECT_EQ(station->Parameters(1), (Bytes{0x11, 0x22}));
  // A silenced request is logged as unanswered and not executed.
  EXPECT_EQ(station->RequestLog().back().reply, ReplyKind::None);
  apply("silence", "off");

  apply("wrong-unit", "");
  apply("wrong-function", "on");
  apply("delay", "250");
  Reply wrong = station->Handle(7, ReadPdu(4, 0x1110, 1));
  // wrong-unit answers with the request's unit + 1, so 7 gives 8.
  EXPECT_EQ(wrong.unit, 8);
  // wrong-function sends function 4's data under function 5. The data 0x0008 is the slot count.
  EXPECT_EQ(wrong.pdu, (Bytes{5, 2, 0, 8}));
  EXPECT_EQ(wrong.delay_ms, 250);
  // The high bit stays set: 0x84 becomes 0x85.
  EXPECT_EQ(station->Handle(7, ReadPdu(4, 0x3000, 1)).pdu, (Bytes{0x85, 2})) << "exceptions stay exceptions";
  // "clear" with an empty value removes every fault.
  apply("clear", "");
  EXPECT_FALSE(station->Faults().Any());

  apply("truncate", "2");
  // Truncate drops the PDU's last two bytes, so the second product code goes.
  EXPECT_EQ(station->Handle(1, ReadPdu(4, 0x1113, 2)).pdu, (Bytes{4, 4, 0x33, 0x01}));
  // A two-byte exception keeps its function code even though truncation would remove it.
  EXPECT_EQ(station->Handle(1, ReadPdu(4, 0x3000, 1)).pdu, (Bytes{0x84})) << "the function code always stays";
  apply("truncate", "0");

  apply("slot-count", "130");
  EXPECT_EQ(Read(*station, 4, 0x1110, 1), (std::vector<uint16_t>{130}));
  // The reported slot count becomes 130, but the product-code block keeps 9 registers for the real
  // 8 slots.
  EXPECT_EQ(Read(*station, 4, 0x1113, 9).size(), 9u);
  // The product codes stay real: a read for the reported count runs past their block.
  EXPECT_EQ(ExceptionOf(station->Handle(1, ReadPdu(4, 0x1113, 10))), 2);
}

TEST(StationConfigCheck, RefusesConfigurationsItCannotServe) {
  struct Case {
    const char* what;
    std::function<void(StationConfig&)> change;
  };
  // Each case makes one change to StandardConfig, and Create must fail with an error message.
  // Module 0's 66 parameter bytes need 33 registers, more than the 0x20 spacing between areas, so
  // they reach the area of the module at the next ordinal.
  const std::vector<Case> cases = {
      {"input mode 4", [](StationConfig& c) { c.input_mode = 4; }},
      {"output mode 2", [](StationConfig& c) { c.output_mode = 2; }},
      {"modes on a model without mode registers",
       [](StationConfig& c) {
         c.adapter_model = "ZX-3172";
         c.input_mode = 0;
       }},
      {"built-in I/O on the modular family",
       [](StationConfig& c) {
         c.adapter_model = "ZX-3101";
         c.own_input_bytes = 2;
       }},
      {"125 modules", [](StationConfig& c) { c.modules.resize(125); }},
      {"more image bits than bytes", [](StationConfig& c) { c.modules[0].input_bits = 9; }},
      {"parameter areas that overlap",
       [](StationConfig& c) {
         c.modules[0].param_bytes = 66;
         c.modules[1].param_bytes = 2;
       }},
      {"live step 0", [](StationConfig& c) { c.live_step_ms = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StationConfig config = StandardConfig();
    c.change(config);
    std::string error;
    EXPECT_FALSE(Station::Create(config, &error));
    EXPECT_FALSE(error.empty());
  }
  StationConfig last_large = StandardConfig();
  // The last ordinal has no area after it, so 100 bytes are accepted.
  last_large.modules[7].param_bytes = 100;  // the last area may be long
  // The error pointer is left out here.
  EXPECT_TRUE(Station::Create(last_large));

  auto fixed = MakeStation([] {
    StationConfig c = StandardConfig();
    c.adapter_model = "ZX-3173";
    return c;
  }());
  // This model lacks mode registers and accepts only modes 2 and 0, the ones it serves already.
  EXPECT_FALSE(fixed->SetImageModes(0, 0));
  EXPECT_TRUE(fixed->SetImageModes(2, 0));
}

}  // namespace
}  // namespace stationsim::test
