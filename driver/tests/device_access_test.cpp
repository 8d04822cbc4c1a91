// The one-shot device operations against a simulated station: the exact frames
// each sends, and the bytes it hands back.
#include <gtest/gtest.h>

#include <functional>

#include "adapter_map.h"
#include "messages.h"
#include "station_fixture.h"

namespace tidewire::test {
namespace {

using stationsim::StationConfig;
using Bytes = std::vector<uint8_t>;

// Slots: 1 DI 16 bits, 2 AI 2 x 16 bits, 3 power feed (no data, no ordinal),
// 4 DO 8 bits, 5 AO 2 x 16 bits. Ordinals 1, 2, -, 3, 4.
StationConfig StandardStation() {
  // The adapter reports product code 0x3140, which the IoConfig test expects back as the adapter's
  // code. Its four parameter bytes are what an adapter-parameter read returns.
  StationConfig c;
  c.adapter_model = "ZX-3140";
  c.product_code = 0x3140;
  c.param_bytes = 4;
  c.param_defaults = {0x01, 0x02, 0x03, 0x04};
  c.live_inputs = false;
  // As the slot comment and the frames below bear out, each SimModule's numbers read as input
  // bytes, input bits, output bytes, output bits, parameter bytes and parameter defaults. The
  // power feed has none of these, so no frame is ever sent for it.
  c.modules = {
      SimModule("ZX-1216", "SDI", "A", 2, 16, 0, 0, 2, {0x11, 0x22}),
      SimModule("ZX-3202", "SAI", "16", 4, 32, 0, 0, 6, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}),
      SimModule("ZX-7001", "SPW", "A", 0, 0, 0, 0, 0, {}, false),
      SimModule("ZX-2208", "SDO", "8", 0, 0, 1, 8),
      SimModule("ZX-4202", "SAO", "16", 0, 0, 4, 32, 2, {0xB1, 0xB2}),
  };
  return c;
}

// The fixture adds nothing; Serve, Read, Write, Frames, CountLines and station_ all come from
// StationTest.
class DeviceAccessTest : public StationTest {};

TEST_F(DeviceAccessTest, ReadsSendTheseFramesAndGiveTheStationsBytes) {
  Serve(StandardStation());
  // These are slot numbers, not ordinals: slot 1 is the DI module and slot 2 the AI module. Their
  // bytes come back in the input cases below.
  station_->SetFixedInputs(1, {0x34, 0x12});
  station_->SetFixedInputs(2, {0x01, 0x02, 0x03, 0x04});
  // Each case names the module by ordinal (-1 all, 0 the adapter) and the source (0 parameters, 3
  // inputs, 4 outputs). It also gives the bytes the read must return and the frames it must send,
  // as {function, address, count}.
  struct Case {
    const char* what;
    int module;
    int source;
    Bytes bytes;
    std::vector<Frame> frames;
  };
  // Module parameters sit at 0x2011 plus 0x20 per ordinal after the first: ordinal 1 at 0x2011, 2
  // at 0x2031 and 4 at 0x2071. Ordinal 3, the DO module, has no parameters and gets no frame.
  // Counts are bytes halved, so the AI's 6 bytes are 3 registers. Input reads start with the mode
  // register 0x1114 and read each module in a frame of its own, even when the registers are
  // adjacent. In the output case the DO byte is byte 0 of register 0x0800 and the AO's 4 bytes run
  // over bytes 1 to 4, so the second read takes 3 registers.
  const Case cases[] = {
      {"adapter parameters", 0, 0, {1, 2, 3, 4}, {{4, 0x2811, 2}}},
      {"all parameters by ordinal",
       -1,
       0,
       {1, 2, 3, 4, 0x11, 0x22, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xB1, 0xB2},
       {{4, 0x2811, 2}, {4, 0x2011, 1}, {4, 0x2031, 3}, {4, 0x2071, 1}}},
      {"one module's parameters", 2, 0, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}, {{4, 0x2031, 3}}},
      {"all inputs, mode 2",
       -1,
       3,
       {0x34, 0x12, 1, 2, 3, 4},
       {{4, 0x1114, 1}, {4, 0x0000, 1}, {4, 0x0001, 2}}},
      {"one module's inputs", 2, 3, {1, 2, 3, 4}, {{4, 0x1114, 1}, {4, 0x0001, 2}}},
      // The AO module follows the 1-byte DO module: it starts in the middle of a register.
      {"all outputs", -1, 4, {0, 0, 0, 0, 0}, {{4, 0x1115, 1}, {3, 0x0800, 1}, {3, 0x0800, 3}}},
  };
  // Frames() is called once per case, and alone further down to drop traffic, so it hands back and
  // clears the frames sent since the previous call. Each case's frame check depends on that.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = 0;
    EXPECT_EQ(Read(c.module, c.source, c.bytes.size(), &result), c.bytes);
    // 1 is success; the refused calls further down give 0.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Frames(), c.frames);
  }
  // The adapter's own outputs are never read: zeros without traffic (here there
  // are none, which is refused).
  int result = 0;
  // Size 0 against an adapter without outputs of its own: the call must fail before any frame is
  // sent and log the refusal exactly once.
  Read(0, 4, 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(CountLines("Unsupport argument. lModID: COMM_NA. m_wIOSizeOut<=0. Func: ReadOutput"), 1);
}

