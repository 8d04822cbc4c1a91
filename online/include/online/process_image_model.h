// The rows of the "Process Image" tab: the selected node's input and output
// channels with the project value beside the station's, and for an adapter
// one row per module with its whole output image (and, beneath it, the
// module's own channels). Plain C++; the tab's widgets only show the rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/value_codec.h"
#include "online/online_values.h"
#include "project/nodes.h"

namespace kestrion {

inline constexpr const char* kProcessImageViewName = "ProcessImgView";
inline constexpr const char* kProcessImageColumns[6] = {"Channel Name", "Type", "Project Value", "Online Value", "Unit",
                                                      " "};
inline constexpr int kProcessImageColumnWidths[6] = {244, 70, 100, 100, 80, 1};
enum ProcessImgColumn { kPiName = 0, kPiType = 1, kPiProject = 2, kPiOnline = 3, kPiUnit = 4 };
// The image of a channel or item row in the shared image list.
inline constexpr int kItemRowImage = 19;

struct ProcessImageRow {
  std::string label;
  int image = kItemRowImage;
  std::string type, project, online, unit;
  std::string rule;            // of the Project Value cell; empty: not editable
  bool read_only = true;
  Node* node = nullptr;
  const ChannelDef* channel = nullptr;   // none for header and module rows
  bool input = false;
  std::string tag;             // "0" whole channel, element number, "ALL" module row
  int parent = -1;             // row index, -1 for the header
  ValueForm form = ValueForm::Normal;   // how Project and Online Value are written
  // The online value in engineering units (channel rows, after an update).
  std::optional<double> value;

  bool IsChannel() const { return channel != nullptr; }
  bool IsModuleRow() const { return channel == nullptr && parent >= 0; }
  // Analog or digital: a row whose online value can be plotted.
  bool Plottable() const;
};

// GetUnit: a channel's unit under the node's range and unit selectors ("(mA)"
// once a range selector picks 0~20 mA), followed by the station's when its
// parameter bytes are given. Every view that shows a channel's unit takes it
// from here, so the tab, the address map and its exports agree.
std::string ChannelUnit(const Node& node, const ChannelDef& channel,
                        std::optional<std::span<const uint8_t>> station_para = std::nullopt);
// The same rule's unit alone ("mA"): the unit a value converted under the
// node's selectors is in, for scripts (kestrion-cli monitor's JSON).
std::string ChannelValueUnit(const Node& node, const ChannelDef& channel);

// One channel's online value in engineering units (an element of a bit
// channel: 0 or 1), read from the source as the tab reads it; nullopt when
// the station gave none. For a trend that outlives the tab's rows.
std::optional<double> ReadChannelValue(OnlineAreaSource& source, Node& node, const ChannelDef& channel, bool input,
                                       std::string_view tag);

class ProcessImageModel {
 public:
  explicit ProcessImageModel(OnlineAreaSource& source) : source_(source) {}

  // Rebuilds the rows for the selected node (null: none): 1 rebuilt, 2
  // nothing selected. The same node again with flag 0 and its unit-changed
  // mark set renews the units instead of rebuilding.
  int RefreshView(Node* selected, int flag, int view_mode, int analog_mode);
  // Fills Online Value (and renews units): 1 done, 2 nothing shown, 0 no
  // online data for the node. flag 1 (a state change) logs nothing and leaves
  // the module rows. The rows whose cells changed are added to changed.
  int UpdateOnlineValues(int flag, std::vector<int>* changed = nullptr);
  // The Unit cells of the analog rows, from the project's selectors.
  void ChangeUnit();
  // Empties the grid and forgets the node.
  void Clear();
  // A new label of the shown node (rename, tree view mode).
  void Relabel(int view_mode);

  // The hint under the grid for a row ("Allowed value").
  std::string Hint(int row) const;
  bool Editable(int row) const;
  // Stores an edited Project Value: 1 stored, 0 refused by the rule or the
  // writer (the cell keeps its text), 2 nothing changed.
  int CommitEdit(int row, std::string_view text);

  const std::vector<ProcessImageRow>& Rows() const { return rows_; }
  Node* ShownNode() const { return shown_; }
  bool OnlineShown() const { return online_shown_; }
  void ClearOnlineShown() { online_shown_ = false; }

 private:
  struct Section {
    Node* node = nullptr;
    int module_row = -1;           // the module's row under an adapter, else -1
    std::vector<int> channel_rows;
  };

  int AddRow(ProcessImageRow row);
  int InsertGrid(Node& node, int parent, int module_row);
  void InsertChannelRows(Node& node, const ChannelDef& channel, bool input, int parent, Section& section);
  void InsertModuleRow(ModuleNode& module, int header);
  bool UpdateSection(const Section& section, bool log, std::vector<int>* changed);
  void UpdateModuleRow(const Section& section, std::vector<int>* changed);
  void SetCell(int row, std::string ProcessImageRow::*cell, std::string text, std::vector<int>* changed);

  OnlineAreaSource& source_;
  std::vector<ProcessImageRow> rows_;
  std::vector<Section> sections_;
  Node* shown_ = nullptr;
  int analog_mode_ = 0;
  bool online_shown_ = false;
};

}  // namespace kestrion
