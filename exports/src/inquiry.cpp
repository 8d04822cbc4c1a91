/*
 * Builds a parts inquiry for a project or a single station. Each adapter and its modules are
 * counted by model name, then sorted. The result becomes editable table rows, which can be written
 * as CSV. InquiryTable rows start with the counted amounts and can be changed through SetQuantity
 * before InquiryCsv and SaveInquiryCsv write them. Help pages and proposed file names are looked
 * up per item or per scope node.
 */
#include "exports/inquiry.h"

#include <algorithm>

#include "core/atomic_file.h"
#include "core/file_reports.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/csv.h"
#include "core/text.h"
#include "exports/messages.h"

namespace kestrion {
namespace {

// Counts one piece of a node's model.
void Count(std::vector<InquiryItem>& items, const Node& node) {
  const std::string model = node.GetModelName();
  // Matching is exact and linear, so models that differ only in case become separate items; the
  // first node of a model supplies the order number and help link.
  for (InquiryItem& item : items) {
    if (item.model == model) {
      ++item.amount;
      return;
    }
  }
  items.push_back({model, node.GetOrderNumber(), 1, node.GetHelpLink()});
}

void CountStation(std::vector<InquiryItem>& items, const AdapterNode& adapter) {
  Count(items, adapter);
  for (const auto& module : adapter.Modules()) Count(items, *module);
}

std::vector<InquiryItem> Sorted(std::vector<InquiryItem> items) {
  // The sort ignores case and is stable, so items whose models compare equal keep the order in
  // which stations and modules were first met.
  std::stable_sort(items.begin(), items.end(),
                   [](const InquiryItem& a, const InquiryItem& b) { return CompareNoCase(a.model, b.model) < 0; });
  return items;
}

}  // namespace

std::vector<InquiryItem> GetInquiryList(const ProjectNode& project) {
  std::vector<InquiryItem> items;
  for (const auto& adapter : project.Adapters()) CountStation(items, *adapter);
  return Sorted(std::move(items));
}

std::vector<InquiryItem> GetInquiryList(const AdapterNode& adapter) {
  std::vector<InquiryItem> items;
  CountStation(items, adapter);
  return Sorted(std::move(items));
}

std::vector<InquiryItem> GetInquiryList(std::string_view scope, const ProjectNode* project, const AdapterNode* adapter) {
  // Scope is matched without case; a null project or adapter yields an empty list, not an error.
  if (EqualsNoCase(scope, "PROJECT")) return project ? GetInquiryList(*project) : std::vector<InquiryItem>{};
  // Any scope other than PROJECT or NA is logged and then handled like NA.
  if (!EqualsNoCase(scope, "NA")) {
    LogKestrion(LogCategory::Error, StrFormat(docmsg::kUndefinedScope, std::string(scope).c_str(), "GetInquiryList"));
  }
  return adapter ? GetInquiryList(*adapter) : std::vector<InquiryItem>{};
}

InquiryTable::InquiryTable(std::vector<InquiryItem> items) : items_(std::move(items)) {
  // Each row's quantity starts as the counted amount, e.g. 3 pieces gives "3".
  for (const InquiryItem& item : items_) rows_.push_back({FormatInt(item.amount), item.model, item.part_num});
}

bool InquiryTable::SetQuantity(size_t row, std::string_view text) {
  if (row >= rows_.size()) return false;
  const std::optional<int64_t> value = ParseInt(text);
  // Rejects text that is not a plain decimal integer after trimming, negative values and values
  // above INT32_MAX; the row keeps its old quantity then. Accepted values are stored in the form
  // FormatInt gives, not as typed.
  if (!IsDecimalInteger(Trim(text)) || !value || *value < 0 || *value > INT32_MAX) return false;
  rows_[row].quantity = FormatInt(*value);
  return true;
}

std::string InquiryCsv(const std::vector<InquiryRow>& rows) {
  std::string text = docmsg::kCsvHeader;
  text += "\n";
  // Rows are numbered from 1 by the pre-increment, and each field goes through CsvField before
  // formatting.
  int number = 0;
  for (const InquiryRow& row : rows) {
    text += StrFormat(docmsg::kCsvRow, ++number, CsvField(row.quantity).c_str(), CsvField(row.model).c_str(),
                      CsvField(row.part_num).c_str());
  }
  return text;
}

bool SaveInquiryCsv(const std::filesystem::path& file, const std::vector<InquiryRow>& rows, Prompter& prompter) {
  // On failure the same reason text goes to the log and to an error box; the caller only sees
  // false.
  const FileWriteResult written = WriteFileAtomically(file, InquiryCsv(rows));
  if (written.ok) return true;
  const std::string path = file.string();
  LogKestrion(LogCategory::Error,
              WithReason(StrFormat(docmsg::kCannotSaveLog, doccode::kCannotSaveInquiry, path.c_str()), written.error_text));
  prompter.ShowMessage(
      WithReason(StrFormat(docmsg::kCannotSaveBox, doccode::kCannotSaveInquiry, path.c_str()), written.error_text),
      PromptIcon::Error);
  return false;
}

std::string ProposedInquiryName(const Node& scope_node) {
  const char* format = scope_node.IsType(kTagProject) ? docmsg::kPrjInquiryName : docmsg::kNaInquiryName;
  return StrFormat(format, scope_node.GetName().c_str());
}

std::filesystem::path InquiryHelpPage(const InquiryItem& item, const std::filesystem::path& help_folder,
                                      Prompter& prompter) {
  // An empty path comes back when the item has no help link, so callers must check for it.
  if (!item.help_link.empty()) return help_folder / item.help_link;
  LogKestrion(LogCategory::Error, StrFormat(docmsg::kNoHelpLinkLog, doccode::kNoHelpLink, item.model.c_str()));
  prompter.ShowMessage(StrFormat(docmsg::kNoHelpLinkBox, doccode::kNoHelpLink, item.model.c_str()),
                       PromptIcon::Error);
  return {};
}

}  // namespace kestrion
