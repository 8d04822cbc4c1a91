/*
 * Builds the XML text of a small catalog as strings: an adapter definition, a placeholder adapter
 * derived from it, an analog input module, an analog output module, a text table, an error table
 * and the two group lists. CatalogFolder writes all eight into Products/ of a temporary folder
 * when it is constructed. The list entries reach the definition files through DefineFileName, and
 * every TextId used in these strings has an entry in the text table. Edit changes one unique
 * fragment of a string, which is how PlaceholderXml is made from AdapterXml, and Put can replace
 * any file afterwards.
 */
#include "catalog_fixture.h"

#include <gtest/gtest.h>

namespace kestrion::test {

// The parameter block is four bytes, with a one-bit ref at byte 0 and a 16-bit ref at byte 2, and
// there is no IOData element. The ID/DeviceID pair and the Name element must each occur only once
// here, because PlaceholderXml edits them.
std::string AdapterXml() {
  return R"(<?xml version="1.0" encoding="euc-kr"?>
<CouplerProfile>
  <DeviceInfo ID="ZN-9001" DeviceID="0x9001" Category="NA" BusType="ModbusTCP" BusNum="1">
    <General>
      <Name TextId="T_ZN9001"/>
      <InfoText TextId="T_ZN9001_INFO"/>
      <OrderNumber Value="ZN-9001-00"/>
      <GraphicFile Value="ZN-9001.bmp"/>
      <HelpLink Value="ZN-9001.htm"/>
      <CommDriver1 CommType="TCP" FileName="Tidewire" FileType="dll" CommParas="502,250,4322,5,10,0" MemoryOrder="1"/>
      <FactorySetting Communicate="192.168.1.100"/>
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
      <Items>
        <Ref TextId="T_TEMP" Value="-10~60" Unit="C" Visible="true"/>
      </Items>
    </Specification>
    <Monitoring>
      <CommBlock InitOnly="true" Freq="0">
        <Item TextId="T_VENDOR" Type="VendorCode" ValueItemTarget="" DataType="Unsigned16" BitOffset="0" Length="1" DefaultValue="258" Changeable="false" Visible="true" AllowedValues=""/>
        <Item TextId="T_FWVER" Type="FirmwareVer" ValueItemTarget="" DataType="Unsigned32" BitOffset="0" Length="2" DefaultValue="16909060" Changeable="false" Visible="true" AllowedValues=""/>
        <Item TextId="T_PRODNAME" Type="ProductName" ValueItemTarget="" DataType="String" BitOffset="0" Length="16" DefaultValue="ZN-9001" Changeable="false" Visible="true" AllowedValues=""/>
        <Item TextId="T_IPADDR" Type="IPAddress" ValueItemTarget="" DataType="IPAddr" BitOffset="0" Length="4" DefaultValue="192.168.1.100" Changeable="true" Visible="true" AllowedValues="3,,"/>
      </CommBlock>
      <CommBlock InitOnly="false" Freq="1000">
        <Item TextId="T_STATUS" Type="Status" ValueItemTarget="" DataType="Unsigned16" BitOffset="0" Length="1" DefaultValue="0" Changeable="false" Visible="true" AllowedValues=""/>
      </CommBlock>
    </Monitoring>
    <ValueList>
      <ValueItem ID="VL_ONOFF">
        <Item Content="0" TextId="T_OFF"/>
        <Item Content="1" TextId="T_ON"/>
      </ValueItem>
    </ValueList>
    <Parameters Index="1" Length="4">
      <Name TextId="T_PARAMS"/>
      <Const Data="0x01,0x00,0xE8,0x03"/>
      <Ref TextId="T_WATCHDOG" ValueItemTarget="VL_ONOFF" DataType="Bit" BitOffset="0" ByteOffset="0" Length="1" DefaultValue="1" Changeable="true" Visible="true" AllowedValues=""/>
      <Ref TextId="T_TIMEOUT" ValueItemTarget="" DataType="Unsigned16" BitOffset="0" ByteOffset="2" Length="1" DefaultValue="1000" Changeable="true" Visible="true" AllowedValues="1,100,10000"/>
    </Parameters>
  </DeviceInfo>
</CouplerProfile>
)";
}