TEST_F(DeviceAccessTest, WritesSendTheseFramesAndLandInTheStation) {
  Serve(StandardStation());
  struct Case {
    const char* what;
    int module;
    int target;
    Bytes data;
    std::vector<Frame> frames;
    // The station slot differs from the ordinal once the power feed in slot 3 is passed: ordinal 3
    // is slot 4 and ordinal 4 is slot 5.
    int slot;  // where the station keeps it (0 the adapter)
    bool outputs;
  };
  // Parameter writes go out as registers, with the two bytes of each pair swapped, so 9, 8 becomes
  // "0809". Output writes go out as coils in byte order, after a read of the output mode at
  // 0x1115. The AO coils begin at 0x1008 because the DO module's 8 bits take 0x1000 to 0x1007, and
  // its 4 bytes make 32 coils.
  const Case cases[] = {
      {"adapter parameters", 0, 0, {9, 8, 7, 6}, {{16, 0x2811, 2, "08090607"}}, 0, false},
      {"module parameters", 2, 0, {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6},
       {{16, 0x2031, 3, "C2C1C4C3C6C5"}}, 2, false},
      {"digital outputs", 3, 4, {0x5A}, {{4, 0x1115, 1}, {15, 0x1000, 8, "5A"}}, 4, true},
      {"analog outputs after the digital byte", 4, 4, {1, 2, 3, 4},
       {{4, 0x1115, 1}, {15, 0x1008, 32, "01020304"}}, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Write(c.module, c.target, c.data), 1);
    EXPECT_EQ(Frames(), c.frames);
    // Outputs must land in the station's output store and parameters in its parameter store, byte
    // for byte as given.
    EXPECT_EQ(c.outputs ? station_->Outputs(c.slot) : station_->Parameters(c.slot), c.data);
  }
  // Read back through the holding registers.
  EXPECT_EQ(Read(-1, 4, 5), (Bytes{0x5A, 1, 2, 3, 4}));
  // This drops the read-back frames, so the next check sees only the refused write.
  Frames();
  // Without own outputs the adapter's coils would be the first module's: refused.
  EXPECT_EQ(Write(0, 4, {0xFF}), 0);
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1115, 1}}));  // the mode, no coils
  // Slot 4 still holds 0x5A from the digital-output case, so the refused write changed nothing on
  // the station.
  EXPECT_EQ(station_->Outputs(4), (Bytes{0x5A}));
  EXPECT_EQ(CountLines("Unsupport argument. lModID: COMM_NA. m_wIOSizeOut<=0. Func: WriteOutput"), 1);
  // All modules at once cannot be written.
  EXPECT_EQ(Write(-1, 0, {1, 2}), 0);
  // The call returns 0 and logs the refusal once.
  EXPECT_EQ(CountLines("Unsupport argument. lModID: COMM_NA_IOS. Func: WriteParas"), 1);
}

