// A small catalog folder written for the tests: one adapter and three modules.
#pragma once

#include <string>

#include "testing/test_support.h"

namespace stationsim::test {

// Builds one module profile. parameters and io_data are pasted in as raw XML, priority becomes
// AddrMapPriority, and communicates becomes CanCommunication. id must have the form "ZX-1104",
// whose TextId becomes "T_ZX1104" to match listIO.xml.
inline std::string TinyModuleXml(const std::string& id, const std::string& device_id, const std::string& category,
                                 const std::string& priority, bool communicates, const std::string& parameters,
                                 const std::string& io_data) {
  std::string text_id = "T_" + id.substr(0, 2) + id.substr(3);  // no '-': the name falls back to the TextId
  return R"(<?xml version="1.0" encoding="euc-kr"?>
<IOProfile>
  <DeviceInfo ID=")" +
         id + R"(" DeviceID=")" + device_id + R"(" Category=")" + category + R"(">
    <General>
      <Name TextId=")" +
         text_id + R"("/>
      <InfoText TextId="T_INFO"/>
      <OrderNumber Value=")" +
         id + R"(-00"/>
      <GraphicFile Value=")" +
         id + R"(.bmp"/>
      <HelpLink Value=""/>
      <Features AddrMapPriority=")" +
         priority + R"(" CanCommunication=")" + (communicates ? "true" : "false") +
         R"(" FieldPwrCutoffBefore="false" FieldPwrFreeNext="false" SystemPwrExpansion="0"/>
    </General>
    <Specification>
      <HardwareVer TextId="T_HWVER" Value="1.0" Unit="" Visible="true"/>
      <PowerDissipation TextId="T_PWR" Value="60" Unit="mA" Visible="true"/>
      <Dimension TextId="T_DIM" Value="12x99x70" Unit="mm" Visible="true" Height="99" Width="12"/>
      <AllowedInSlots TextId="T_SLOTS" Value="1~32" Unit="" Visible="true"/>
      <FieldPower TextId="T_FPWR" Value="24" Unit="V" Visible="true"/>
    </Specification>
    )" + parameters +
         R"(
    )" + io_data +
         R"(
  </DeviceInfo>
</IOProfile>
)";
}

