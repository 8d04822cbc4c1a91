/*
 * Reads the program's XML settings into an AppConfig and writes them back. ParseConfigFile loads
 * the document and has ConfigReader walk fixed paths under /Kestrion. A missing element or
 * attribute throws MissingItem, which ends the walk and is logged; every field not yet read keeps
 * the value it had. ConfigFileText writes the same paths in the same order that Read takes them,
 * and SaveConfig converts that text to EUC-KR before writing the file. ConfiguredLanguage reads
 * only the language and falls back to the default.
 */
#include "shell/config_file.h"

#include <libxml/tree.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "core/atomic_file.h"
#include "core/euckr.h"
#include "core/file_reports.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/xml_reader.h"
#include "core/xml_writer.h"
#include "shell/messages.h"

namespace kestrion {
namespace {

// Function name placed in the log lines this file writes for range errors and XML gaps.
constexpr const char* kFunc = "ParseConfigFile";

// A gap in the file: reading stops and the location is logged.
struct MissingItem : std::runtime_error {
  MissingItem(std::string what, std::string location)
      : std::runtime_error(std::move(what)), location(std::move(location)) {}
  // The xpath of the element that was searched for or that lacks the attribute; ParseConfigFile
  // puts it in the error log line.
  std::string location;
};

// Holds a reference to the document, so it must not outlive it. Each getter throws MissingItem
// instead of returning an empty value, so Read can take settings one after another without checks.
class ConfigReader {
 public:
  explicit ConfigReader(const XmlDocument& doc) : doc_(doc) {}

  XmlNodePtr Element(const char* xpath) const {
    XmlNodePtr node = doc_.Find(xpath);
    // A null from Find becomes a MissingItem that carries the xpath as its location.
    if (!node) throw MissingItem(StrFormat("Element is missing: %s", xpath), xpath);
    return node;
  }

  // Static because only the node is needed; xpath serves only as the reported location, not for
  // lookup.
  static std::string Attr(XmlNodePtr node, const char* name, const char* xpath) {
    std::optional<std::string> value = Attribute(node, name);
    if (!value) throw MissingItem(StrFormat("Attribute is missing: %s", name), xpath);
    return *value;
  }

  // A log limit read from the file; outside the dialog's range it keeps the
  // default, since 0 would rotate on every line or delete the current log.
  int Limit(XmlNodePtr node, const char* name, int min, int max, int fallback) const {
    // A missing attribute throws instead of falling back, so the rest of Read is skipped.
    std::string text = Attr(node, name, "/Kestrion/LogOption");
    int64_t value = LeadingInt(text);
    // Both bounds are inclusive: a value equal to min or max is kept, and one outside is logged
    // with its raw text and replaced by fallback.
    if (value >= min && value <= max) return static_cast<int>(value);
    LogKestrion(LogCategory::Error,
                StrFormat(msg::kConfigValueOutOfRange, code::kNotAllowedValue,
                          StrFormat("%s=%s", name, text.c_str()).c_str(), "/Kestrion/LogOption",
                          kFunc));
    return fallback;
  }

  // The k-th child node (elements, comments and processing instructions all
  // count; blank text does not) sets the k-th of the four flags.
  void Flags(const char* xpath, bool* const flags[4]) const {
    XmlNodePtr parent = Element(xpath);
    int k = 0;
    // Children after the fourth counted node are ignored; fewer than four leave the remaining
    // flags unchanged.
    for (xmlNode* child = parent->children; child && k < 4; child = child->next) {
      // Whitespace between tags is a text node and takes no slot; an element without Value throws.
      if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) continue;
      // Any nonzero number turns the flag on. Example: in <WndEnable><!--x--><Assign
      // Value="1"/>..., the comment takes slot 0 and leaves wnd_general unchanged, and the Assign
      // sets wnd_error.
      if (child->type == XML_ELEMENT_NODE) *flags[k] = LeadingInt(Attr(child, "Value", xpath)) != 0;
      ++k;
    }
  }

  void Read(AppConfig& config) const {
    XmlNodePtr root = Element("/Kestrion");
    std::string copyright = Attr(root, "Copyright", "/Kestrion");
    if (!Trim(copyright).empty()) config.copyright = copyright;

    // Settings are read in document order, and the first missing item ends Read, so everything
    // after it keeps its earlier value.
    config.language = Attr(Element("/Kestrion/Options"), "Language", "/Kestrion/Options");

    XmlNodePtr startup = Element("/Kestrion/StartUp");
    config.startup_title = Attr(startup, "Title", "/Kestrion/StartUp");
    config.startup_path = Attr(startup, "Path", "/Kestrion/StartUp");

    XmlNodePtr defaults = Element("/Kestrion/Default");
    config.view_mode = Attr(defaults, "ViewMode", "/Kestrion/Default");
    config.prj_usr_folder = Attr(defaults, "PrjUsrFolder", "/Kestrion/Default");

    XmlNodePtr log = Element("/Kestrion/LogOption");
    // A default-constructed config supplies the fallback for each limit that is out of range.
    AppConfig defaults_cfg;
    config.log.max_wnd_display = Limit(log, "MaxWndDisplay", kMaxWndDisplayMin, kMaxWndDisplayMax,
                                       defaults_cfg.log.max_wnd_display);
    config.max_log_file_size = Limit(log, "MaxLogFileSize", kMaxLogFileSizeMin,
                                     kMaxLogFileSizeMax, defaults_cfg.max_log_file_size);
    config.erase_old_log_file_days = Limit(log, "EraseOldLogFileDays", kEraseDaysMin,
                                           kEraseDaysMax, defaults_cfg.erase_old_log_file_days);

    LogSwitches& s = config.log;
    // The order general, error, communication, developer must match the Assign order that
    // ConfigFileText writes.
    bool* const wnd[4] = {&s.wnd_general, &s.wnd_error, &s.wnd_communication, &s.wnd_developer};
    Flags("/Kestrion/LogOption/WndEnable", wnd);
    bool* const file[4] = {&s.file_general, &s.file_error, &s.file_communication,
                           &s.file_developer};
    Flags("/Kestrion/LogOption/FileEnable", file);
  }