TEST_F(DeviceAccessTest, ModuleParametersOfCommId13632AreBracketedByTheCommandRegister) {
  // The third Serve argument is the comm id. With 13632, a module parameter write is wrapped in
  // two writes of the command register 0x111A: 0x0400 before and 0x0100 after.
  Serve(StandardStation(), "", 13632);
  const Bytes data{0xC1, 0xC2};
  EXPECT_EQ(Write(1, 0, data), 1);
  EXPECT_EQ(Frames(), (std::vector<Frame>{{16, 0x111A, 1, "0400"},
                                          {16, 0x2011, 1, "C2C1"},
                                          {16, 0x111A, 1, "0100"}}));
  // The station records both commands, in the order they were sent.
  EXPECT_EQ(station_->Commands(), (std::vector<uint16_t>{0x0400, 0x0100}));

  // A refused parameter write still closes the bracket, and is reported.
  stationsim::FaultSwitches faults;
  // This exception entry is {function 16, first address, last address, code 4} on the parameter
  // register. The write must return kAdapterFailure and log ErrCode -8004, yet the closing command
  // still goes out.
  faults.exceptions.push_back({16, 0x2011, 0x2011, 4});
  station_->SetFaults(faults);
  EXPECT_EQ(Write(1, 0, data), code::kAdapterFailure);
  EXPECT_EQ(Frames(), (std::vector<Frame>{{16, 0x111A, 1, "0400"},
                                          {16, 0x2011, 1, "C2C1"},
                                          {16, 0x111A, 1, "0100"}}));
  EXPECT_EQ(CountLines(" Cannot write. Parameters. Target IO: 1. ErrCode: -8004."), 1);

  // A refused opening command sends nothing more.
  faults.exceptions = {{16, 0x111A, 0x111A, 4}};
  station_->SetFaults(faults);
  EXPECT_EQ(Write(1, 0, data), code::kAdapterFailure);
  EXPECT_EQ(Frames(), (std::vector<Frame>{{16, 0x111A, 1, "0400"}}));
}

TEST_F(DeviceAccessTest, CommInitBlocksAreReadAndWrittenInListOrder) {
  // The second Serve argument lists the comm init blocks, tab-separated, each as name, type and
  // count. A read returns them joined in list order, here 2 bytes each, 8 in all.
  Serve(StandardStation(),
        "BusStatus,ByteArea,2\tWatchdogTime,Unsigned16,1\tInputMode,Unsigned16,1\tHotSwap,Unsigned16,1");
  // 0x8102 comes back as the bytes 0x02, 0x81, low byte first.
  station_->SetBusStatus(0x8102);
  const Bytes blocks = Read(0, 1, 8);
  EXPECT_EQ(blocks.size(), 8u);
  EXPECT_EQ(Bytes(blocks.begin(), blocks.begin() + 2), (Bytes{0x02, 0x81}));
  EXPECT_EQ(Bytes(blocks.begin() + 4, blocks.begin() + 6), (Bytes{0x02, 0x00}));  // input mode 2
  // Each block is one register read: BusStatus at 0x1119, WatchdogTime at 0x1020, InputMode at
  // 0x1114 and HotSwap at 0x1060.
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1119, 1}, {4, 0x1020, 1}, {4, 0x1114, 1}, {4, 0x1060, 1}}));

  // Only the writable blocks are written, from their offsets.
  EXPECT_EQ(Write(0, 1, {0, 0, 0x10, 0x27, 2, 0, 1, 0}), 1);
  EXPECT_EQ(Frames(), (std::vector<Frame>{{16, 0x1020, 1, "2710"}, {16, 0x1060, 1, "0001"}}));
  EXPECT_EQ(station_->Block("WatchdogTime"), (Bytes{0x10, 0x27}));

  // A failing block does not stop the others; the first failure is the result.
  stationsim::FaultSwitches faults;
  faults.exceptions.push_back({16, 0x1020, 0x1020, 2});
  station_->SetFaults(faults);
  // Exception 2 hits the WatchdogTime register, but HotSwap is still written, hence two frames.
  // The call returns kIllegalDataAddress and logs ErrCode -8002 once.
  EXPECT_EQ(Write(0, 1, {0, 0, 0x10, 0x27, 2, 0, 1, 0}), code::kIllegalDataAddress);
  EXPECT_EQ(Frames().size(), 2u);
  EXPECT_EQ(CountLines(" Cannot write. CommInit. Key: WatchdogTime. ErrCode: -8002."), 1);

  // The blocks belong to the adapter only.
  int result = -1;
  Read(1, 1, 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(CountLines(" CommInit support only network adapter. lModID: 1 Func: ReadCommInit"), 1);
}

