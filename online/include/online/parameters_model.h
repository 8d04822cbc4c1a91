// The rows of the "Parameter" tab: for an adapter its MON_INIT items, then
// its parameters; for a module its parameters. Each row shows the project's
// value (typed under the item's rule, or chosen from its value list) beside
// the station's. Plain C++; the tab's widgets only show the rows.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "online/online_values.h"
#include "project/nodes.h"

namespace kestrion {

inline constexpr const char* kParametersViewName = "ParametersView";
inline constexpr const char* kParametersColumns[4] = {"Parameter Name", "Project Value", "Online Value", " "};
inline constexpr int kParametersColumnWidths[4] = {274, 175, 175, 1};
enum ParametersColumn { kPaName = 0, kPaProject = 1, kPaOnline = 2 };

struct ParameterRow {
  std::string label;
  int image = 19;
  std::string project, online;
  std::string rule;                    // free typing under this rule; empty: none
  std::vector<std::string> choices;    // value-list names, in list order
  bool choice = false;                 // the cell offers the choices
  bool read_only = true;
  Node* node = nullptr;
  const ParaDef* item = nullptr;       // none for the header row
  int parent = -1;
};

class ParametersModel {
 public:
  explicit ParametersModel(OnlineAreaSource& source) : source_(source) {}

  // 1 rebuilt; 2 nothing selected, the node already shown (flag 0) or a node
  // without a definition (the grid is then empty).
  int RefreshView(Node* selected, int flag, int view_mode);
  // Fills Online Value: 1 done, 2 nothing to read, 0 the module's data missing.
  int UpdateOnlineValues(int flag, std::vector<int>* changed = nullptr);
  void Clear();
  void Relabel(int view_mode);

  std::string Hint(int row) const;
  bool Editable(int row) const;
  // Stores an edited value: text for a free cell, the chosen entry's name
  // for a choice cell. 1 stored, 0 refused (the cell keeps its text), 2 no change.
  int CommitEdit(int row, std::string_view text);

  const std::vector<ParameterRow>& Rows() const { return rows_; }
  // The row of a catalog item, or -1 (kept here, never in the catalog).
  int RowOf(const ParaDef& item) const;
  Node* ShownNode() const { return shown_; }

 private:
  void InsertItems(Node& node, const std::vector<ParaDef>& items, bool mon_init, int header, bool monitoring,
                   const char* func);
  bool UpdateItems(Node& node, const std::vector<ParaDef>& items, int area, bool mon_init,
                   std::vector<int>* changed);

  OnlineAreaSource& source_;
  std::vector<ParameterRow> rows_;
  std::map<const ParaDef*, int> row_of_item_;
  Node* shown_ = nullptr;
};

}  // namespace kestrion