// Copies the adapter and changes only its ID, DeviceID and Name text id. The placeholder therefore
// keeps the adapter's bus type, driver, monitoring and parameters, and still uses T_ZN9001_INFO.
// If either fragment is not found exactly once, Edit fails the running test and that step leaves
// the string unchanged.
std::string PlaceholderXml() {
  std::string xml = AdapterXml();
  xml = Edit(xml, R"(ID="ZN-9001" DeviceID="0x9001")", R"(ID="T_NAxxxx" DeviceID="0")");
  xml = Edit(xml, R"(<Name TextId="T_ZN9001"/>)", R"(<Name TextId="T_NAxxxx"/>)");
  return xml;
}

// The three input channels add up to InputLength 8: a Float16 of length 1 takes 2 bytes, a 12-bit
// BitArea takes 2 and four Unsigned8 take 4, as DataTypeByteSize gives them. Only the first
// channel has a ByParaVal conversion, which selects its VL_RANGE entry by parameter 1 at byte 0.
// Range entry 1 uses the five-number Resolution form.
std::string AnalogInputXml() {
  return R"(<?xml version="1.0" encoding="euc-kr"?>
<IOProfile>
  <DeviceInfo ID="ZA-3104" DeviceID="0x3104" Category="SAI">
    <General>
      <Name TextId="T_ZA3104"/>
      <InfoText TextId="T_ZA3104_INFO"/>
      <OrderNumber Value="ZA-3104-00"/>
      <GraphicFile Value="ZA-3104.bmp"/>
      <HelpLink Value=""/>
      <Features AddrMapPriority="1" CanCommunication="true" FieldPwrCutoffBefore="false" FieldPwrFreeNext="false" SystemPwrExpansion="0"/>
    </General>
    <Specification>
      <HardwareVer TextId="T_HWVER" Value="1.0" Unit="" Visible="true"/>
      <PowerDissipation TextId="T_PWR" Value="60" Unit="mA" Visible="true"/>
      <Dimension TextId="T_DIM" Value="12x99x70" Unit="mm" Visible="true" Height="99" Width="12"/>
      <AllowedInSlots TextId="T_SLOTS" Value="1~32" Unit="" Visible="true"/>
      <FieldPower TextId="T_FPWR" Value="24" Unit="V" Visible="true"/>
    </Specification>
    <ValueList>
      <ValueItem ID="VL_RANGE">
        <Item Content="0" TextId="T_R_0_10V" Conversion="Linear:0,32000,0,10" Unit="V"/>
        <Item Content="1" TextId="T_R_4_20MA" Conversion="Resolution:0.001,4000,20000,4,20" Unit="mA"/>
      </ValueItem>
    </ValueList>
    <Parameters Index="1" Length="2">
      <Name TextId="T_PARAMS"/>
      <Const Data="0003"/>
      <Ref TextId="T_RANGE" ValueItemTarget="VL_RANGE" DataType="Unsigned8" BitOffset="0" ByteOffset="0" Length="1" DefaultValue="0" Changeable="true" Visible="true" AllowedValues=""/>
      <Ref TextId="T_FILTER" ValueItemTarget="" DataType="Unsigned8" BitOffset="0" ByteOffset="1" Length="1" DefaultValue="3" Changeable="true" Visible="true" AllowedValues="1,0,255"/>
    </Parameters>
    <IOData InputLength="8" OutputLength="0">
      <Input OneChSize="2">
        <Ch TextId="T_CH0" ChannelType="AI" DataType="Float16" Length="1" Unit="V" Visible="true" Conversion="ByParaVal:1,0"/>
        <Ch TextId="T_STATUS" ChannelType="ST" DataType="BitArea" Length="12" Unit="" Visible="true"/>
        <Ch TextId="T_CH1" ChannelType="AI" DataType="Unsigned8" Length="4" Unit="" Visible="true"/>
      </Input>
    </IOData>
  </DeviceInfo>
</IOProfile>
)";
}