TEST_F(DeviceAccessTest, AdaptersWithoutModeRegistersAreAnsweredByTheDriver) {
  // The ZX-3172 list has five blocks, 10 bytes in all. Only BusStatus is fetched, at 0x1119. The
  // driver fills the rest itself: InputMode as 2 in bytes 2 and 3, and the others as 0.
  StationConfig c = StandardStation();
  c.adapter_model = "ZX-3172";
  Serve(c, "WatchdogTime,Unsigned16,1\tInputMode,Unsigned16,1\tOutputMode,Unsigned16,1\t"
           "IOUpdateTime,Unsigned16,1\tBusStatus,ByteArea,2");
  EXPECT_EQ(Read(0, 1, 10), (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1119, 1}}));
  // A full write returns 1 without sending a single frame.
  EXPECT_EQ(Write(0, 1, Bytes(10, 1)), 1);
  EXPECT_TRUE(Frames().empty());
  // Reading inputs adopts the input mode without asking.
  Read(1, 3, 2);
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x0000, 1}}));
}

TEST_F(DeviceAccessTest, InitCommBlockTextsAreAcceptedOrRefused) {
  // Each text is the comm init field of the adapter's entry. selected counts the blocks accepted,
  // and the buffer grows by 2 bytes per accepted block here. A refused text is logged once, whole,
  // and BuildModuleList still returns 1. Names and types match regardless of case. A wrong type,
  // an extra field or a block of the other adapter group leaves nothing selected, while the text
  // with an unknown name keeps one block.
  struct Case {
    const char* text;
    size_t selected;
    bool logged;
  };
  const Case cases[] = {
      {"", 0, false},
      {"BusStatus,ByteArea,2", 1, false},
      {"busstatus,bytearea,2", 1, false},
      {"BusStatus,Unsigned16,1", 0, true},
      {"WatchdogTime,Unsigned16,1\tNoSuchBlock,ByteArea,2\tBusStatus,ByteArea,2", 1, true},
      {"InputMode,Unsigned16,1,extra", 0, true},
      {"IPaddress,IPAddr,4", 0, true},  // a group B block on a group A adapter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AdapterImage image;
    ApplyModel(image, "ZX-3140");
    std::vector<std::string> lines;
    std::vector<ModuleInfo> list{{0, "NA", "ZX-3140", 0, c.text, "", 0, 0, ""}};
    EXPECT_EQ(BuildModuleList(image, list, "", [&](int, const std::string& l) { lines.push_back(l); }), 1);
    EXPECT_EQ(image.selected.size(), c.selected);
    EXPECT_EQ(image.buffers[kBufferCommInit].size(), 2 * c.selected);
    if (c.logged) {
      EXPECT_EQ(lines, std::vector<std::string>{
                           kestrion::StrFormat(" Invalid Init-CommBlock. Contact the dealer. Block: %s.", c.text)});
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST_F(DeviceAccessTest, IoConfigReadsTheSlotCountThenTheProductCodes) {
  Serve(StandardStation());
  // The slot count is read from 0x1110. Then one register per slot, plus one for the adapter, is
  // read from 0x1113: 5 modules, power feed included, make 6 registers.
  const auto config = instance_->GetIOConfig(kKey);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->adapter, 0x3140);
  EXPECT_EQ(config->modules.size(), 5u);
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1110, 1}, {4, 0x1113, 6}}));

  // A station claiming more slots than a station can have is refused.
  stationsim::FaultSwitches faults;
  // A count of 300 stops the read after the first frame, returns no config and logs the value.
  faults.slot_count = 300;
  station_->SetFaults(faults);
  EXPECT_FALSE(instance_->GetIOConfig(kKey));
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1110, 1}}));
  EXPECT_EQ(CountLines("Slot count from online is invalid. Value: 300."), 1);
}

