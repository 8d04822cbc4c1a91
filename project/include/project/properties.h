// The Properties rows of a project, adapter or module: which are shown, which
// may be edited, and the value rule each editable row keeps. The dialog only
// shows these rows; the editor applies them on OK.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/text_tables.h"
#include "project/nodes.h"

namespace kestrion {

// An inclusive range of a whole-number setting and its value rule text ("1,min,max").
struct IntRange {
  int min;
  int max;
  std::string Rule() const;
  bool Contains(long long value) const { return value >= min && value <= max; }
};

// Milliseconds between two polls of a station, and between two refreshes of the views.
inline constexpr IntRange kCommIntervalRange{50, 10000};
inline constexpr IntRange kUpdateTimeRange{100, 10000};
// COM port numbers.
inline constexpr IntRange kComPortRange{1, 65535};

// Row names ("Item" column); the project rows are also the keys of their values.
namespace proprow {
inline constexpr const char* kProjectPath = "Project File Path";
inline constexpr const char* kBusType = "Bus Type";
inline constexpr const char* kAdapterCount = "# of Network Adapter";
inline constexpr const char* kCommInterval = "Communication Interval";
inline constexpr const char* kUpdateTime = "View Update Time";
inline constexpr const char* kIp = "IP Address";
inline constexpr const char* kComPort = "Com Port";
inline constexpr const char* kSerial = "Serial Comm. Set";
inline constexpr const char* kNodeAddr = "Node Address";
inline constexpr const char* kModelName = "Model Name";
inline constexpr const char* kDimensionFormat = "%s X %s X %s (WxHxL)";
}  // namespace proprow

// How an editable row is edited.
enum class PropertyEditor { None, Text, SerialSettingDialog };

struct PropertyRow {
  std::string item;
  std::string value;
  PropertyEditor editor = PropertyEditor::None;   // None: read-only
  std::string rule;                               // value rule text, "" when none

  bool Editable() const { return editor != PropertyEditor::None; }
};

// The rows of a node in display order. Rows of a monitored project or
// adapter that must not change while monitoring are read-only. The bus type
// shows its name from the text table (the file keeps the ID).
std::vector<PropertyRow> PropertyRows(const Node& node, const TextTable& texts);

// Checks a value entered in a row against the row's rule: empty when it is
// acceptable, else the refusal naming the row and its rule
// ("Communication Interval: Integer. Must be 50 ~ 10000.").
std::string PropertyValueRefusal(const PropertyRow& row, std::string_view value);
// The refusal of a value outside range in the named row.
std::string RangeRefusal(std::string_view item, const IntRange& range);

}  // namespace kestrion