// Products folder with:
//   adapter ZX-3179 (0x3179, group B): parameters 34 12 56 78, MON_INIT defaults
//     WatchdogTime 500 and IPaddress 192.168.0.10, memory order 0
//   ZX-1104 (0x1104, SDI): 4 digital inputs, 1 parameter byte 05
//   ZX-3102 (0x3102, SAI): 2 analog inputs of 16 bits, parameters 00 03
//   ZX-7001 (0x7001, SPW): power feed without data, not communicating
//   ZX-2108 (0x2108, SDO): 8 digital outputs
class TinyCatalog {
 public:
  // Writes the two product lists, the adapter profile and the four module profiles into a
  // temporary folder. The list files refer to each profile by DefineFileName.
  TinyCatalog() {
    // The adapter list has one entry whose DefineFileName names the profile written under
    // Products/NA.
    folder_.Write("Products/listNA.xml", R"(<?xml version="1.0" encoding="euc-kr"?>
<CouplerList>
  <Group Category="T_GRP_NA" IconIdx="0">
    <NA TextId="T_ZX3179" Available="true" BusType="ModbusTCP" DefineFileName="ZX-3179.xml"/>
  </Group>
</CouplerList>
)");
    // The module list groups modules by category. Each DefineFileName names a file written below
    // under Products/IO, and each TextId matches the name TinyModuleXml derives from the id.
    folder_.Write("Products/listIO.xml", R"(<?xml version="1.0" encoding="euc-kr"?>
<IOList>
  <Group Category="SDI" IconIdx="1">
    <IO TextId="T_ZX1104" Available="true" DefineFileName="ZX-1104.xml"/>
  </Group>
  <Group Category="SAI" IconIdx="3">
    <IO TextId="T_ZX3102" Available="true" DefineFileName="ZX-3102.xml"/>
  </Group>
  <Group Category="SPW" IconIdx="5">
    <IO TextId="T_ZX7001" Available="true" DefineFileName="ZX-7001.xml"/>
  </Group>
  <Group Category="SDO" IconIdx="2">
    <IO TextId="T_ZX2108" Available="true" DefineFileName="ZX-2108.xml"/>
  </Group>
</IOList>
)");
    // The adapter declares 4 parameter bytes in its Const data and one changeable Unsigned16
    // reference at byte 0. It also has init-only monitoring items with defaults.
    folder_.Write("Products/NA/ZX-3179.xml", R"(<?xml version="1.0" encoding="euc-kr"?>
<CouplerProfile>
  <DeviceInfo ID="ZX-3179" DeviceID="0x3179" Category="NA" BusType="ModbusTCP" BusNum="1">
    <General>
      <Name TextId="T_ZX3179"/>
      <InfoText TextId="T_INFO"/>
      <OrderNumber Value="ZX-3179-00"/>
      <GraphicFile Value="ZX-3179.bmp"/>
      <HelpLink Value=""/>
      <CommDriver1 CommType="TCP" FileName="Tidewire" FileType="dll" CommParas="502,250,4322,5,10,0" MemoryOrder="0"/>
    </General>
    <Specification>
      <HardwareVer TextId="T_HWVER" Value="1.0" Unit="" Visible="true"/>
      <MaxNodes TextId="T_MAXNODES" Value="1" Unit="" Visible="true"/>
      <InputMaxSize TextId="T_INMAX" Value="256" Unit="Byte" Visible="true"/>
      <OutputMaxSize TextId="T_OUTMAX" Value="256" Unit="Byte" Visible="true"/>
      <Dimension TextId="T_DIM" Value="45x99x70" Unit="mm" Visible="false" Height="99" Width="45"/>
      <PowerDissipation TextId="T_PWR" Value="110" Unit="mA" Visible="true"/>
      <MaxPowerForIOs TextId="T_MAXPWR" Value="1500" Unit="mA" Visible="true"/>
      <MaxExpansion TextId="T_MAXEXP" Value="32" Unit="" Visible="true"/>
    </Specification>
    <Monitoring>
      <CommBlock InitOnly="true" Freq="0">
        <Item TextId="T_WD" Type="WatchdogTime" ValueItemTarget="" DataType="Unsigned16" BitOffset="0" Length="1" DefaultValue="500" Changeable="true" Visible="true" AllowedValues=""/>
        <Item TextId="T_IP" Type="IPaddress" ValueItemTarget="" DataType="IPAddr" BitOffset="0" Length="4" DefaultValue="192.168.0.10" Changeable="false" Visible="true" AllowedValues=""/>
      </CommBlock>
    </Monitoring>
    <Parameters Index="1" Length="4">
      <Name TextId="T_PARAMS"/>
      <Const Data="0x34,0x12,0x56,0x78"/>
      <Ref TextId="T_P1" ValueItemTarget="" DataType="Unsigned16" BitOffset="0" ByteOffset="0" Length="1" DefaultValue="0" Changeable="true" Visible="true" AllowedValues=""/>
    </Parameters>
  </DeviceInfo>
</CouplerProfile>
)");
    // An empty Parameters element, used for modules that carry no parameter bytes.
    const std::string no_params = R"(<Parameters/>)";
    // Builds a Parameters block from a declared Length and Const Data, plus one changeable
    // Unsigned8 reference at byte 0. Unlike the adapter's comma-separated list, the data here is
    // written as plain hex digits.
    auto params = [](const char* length, const char* data) {
      return std::string(R"(<Parameters Index="1" Length=")") + length + R"("><Name TextId="T_PARAMS"/><Const Data=")" +
             data +
             R"("/><Ref TextId="T_P1" ValueItemTarget="" DataType="Unsigned8" BitOffset="0" ByteOffset="0" Length="1" DefaultValue="0" Changeable="true" Visible="true" AllowedValues=""/></Parameters>)";
    };
    // One input byte with a single 4-bit digital channel, address priority "A", and one parameter
    // byte.
    folder_.Write("Products/IO/ZX-1104.xml",
                  TinyModuleXml("ZX-1104", "0x1104", "SDI", "A", true, params("1", "05"),
                                R"(<IOData InputLength="1" OutputLength="0"><Input OneChSize="1">
                                <Ch TextId="T_DI" ChannelType="DI" DataType="BitArea" Length="4" Unit="" Visible="true"/>
                                </Input></IOData>)"));
    // DeviceID is written without the 0x prefix, unlike the other profiles. InputLength 4 holds
    // the two Unsigned16 channels, and the 2 parameter bytes are "0003".
    folder_.Write("Products/IO/ZX-3102.xml",
                  TinyModuleXml("ZX-3102", "3102", "SAI", "16", true, params("2", "0003"),
                                R"(<IOData InputLength="4" OutputLength="0"><Input OneChSize="16">
                                <Ch TextId="T_AI0" ChannelType="AI" DataType="Unsigned16" Length="1" Unit="" Visible="true"/>
                                <Ch TextId="T_AI1" ChannelType="AI" DataType="Unsigned16" Length="1" Unit="" Visible="true"/>
                                </Input></IOData>)"));
    // A non-communicating module with empty parameters and no IOData element at all.
    folder_.Write("Products/IO/ZX-7001.xml", TinyModuleXml("ZX-7001", "0x7001", "SPW", "A", false, no_params, ""));
    // One output byte with a single 8-bit digital channel and no parameters.
    folder_.Write("Products/IO/ZX-2108.xml",
                  TinyModuleXml("ZX-2108", "0x2108", "SDO", "8", true, no_params,
                                R"(<IOData InputLength="0" OutputLength="1"><Output OneChSize="1">
                                <Ch TextId="T_DO" ChannelType="DO" DataType="BitArea" Length="8" Unit="" Visible="true"/>
                                </Output></IOData>)"));
  }
  // Callers pass this path on; every list and profile written above sits beneath it.
  std::filesystem::path Products() const { return folder_.path() / "Products"; }

 private:
  kestrion::test::TempFolder folder_;
};

}  // namespace stationsim::test