TEST_F(DeviceAccessTest, BuiltInIoLiesBeforeTheStatusWordAndTheModules) {
  StationConfig c;
  c.adapter_model = "ZT-R501";
  c.product_code = 0x0501;
  // This adapter brings 18 bytes of built-in inputs and 12 of built-in outputs, and runs in input
  // mode 0.
  c.own_input_bytes = 18;
  c.own_output_bytes = 12;
  c.input_mode = 0;
  c.live_inputs = false;
  c.modules = {SimModule("ZX-1216", "SDI", "A", 2, 16, 1, 8)};
  Serve(c);
  Bytes own(18);
  for (size_t i = 0; i < own.size(); ++i) own[i] = static_cast<uint8_t>(i + 1);
  station_->SetFixedInputs(0, own);
  station_->SetFixedInputs(1, {0xCD, 0xAB});

  Bytes expected = own;
  expected.insert(expected.end(), {0xCD, 0xAB});
  EXPECT_EQ(Read(-1, 3, 20), expected);
  // In mode 0 the 18 built-in bytes are registers 0 to 8. Register 9 is skipped, and the DI module
  // is read from register 10 (0x000A).
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1114, 1}, {4, 0x0000, 9}, {4, 0x000A, 1}}));
  EXPECT_EQ(Read(0, 3, 18), own);
  // The adapter alone uses the same 9 registers and no module frame.
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1114, 1}, {4, 0x0000, 9}}));

  // The adapter's outputs are coils in front of the module coils.
  Bytes out(12, 0x33);
  EXPECT_EQ(Write(0, 4, out), 1);
  // 12 bytes make 96 coils from 0x1000, so the module's coils start at 0x1000 + 96 = 0x1060.
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1115, 1}, {15, 0x1000, 96, kestrion::BytesToHex(out)}}));
  EXPECT_EQ(Write(1, 4, {0x81}), 1);
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1115, 1}, {15, 0x1060, 8, "81"}}));
  EXPECT_EQ(station_->Outputs(1), (Bytes{0x81}));

  // The address map: the built-in channels, then the module behind the status word.
  const auto map = instance_->ReadAddressMap(kKey, 0);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->members.size(), 2u);
  EXPECT_EQ(map->members[0].model, "NA");
  EXPECT_EQ(map->members[0].inputs.size(), 16u);
  EXPECT_EQ(map->members[0].outputs.size(), 6u);
  const ChannelAddress& first = map->members[1].inputs.front();
  EXPECT_EQ(first.register_address, 10);
  EXPECT_EQ(first.bit_address, 160);
  EXPECT_EQ(map->members[1].outputs.front().register_address, 0x0806);
  EXPECT_EQ(map->members[1].outputs.front().bit_address, 0x1060);
}

// Slots: 1 DI 4 bits "A", 2 DI 4 bits "B", 3 AI 16 bits "16", 4 DO 4 bits "A",
// 5 DO 4 bits "2".
StationConfig PackedStation() {
  StationConfig c;
  c.adapter_model = "ZX-3140";
  c.product_code = 0x3140;
  c.live_inputs = false;
  c.modules = {
      SimModule("ZX-1104", "SDI", "A", 1, 4, 0, 0),  SimModule("ZX-1105", "SDI", "B", 1, 4, 0, 0),
      SimModule("ZX-3101", "SAI", "16", 2, 16, 0, 0), SimModule("ZX-2104", "SDO", "A", 0, 0, 1, 4),
      SimModule("ZX-2105", "SDO", "2", 0, 0, 1, 4),
  };
  return c;
}