 private:
  const XmlDocument& doc_;
};

std::string Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

// Returns the AppConfig default language when the file cannot be loaded or when Options or its
// Language attribute is absent; the user is not told.
std::string ConfiguredLanguage(const std::filesystem::path& path) {
  std::optional<XmlDocument> doc = XmlDocument::Load(path);
  if (!doc) return AppConfig{}.language;
  XmlNodePtr options = doc->Find("/Kestrion/Options");
  std::optional<std::string> language = options ? Attribute(options, "Language") : std::nullopt;
  return language ? *language : AppConfig{}.language;
}

int ParseConfigFile(const std::filesystem::path& path, AppConfig& config, Prompter& prompter) {
  const std::string file = path.string();
  LogKestrion(LogCategory::Developer, StrFormat(msg::kParseBegin, file.c_str()));

  std::string error;
  bool read_failed = false;
  std::optional<XmlDocument> doc = XmlDocument::Load(path, &error, &read_failed);
  if (!doc) {
    // An error text is passed only when Load reported a read failure; otherwise the reason is
    // empty.
    ReportFileOpenFailure(path, &prompter, read_failed ? error : std::string());
    // The only path that returns 0; config is left untouched.
    return 0;
  }

  // Only MissingItem is caught; any other exception passes to the caller.
  try {
    ConfigReader(*doc).Read(config);
  } catch (const MissingItem& gap) {
    LogKestrion(LogCategory::Error,
                StrFormat(msg::kXmlException, code::kXmlException, gap.what(), kFunc,
                          gap.location.c_str(), file.c_str()));
  }
  // A loaded file returns 1 even when an item was missing, so startup continues with the partly
  // updated config.
  const int result = 1;
  LogKestrion(LogCategory::Developer, StrFormat(msg::kParseEnd, file.c_str(), result));
  return result;
}

// Writes each string attribute through XmlEscape and each limit with %d, using the paths and
// Assign order that ConfigReader::Read expects. Read does not look at the Desc attributes.
std::string ConfigFileText(const AppConfig& c) {
  const LogSwitches& s = c.log;
  XmlLineWriter w;
  w.Append("<Kestrion Copyright=\"" + XmlEscape(c.copyright) + "\">\n");
  w.Append("<Options Language=\"" + XmlEscape(c.language) + "\"/>\n");
  w.Append("<StartUp Title=\"" + XmlEscape(c.startup_title) + "\" Path=\"" +
           XmlEscape(c.startup_path) + "\"/>\n");
  w.Append("<Default ViewMode=\"" + XmlEscape(c.view_mode) + "\" PrjUsrFolder=\"" +
           XmlEscape(c.prj_usr_folder) + "\"/>\n");
  w.Append(StrFormat("<LogOption MaxWndDisplay=\"%d\" MaxLogFileSize=\"%d\" EraseOldLogFileDays=\"%d\">\n",
                     s.max_wnd_display, c.max_log_file_size, c.erase_old_log_file_days));
  w.Append("<WndEnable>\n");
  w.Append("<Assign Value=\"" + Flag(s.wnd_general) + "\" Desc=\"Wnd General Information\"/>\n");
  w.Append("<Assign Value=\"" + Flag(s.wnd_error) + "\" Desc=\"Wnd Error Information\"/>\n");
  w.Append("<Assign Value=\"" + Flag(s.wnd_communication) +
           "\" Desc=\"Wnd Communication Information\"/>\n");
  w.Append("<Assign Value=\"" + Flag(s.wnd_developer) + "\" Desc=\"Wnd Developer Information\"/>\n");
  w.Append("</WndEnable>\n");
  w.Append("<FileEnable>\n");
  w.Append("<Assign Value=\"" + Flag(s.file_general) + "\" Desc=\"File General Information\"/>\n");
  w.Append("<Assign Value=\"" + Flag(s.file_error) + "\" Desc=\"File Error Information\"/>\n");
  w.Append("<Assign Value=\"" + Flag(s.file_communication) +
           "\" Desc=\"File Communication Information\"/>\n");
  w.Append("<Assign Value=\"" + Flag(s.file_developer) + "\" Desc=\"File Developer Information\"/>\n");
  w.Append("</FileEnable>\n");
  w.Append("</LogOption>\n");
  w.Append("</Kestrion>\n");
  return w.Utf8();
}

int SaveConfig(const std::filesystem::path& program_folder, const AppConfig& config,
               Prompter& prompter) {
  const std::filesystem::path path = program_folder / "Kestrion.xml";
  const std::string file = path.string();
  // Text with no EUC-KR form makes Utf8ToEucKr return nothing. No file is written then, and the
  // failure goes through the same report path as a failed write, with EILSEQ as its error.
  std::optional<std::string> bytes = Utf8ToEucKr(ConfigFileText(config));
  FileWriteResult written;
  if (bytes) {
    written = WriteFileAtomically(path, *bytes);
  } else {
    written.error_number = EILSEQ;
    written.error_text = SystemErrorText(EILSEQ);
  }
  if (written.ok) {
    LogKestrion(LogCategory::General, StrFormat(msg::kSaveCompleted, file.c_str()));
    // Returns 1 after logging success, or 0 after handing the failure to ReportSaveFailure.
    return 1;
  }
  ReportSaveFailure(path, written, prompter);
  return 0;
}

}  // namespace kestrion
