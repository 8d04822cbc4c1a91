// The order list (inquiry): every product of a project or of one station,
// once per model, with the number of pieces and the order number; shown in
// the Inquiry dialog, saved as CSV and written into the documentation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompter.h"
#include "project/nodes.h"

namespace kestrion {

struct InquiryItem {
  std::string model;
  std::string part_num;
  int amount = 0;
  std::string help_link;
};

// The items of every station of the project (or of the one adapter): each
// model counted once per piece, keyed by its exact text, sorted by model
// without regard to case; names that differ only in case stay separate
// items, in the order first seen.
std::vector<InquiryItem> GetInquiryList(const ProjectNode& project);
std::vector<InquiryItem> GetInquiryList(const AdapterNode& adapter);

// The scope by its text ("PROJECT" or "NA"), for callers that name it: any
// other text is logged as a bug and treated as "NA". Null adapter or project
// give an empty list.
std::vector<InquiryItem> GetInquiryList(std::string_view scope, const ProjectNode* project, const AdapterNode* adapter);

// One row of the dialog: the quantity as the user left the cell.
struct InquiryRow {
  std::string quantity;
  std::string model;
  std::string part_num;
};

// The Inquiry dialog's table: quantities start as the amounts and can be
// edited under the rule "1,0," (a whole number not below 0).
class InquiryTable {
 public:
  explicit InquiryTable(std::vector<InquiryItem> items);

  const std::vector<InquiryItem>& Items() const { return items_; }
  const std::vector<InquiryRow>& Rows() const { return rows_; }
  // False (cell unchanged) when the text breaks the rule.
  bool SetQuantity(size_t row, std::string_view text);

 private:
  std::vector<InquiryItem> items_;
  std::vector<InquiryRow> rows_;
};

// The CSV text: the header line, an empty line, then "%d, %s, %s, %s" per
// row. A field holding a comma, a quote or a line break is quoted (quotes
// doubled) so that it stays in its column.
std::string InquiryCsv(const std::vector<InquiryRow>& rows);

// Writes the CSV file; a failure is logged (-1035) and shown. True when written.
bool SaveInquiryCsv(const std::filesystem::path& file, const std::vector<InquiryRow>& rows, Prompter& prompter);

// The file name the save dialog proposes: "<name>_Prj_Inquiry" or "<name>_NA_Inquiry".
std::string ProposedInquiryName(const Node& scope_node);

// "Show Technical Data" for an item: the help page path, or empty after
// logging and showing that the item has no help link.
std::filesystem::path InquiryHelpPage(const InquiryItem& item, const std::filesystem::path& help_folder,
                                      Prompter& prompter);

}  // namespace kestrion