TEST_F(DeviceAccessTest, CompressedImagesExtractAndWriteExactlyTheModulesBits) {
  StationConfig c = PackedStation();
  // Mode 1 packs both images by bits, yet each module's read still returns its own bytes: 0x0A for
  // module 1 and 0x05 for module 2.
  c.input_mode = 1;
  c.output_mode = 1;
  Serve(c);
  station_->SetFixedInputs(1, {0x0A});
  station_->SetFixedInputs(2, {0x05});
  station_->SetFixedInputs(3, {0x34, 0x12});
  EXPECT_EQ(Read(-1, 3, 4), (Bytes{0x0A, 0x05, 0x34, 0x12}));
  // Module 2's bits lie at bit 4 of the first data register (after the status word).
  EXPECT_EQ(Read(2, 3, 1), (Bytes{0x05}));
  Frames();

  EXPECT_EQ(Write(4, 4, {0x03}), 1);
  EXPECT_EQ(Write(5, 4, {0x0F}), 1);
  // Packed, the second DO follows the first after 4 coils, at 0x1004. The AddressMap test puts it
  // at 0x1008 in output mode 0.
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1115, 1}, {15, 0x1000, 4, "03"},
                                          {4, 0x1115, 1}, {15, 0x1004, 4, "0F"}}));
  EXPECT_EQ(station_->Outputs(4), (Bytes{0x03}));
  EXPECT_EQ(station_->Outputs(5), (Bytes{0x0F}));
  EXPECT_EQ(Read(-1, 4, 2), (Bytes{0x03, 0x0F}));
}

TEST_F(DeviceAccessTest, ModularFamilyReachesEachModuleInTheAreaOfItsClass) {
  StationConfig c;
  // The ZX-3185 puts each module class in its own area. The AI, listed first, is read from
  // register 0, the DI from 0x8000, and the DO coils start at 0x8800.
  c.adapter_model = "ZX-3185";
  c.product_code = 0x3185;
  c.live_inputs = false;
  c.modules = {SimModule("ZX-3202", "SAI", "16", 4, 32, 0, 0), SimModule("ZX-1216", "SDI", "A", 2, 16, 0, 0),
               SimModule("ZX-2208", "SDO", "8", 0, 0, 1, 8)};
  Serve(c);
  station_->SetFixedInputs(1, {1, 2, 3, 4});
  station_->SetFixedInputs(2, {0x34, 0x12});
  EXPECT_EQ(Read(-1, 3, 6), (Bytes{1, 2, 3, 4, 0x34, 0x12}));
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1114, 1}, {4, 0x0000, 2}, {4, 0x8000, 1}}));
  EXPECT_EQ(Write(3, 4, {0x99}), 1);
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1115, 1}, {15, 0x8800, 8, "99"}}));
  EXPECT_EQ(station_->Outputs(3), (Bytes{0x99}));
  // The per-operation bases never change the stored ones.
  EXPECT_EQ(Image().bases.input_register, 0);
  EXPECT_EQ(Image().bases.output_coil, 0x1000);
}

TEST_F(DeviceAccessTest, LongDataIsSplitIntoRequestsTheProtocolAllows) {
  StationConfig c;
  c.adapter_model = "ZX-3140";
  c.product_code = 0x3140;
  c.live_inputs = false;
  c.modules = {SimModule("ZX-2999", "SDO", "A", 0, 0, 300, 0)};
  Serve(c);
  // 300 bytes are 2400 coils. They are split into 1968 coils (246 bytes) and 432 coils (54 bytes)
  // starting at 0x1000 + 1968. 1968 coils per write and 125 registers per read are the Modbus
  // maxima, and frames[0] is the output-mode read.
  Bytes data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(Write(1, 4, data), 1);
  const std::vector<Frame> frames = Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1], (Frame{15, 0x1000, 1968, kestrion::BytesToHex(std::span(data).first(246))}));
  EXPECT_EQ(frames[2], (Frame{15, 0x1000 + 1968, 432, kestrion::BytesToHex(std::span(data).subspan(246))}));
  EXPECT_EQ(station_->Outputs(1), data);
  // Read back: 150 registers in 125 + 25.
  EXPECT_EQ(Read(1, 4, 300), data);
  // 300 bytes are 150 holding registers, read as 125 and then 25 from 0x0800 + 125.
  EXPECT_EQ(Frames(), (std::vector<Frame>{{4, 0x1115, 1}, {3, 0x0800, 125}, {3, 0x0800 + 125, 25}}));
}

