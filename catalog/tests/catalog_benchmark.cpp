// Loads a generated catalog of 300 module definitions (and a few adapters)
// and prints the time; the goal is well under 0.3 s. Asserts nothing.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "catalog/catalog.h"
#include "core/log.h"
#include "core/text.h"
#include "testing/test_support.h"

namespace {

using namespace kestrion;

// Counts entries without keeping them, as a quiet log would.
class CountingLog : public LogWriter {
 public:
  // Every entry adds to entries, and those of category 0 also add to errors. main prints entries
  // averaged per run, but prints errors as the total over all runs.
  int WriteLog(int category, std::string_view, std::string_view message) override {
    if (category == 0) ++errors;
    (void)message;
    ++entries;
    return 0;
  }
  int entries = 0;
  int errors = 0;
};

// Builds one specification element under the shared T_SPEC text; for example, Spec("FieldPower",
// "24") gives Value="24" with an empty unit.
std::string Spec(const char* element, const char* value) {
  return StrFormat("<%s TextId=\"T_SPEC\" Value=\"%s\" Unit=\"\" Visible=\"true\"/>\n", element, value);
}

// Builds module n's definition: n = 7 gives ID "ZM-0007", DeviceID "0x1007" and name texts T_M7,
// which main adds to the text table. All modules share one shape.
std::string ModuleXml(int n) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<IOProfile>\n";
  xml += StrFormat("<DeviceInfo ID=\"ZM-%04d\" DeviceID=\"0x%04X\" Category=\"SAI\">\n", n, 0x1000 + n);
  xml += StrFormat("<General><Name TextId=\"T_M%d\"/><InfoText TextId=\"T_M%d\"/>"
                   "<OrderNumber Value=\"ZM-%04d\"/><GraphicFile Value=\"ZM-%04d.bmp\"/><HelpLink Value=\"\"/>\n",
                   n, n, n, n);
  xml += "<Features AddrMapPriority=\"1\" CanCommunication=\"true\" FieldPwrCutoffBefore=\"false\" "
         "FieldPwrFreeNext=\"false\" SystemPwrExpansion=\"0\"/></General>\n<Specification>\n";
  xml += Spec("HardwareVer", "1.0") + Spec("PowerDissipation", "60");
  xml += "<Dimension TextId=\"T_SPEC\" Value=\"12\" Unit=\"mm\" Visible=\"true\" Height=\"99\" Width=\"12\"/>\n";
  xml += Spec("AllowedInSlots", "1~32") + Spec("FieldPower", "24") + "</Specification>\n<ValueList>\n";
  xml += "<ValueItem ID=\"VL_RANGE\">\n";
  // Six range entries with content 0 to 5, where entry r maps raw 0..32000 to 0..5 + r.
  for (int r = 0; r < 6; ++r) {
    xml += StrFormat("<Item Content=\"%d\" TextId=\"T_SPEC\" Conversion=\"Linear:0,32000,0,%d\" Unit=\"V\"/>\n", r, 5 + r);
  }
  xml += "</ValueItem>\n</ValueList>\n<Parameters Index=\"1\" Length=\"16\">\n<Name TextId=\"T_SPEC\"/>\n"
         "<Const Data=\"00000000000000000000000000000000\"/>\n";
  // Sixteen one-byte parameters fill the 16-byte block; parameters 1 to 8 use VL_RANGE and the
  // rest have no value list.
  for (int p = 0; p < 16; ++p) {
    xml += StrFormat("<Ref TextId=\"T_SPEC\" ValueItemTarget=\"%s\" DataType=\"Unsigned8\" BitOffset=\"0\" "
                     "ByteOffset=\"%d\" Length=\"1\" DefaultValue=\"0\" Changeable=\"true\" Visible=\"true\" "
                     "AllowedValues=\"1,0,255\"/>\n",
                     p < 8 ? "VL_RANGE" : "", p);
  }
  xml += "</Parameters>\n<IOData InputLength=\"16\" OutputLength=\"0\">\n<Input OneChSize=\"2\">\n";
  // Eight 2-byte channels fill InputLength 16, and channel c selects its range by parameter c + 1,
  // one of the parameters bound to VL_RANGE.
  for (int c = 0; c < 8; ++c) {
    xml += StrFormat("<Ch TextId=\"T_SPEC\" ChannelType=\"AI\" DataType=\"Float16\" Length=\"1\" Unit=\"V\" "
                     "Visible=\"true\" Conversion=\"ByParaVal:%d,0\"/>\n",
                     c + 1);
  }
  xml += "</Input>\n</IOData>\n</DeviceInfo>\n</IOProfile>\n";
  return xml;
}

}  // namespace

int main() {
  constexpr int kModules = 300;
  test::TempFolder folder;
  std::string texts = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<TextList>\n"
                      "<Text TextId=\"T_SPEC\" Value=\"Spec\" DescValue=\"\"/>\n<Text TextId=\"T_GRP\" Value=\"Group\" DescValue=\"\"/>\n";
  std::string list = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<IOList>\n";
  for (int n = 0; n < kModules; ++n) {
    texts += StrFormat("<Text TextId=\"T_M%d\" Value=\"ZM-%04d\" DescValue=\"Module %d\"/>\n", n, n, n);
    // A group opens every 30 modules after closing the previous one, so 300 modules make ten
    // groups; the last group is closed after the loop.
    if (n % 30 == 0) list += (n ? "</Group>\n" : "") + StrFormat("<Group Category=\"T_GRP\" IconIdx=\"%d\">\n", n / 30);
    list += StrFormat("<IO TextId=\"T_M%d\" Available=\"true\" DefineFileName=\"ZM-%04d.xml\"/>\n", n, n);
    folder.Write(StrFormat("Products/IO/ZM-%04d.xml", n), ModuleXml(n));
  }
  list += "</Group>\n</IOList>\n";
  texts += "</TextList>\n";
  folder.Write("Products/listTextIdEng.xml", texts);
  // The error and coupler lists are empty, so only the generated module definitions are loaded.
  folder.Write("Products/listErrorEng.xml", "<ErrorList/>");
  folder.Write("Products/listNA.xml", "<CouplerList/>");
  folder.Write("Products/listIO.xml", list);

  CountingLog log;
  // Catalog messages are counted instead of shown during the timed loads, and the writer is
  // removed again before the report.
  InstallLogWriter(&log);
  double best = 1e9, total = 0;
  constexpr int kRuns = 5;
  size_t loaded = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    // A new Catalog per run makes each run a full load. It is destroyed when the loop body ends,
    // after the time is taken, so destruction is not timed.
    Catalog catalog;
    const int result = catalog.LoadAll(folder.path(), "Eng");
    // Overwritten every run, so the report shows the last run's count.
    loaded = catalog.ModulesById().size();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 1 is the result the catalog tests expect; anything else is only printed, and main still
    // returns 0.
    if (result != 1) std::printf("load result %d\n", result);
    best = std::min(best, seconds);
    total += seconds;
  }
  InstallLogWriter(nullptr);
  std::printf("catalog load: %zu module definitions, best %.4f s, mean %.4f s over %d runs (goal < 0.3 s); "
              "%d log entries, %d errors\n",
              loaded, best, total / kRuns, kRuns, log.entries / kRuns, log.errors);
  return 0;
}
