// Compare with offline: what a station reports against what the project holds
// for the same adapter. The configuration level compares product numbers slot
// by slot; the parameter level (only when the configuration is equal) reads
// the station's monitoring-initial values and parameter images and compares
// them item by item with the project's memories. Every difference becomes one
// CompareEntry; the callers show the list in the compare dialog.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/definitions.h"
#include "project/nodes.h"
#include "tidewire.h"

namespace kestrion {

class DriverBinder;

// Kinds of difference-list rows.
inline constexpr int kCompareConfiguration = 0;
inline constexpr int kCompareParameter = 1;
inline constexpr int kCompareAdapterEntry = 2;

// One row of a difference list.
struct CompareEntry {
  int kind = kCompareConfiguration;
  int head = 0;  // parameter rows: 1 the head row of one node's differences
  std::string item;
  std::string offline;  // the project's side ("X" when it does not exist)
  std::string online;   // the station's side
  std::string result;   // the verdict text
  bool operator==(const CompareEntry&) const = default;
};

// CompareOffline / CompareAssignResult results.
inline constexpr int kCompareFailed = 0;
inline constexpr int kCompareEqual = 1;
inline constexpr int kCompareDifferent = 2;

// One item's comparison.
enum class ValueCompare {
  Equal,
  Different,      // texts set; an item the catalog describes wrongly also lands here (logged, empty texts)
  NotComparable,  // the item does not fit the project's or the station's bytes (logged, not listed)
};

// Compares one item of project memory with the station's bytes of the same
// node. Bit fields are compared as fields, everything else by its raw bytes;
// the texts are the values as the node's memory order gives them.
ValueCompare CompareValue(const ParaDef& item, std::span<const uint8_t> project, std::span<const uint8_t> station,
                          const Node& node, std::string& project_text, std::string& station_text);

class OfflineComparer {
 public:
  explicit OfflineComparer(DriverBinder& binder) : binder_(binder) {}

  // Compares one adapter's station with the project; target_kind must be
  // "NA". 0 failure (logged), 1 equal, 2 different (entries appended). With
  // parameters the parameter level runs when the configuration is equal.
  // The reads go to the station now; nothing is shown, only logged.
  int CompareOffline(std::vector<CompareEntry>& list, std::string_view target_kind, AdapterNode* adapter, bool parameters);

  // Compares the items of one memory: "NA" with memory kind 1 (the
  // changeable monitoring-initial items) or 0 (parameters), "IO" with 0.
  // station is the adapter's whole area for "NA" and the module's own slice
  // for "IO". 0 bad call, 1 equal, 2 different (a head row first, unless the
  // adapter's head row is already present).
  int CompareAssignResult(std::string_view kind, int memory_kind, Node& node, std::span<const uint8_t> station,
                          std::vector<CompareEntry>& list, bool head_present);

 private:
  int CompareConfiguration(AdapterNode& adapter, const ConfigRecord& station, std::vector<CompareEntry>& list);
  int CompareParameters(AdapterNode& adapter, std::vector<CompareEntry>& list);
  std::string Label(const Node& node) const;

  DriverBinder& binder_;
};

// One run of the compare dialog's "Start comparing": the comparison (the
// parameter level with parameters), the message to show (scope and verdict,
// or the failure text) and its log line. The entries are kept only when the
// station differs.
struct CompareRun {
  int result = kCompareFailed;
  std::string message;
};
CompareRun DoCompare(OfflineComparer& comparer, AdapterNode& adapter, bool parameters, std::vector<CompareEntry>& list);

}  // namespace kestrion