TEST(ImageLayout, CompressedPositionsFollowTheRunningBitTotal) {
  // Each module gives its priority character, its bit width and its expected places: the byte in
  // the plain image, and the byte and bit in the packed image.
  struct Module {
    const char* priority;
    int bits;
    int plain_byte;
    int packed_byte;  // -1: not in the compressed image
    int packed_bit;
  };
  struct Case {
    const char* what;
    std::vector<Module> modules;
    int packed_size;
  };
  // Plain places take whole bytes, (bits + 7) / 8 per module. Packed places follow the running bit
  // total: 2 bits at 0:0, 3 at 0:2 and 12 at 0:5 make 17 bits, or 3 bytes. Priority X is left out
  // of the packed image, while lowercase a is taken, at bit 4.
  const Case cases[] = {
      {"4 + 4 + 8", {{"A", 4, 0, 0, 0}, {"B", 4, 1, 0, 4}, {"8", 8, 2, 1, 0}}, 2},
      {"odd widths run on", {{"2", 2, 0, 0, 0}, {"4", 3, 1, 0, 2}, {"16", 12, 2, 0, 5}}, 3},
      {"invalid priority is left out",
       {{"A", 4, 0, 0, 0}, {"X", 8, 1, -1, 0}, {"a", 4, 2, 0, 4}}, 1},
      {"whole words", {{"16", 16, 0, 0, 0}, {"16", 32, 2, 2, 0}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdapterImage image;
    ApplyModel(image, "ZX-3140");
    std::vector<ModuleInfo> list{{0, "NA", "ZX-3140", 0, "", "", 0, 0, ""}};
    int ordinal = 0;
    for (const Module& m : c.modules) {
      // The input byte count is (bits + 7) / 8, so 12 bits give 2. The text carries the priority,
      // the bit width and the ordinal.
      list.push_back({1, "IO", "m", 0, "", "", static_cast<uint16_t>((m.bits + 7) / 8), 0,
                      kestrion::StrFormat("SDI,%s,1,0,%d,0,0,DI,%d", m.priority, m.bits, ++ordinal)});
    }
    std::vector<std::string> lines;
    BuildModuleList(image, list, "", [&](int, const std::string& l) { lines.push_back(l); });
    ASSERT_EQ(image.records.size(), c.modules.size());
    int plain_total = 0;
    for (size_t i = 0; i < c.modules.size(); ++i) {
      const ModuleRecord& r = image.records[i];
      EXPECT_EQ(r.input_plain.byte, c.modules[i].plain_byte) << i;
      EXPECT_EQ(r.input_packed.byte, c.modules[i].packed_byte) << i;
      if (c.modules[i].packed_byte >= 0) {
        EXPECT_EQ(r.input_packed.bit, c.modules[i].packed_bit) << i;
      }
      plain_total += (c.modules[i].bits + 7) / 8;
    }
    // The four sizes are plain and packed with 2 bytes more each, then plain and packed alone. The
    // odd-widths case gives {6, 5, 4, 3}.
    EXPECT_EQ(image.input_size, (std::array<int, 4>{plain_total + 2, c.packed_size + 2, plain_total,
                                                    c.packed_size}));
    // The invalid case is found by its name, and only it may log a line.
    const bool invalid = std::string(c.what).find("invalid") != std::string::npos;
    EXPECT_EQ(lines.size(), invalid ? 1u : 0u);
    if (invalid) {
      EXPECT_EQ(lines[0],
                " Invalid input address map priority character. Contact the dealer. AddrMapPriority: X.");
    }
  }
}

TEST(AddressMap, CellsFollowTheImageModes) {
  AdapterImage image;
  ApplyModel(image, "ZX-3140");
  const StationConfig c = PackedStation();
  BuildModuleList(image, ModuleList(c), "", nullptr);
  struct Cell {
    int word, bit, bit_address;
  };
  struct Case {
    int input_mode, output_mode;
    Cell m1, m2, m3, m4, m5;  // the first channel of each module
  };
  // Input modes 0 and 1 start the modules at word 1, modes 2 and 3 at word 0. Modes 1 and 3, and
  // output mode 1, pack bits, so the second DI sits at bit 4 rather than 8 and the second DO at
  // coil 0x1004 rather than 0x1008. An input's bit address is word * 16 + bit, for example 1 * 16
  // + 8 = 24.
  const Case cases[] = {
      {2, 0, {0, 0, 0}, {0, 8, 8}, {1, 0, 16}, {0x800, 0, 0x1000}, {0x800, 8, 0x1008}},
      {0, 0, {1, 0, 16}, {1, 8, 24}, {2, 0, 32}, {0x800, 0, 0x1000}, {0x800, 8, 0x1008}},
      {3, 1, {0, 0, 0}, {0, 4, 4}, {0, 8, 8}, {0x800, 0, 0x1000}, {0x800, 4, 0x1004}},
      {1, 1, {1, 0, 16}, {1, 4, 20}, {1, 8, 24}, {0x800, 0, 0x1000}, {0x800, 4, 0x1004}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(kestrion::StrFormat("modes %d/%d", k.input_mode, k.output_mode));
    const auto map = BuildAddressMap(image, 0, k.input_mode, k.output_mode, "", nullptr);
    ASSERT_TRUE(map);
    // Six members: the adapter and the five modules.
    ASSERT_EQ(map->members.size(), 6u);
    EXPECT_EQ(map->members[0].model, "NA");
    EXPECT_EQ(map->members[1].model, "SDI");
    EXPECT_EQ(map->members[1].number, 10);  // the module value
    EXPECT_EQ(map->members[1].inputs.size(), 4u);
    EXPECT_EQ(map->members[3].inputs.size(), 1u);
    EXPECT_EQ(map->members[3].inputs[0].width, 16);
    const Cell expected[] = {k.m1, k.m2, k.m3, k.m4, k.m5};
    for (int i = 0; i < 5; ++i) {
      const SlotAddressMap& s = map->members[i + 1];
      const ChannelAddress& a = i < 3 ? s.inputs.at(0) : s.outputs.at(0);
      EXPECT_EQ(a.register_address, expected[i].word) << "module " << i + 1;
      EXPECT_EQ(a.bit, expected[i].bit) << "module " << i + 1;
      EXPECT_EQ(a.bit_address, expected[i].bit_address) << "module " << i + 1;
    }
    // Consecutive bit channels of a module.
    EXPECT_EQ(map->members[1].inputs[3].bit_address, k.m1.bit_address + 3);
  }

  // One slot only; an unknown mode gives nothing.
  const auto one = BuildAddressMap(image, 3, 2, 0, "", nullptr);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->members.size(), 1u);
  EXPECT_EQ(one->members[0].ordinal, 3);
  std::vector<std::string> lines;
  // Output mode 5 yields no map and logs the mode.
  EXPECT_FALSE(BuildAddressMap(image, 0, 2, 5, "", [&](int, const std::string& l) { lines.push_back(l); }));
  EXPECT_EQ(lines, std::vector<std::string>{" Invalid output image mode. Contact the dealer. mode: 5."});
}

TEST(AddressMap, ModularFamilyUsesTheAreaOfEachModuleClass) {
  AdapterImage image;
  ApplyModel(image, "ZX-3185");
  StationConfig c = PackedStation();
  c.adapter_model = "ZX-3185";
  BuildModuleList(image, ModuleList(c), "", nullptr);
  // Under the ZX-3185 both DIs share register 0x8000, the second at bit 8 in plain mode 2, and the
  // AI stays at 0. The DO's register and coil address are both 0x8800, where the ZX-3140 has
  // 0x0800 and 0x1000.
  const auto map = BuildAddressMap(image, 0, 2, 0, "", nullptr);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->members[1].inputs[0].register_address, 0x8000);  // digital input
  EXPECT_EQ(map->members[2].inputs[0].register_address, 0x8000);
  EXPECT_EQ(map->members[2].inputs[0].bit, 8);
  EXPECT_EQ(map->members[3].inputs[0].register_address, 0x0000);  // analog input, its own area
  EXPECT_EQ(map->members[4].outputs[0].register_address, 0x8800);  // digital output
  EXPECT_EQ(map->members[4].outputs[0].bit_address, 0x8800);
  // The stored bases stay as they are.
  EXPECT_EQ(image.bases.input_register, 0);
  EXPECT_EQ(image.bases.output_coil, 0x1000);
}

}  // namespace
}  // namespace tidewire::test