// DeviceID is written without the 0x prefix; ParseProductId reads bare digits as hex too, so it
// still equals 0x4102. Channel 0's ByParaVal:1,2 takes its map from parameter 1 (VL_RANGE) and its
// unit from parameter 2 (VL_UNIT). Range entry 1 has an empty unit, so for that entry the VL_UNIT
// choice decides. Two 2-byte channels make OutputLength 4.
std::string AnalogOutputXml() {
  return R"(<?xml version="1.0" encoding="euc-kr"?>
<IOProfile>
  <DeviceInfo ID="ZA-4102" DeviceID="4102" Category="SAO">
    <General>
      <Name TextId="T_ZA4102"/>
      <InfoText TextId="T_ZA4102_INFO"/>
      <OrderNumber Value="ZA-4102-00"/>
      <GraphicFile Value="ZA-4102.bmp"/>
      <HelpLink Value=""/>
      <Features AddrMapPriority="1" CanCommunication="true" FieldPwrCutoffBefore="false" FieldPwrFreeNext="false" SystemPwrExpansion="0"/>
    </General>
    <Specification>
      <HardwareVer TextId="T_HWVER" Value="1.0" Unit="" Visible="true"/>
      <PowerDissipation TextId="T_PWR" Value="80" Unit="mA" Visible="true"/>
      <Dimension TextId="T_DIM" Value="12x99x70" Unit="mm" Visible="true" Height="99" Width="12"/>
      <AllowedInSlots TextId="T_SLOTS" Value="1~32" Unit="" Visible="true"/>
      <FieldPower TextId="T_FPWR" Value="24" Unit="V" Visible="true"/>
    </Specification>
    <ValueList>
      <ValueItem ID="VL_RANGE">
        <Item Content="0" TextId="T_R_0_10V" Conversion="Linear:0,32000,0,10" Unit="V"/>
        <Item Content="1" TextId="T_R_4_20MA" Conversion="Resolution:0.001,4000,20000,4,20" Unit=""/>
      </ValueItem>
      <ValueItem ID="VL_UNIT">
        <Item Content="0" TextId="T_U_MA" Unit="mA"/>
        <Item Content="1" TextId="T_U_UA" Unit="uA"/>
      </ValueItem>
    </ValueList>
    <Parameters Index="1" Length="2">
      <Name TextId="T_PARAMS"/>
      <Const Data="0000"/>
      <Ref TextId="T_RANGE" ValueItemTarget="VL_RANGE" DataType="Unsigned8" BitOffset="0" ByteOffset="0" Length="1" DefaultValue="0" Changeable="true" Visible="true" AllowedValues=""/>
      <Ref TextId="T_UNITSEL" ValueItemTarget="VL_UNIT" DataType="Unsigned8" BitOffset="0" ByteOffset="1" Length="1" DefaultValue="0" Changeable="true" Visible="true" AllowedValues=""/>
    </Parameters>
    <IOData InputLength="0" OutputLength="4">
      <Output OneChSize="2">
        <Ch TextId="T_CH0" ChannelType="AO" DataType="Float16" Length="1" Unit="V" Visible="true" Conversion="ByParaVal:1,2"/>
        <Ch TextId="T_CH1" ChannelType="AO" DataType="Float16" Length="1" Unit="V" Visible="true" Conversion="Linear:0,32000,0,10"/>
      </Output>
    </IOData>
  </DeviceInfo>
</IOProfile>
)";
}

std::string TextTableXml() {
  const char* ids[] = {"T_ZN9001", "T_ZN9001_INFO", "T_NAxxxx", "T_HWVER", "T_MAXNODES", "T_INMAX",
                       "T_OUTMAX", "T_DIM", "T_PWR", "T_MAXPWR", "T_MAXEXP", "T_TEMP", "T_VENDOR",
                       "T_FWVER", "T_PRODNAME", "T_IPADDR", "T_STATUS", "T_OFF", "T_ON", "T_PARAMS",
                       "T_WATCHDOG", "T_TIMEOUT", "T_ZA3104", "T_ZA3104_INFO", "T_ZA4102",
                       "T_ZA4102_INFO", "T_SLOTS", "T_FPWR", "T_R_0_10V", "T_R_4_20MA", "T_U_MA",
                       "T_U_UA", "T_RANGE", "T_UNITSEL", "T_FILTER", "T_CH0", "T_CH1", "T_GRP_NA",
                       "T_GRP_AI", "T_GRP_AO"};
  std::string xml = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<TextList>\n";
  // Each id becomes Value "<id> text" and DescValue "<id> desc"; for example, T_PWR gives "T_PWR
  // text". The four product ids instead get their model names, with "ZN-xxxx" for the placeholder.
  // Ids are inserted without escaping, so they must stay free of quotes and angle brackets.
  for (const char* id : ids) {
    // Model names are the texts of the product TextIds.
    std::string value = std::string(id) + " text";
    if (std::string(id) == "T_ZN9001") value = "ZN-9001";
    if (std::string(id) == "T_ZA3104") value = "ZA-3104";
    if (std::string(id) == "T_ZA4102") value = "ZA-4102";
    if (std::string(id) == "T_NAxxxx") value = "ZN-xxxx";
    xml += "  <Text TextId=\"" + std::string(id) + "\" Value=\"" + value + "\" DescValue=\"" + id + " desc\"/>\n";
  }
  xml += "</TextList>\n";
  return xml;
}

std::string ErrorTableXml() {
  // One category holding a single error entry with value -101.
  return R"(<?xml version="1.0" encoding="euc-kr"?>
<ErrorList>
  <Category GeneratorID="ID_Kestre">
    <Error Value="-101" Class="Config" Description="Too many modules." Action="Remove modules."/>
  </Category>
</ErrorList>
)";
}

std::string ListNaXml() {
  // Both adapters share group T_GRP_NA, and each DefineFileName names a file that CatalogFolder
  // writes under NA/. The first entry's Available reads "True " with a capital and a trailing
  // space, while the second reads a plain "true".
  return R"(<?xml version="1.0" encoding="euc-kr"?>
<CouplerList>
  <Group Category="T_GRP_NA" IconIdx="0">
    <NA TextId="T_ZN9001" Available="True " BusType="ModbusTCP" DefineFileName="ZN-9001.xml"/>
    <NA TextId="T_NAxxxx" Available="true" BusType="ModbusTCP" DefineFileName="T_NAxxxx.xml"/>
  </Group>
</CouplerList>
)";
}

std::string ListIoXml() {
  // Input and output modules sit in separate groups with icon indices 3 and 4, and their file
  // names match those written under IO/.
  return R"(<?xml version="1.0" encoding="euc-kr"?>
<IOList>
  <Group Category="T_GRP_AI" IconIdx="3">
    <IO TextId="T_ZA3104" Available="true" DefineFileName="ZA-3104.xml"/>
  </Group>
  <Group Category="T_GRP_AO" IconIdx="4">
    <IO TextId="T_ZA4102" Available="true" DefineFileName="ZA-4102.xml"/>
  </Group>
</IOList>
)";
}

std::string Edit(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // The second search starts one past the first match, so overlapping repeats count too: "aa" in
  // "aaa" is found at 0 and at 1 and is rejected. An empty from matches at 0 and at 1 of any
  // nonempty text, so it fails there.
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    // ADD_FAILURE is non-fatal, so the calling test keeps running with the unedited text.
    ADD_FAILURE() << "the fixture edit needs exactly one occurrence of: " << from;
    return text;
  }
  // Splices to in place of the single match: the text before it, then to, then the text after its
  // last character; for example, Edit("a-b", "-", "+") gives "a+b".
  return text.substr(0, at) + to + text.substr(at + from.size());
}

// Adapter definitions go under NA/ and module definitions under IO/, each named as its list
// entry's DefineFileName. The table file names carry the Eng suffix that the tests pass to
// LoadAll.
CatalogFolder::CatalogFolder() {
  Put("listTextIdEng.xml", TextTableXml());
  Put("listErrorEng.xml", ErrorTableXml());
  Put("listNA.xml", ListNaXml());
  Put("listIO.xml", ListIoXml());
  Put("NA/ZN-9001.xml", AdapterXml());
  Put("NA/T_NAxxxx.xml", PlaceholderXml());
  Put("IO/ZA-3104.xml", AnalogInputXml());
  Put("IO/ZA-4102.xml", AnalogOutputXml());
}

}  // namespace kestrion::test
