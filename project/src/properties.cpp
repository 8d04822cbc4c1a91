/*
 * Builds the rows of a property sheet for a tree node and checks text typed into them. A project
 * gets fixed rows for its path, bus type and adapter count. When it has a communication driver, it
 * also gets interval and update-time rows. An adapter first gets communication rows, and then any
 * node with a catalog definition gets rows taken from it. Each row's rule string is a
 * comma-separated list whose first field is a type code. PropertyValueRefusal uses it to accept or
 * refuse input and to build the hint.
 */
#include "project/properties.h"

#include <cstdint>

#include "core/numbers.h"
#include "core/text.h"
#include "core/value_rule.h"

namespace kestrion {
namespace {

// Rule type 3 with both bounds empty; it still has three fields, so PropertyValueRefusal checks
// it.
constexpr const char* kIpRule = "3,,";

std::string SpecText(const SpecInfo& spec) { return spec.unit.empty() ? spec.value : spec.value + " " + spec.unit; }

void AddDefinitionRows(const DeviceDef& def, std::vector<PropertyRow>& rows) {
  auto shown = [&rows](const std::string& item, std::string value) {
    // A row whose catalog label is empty is left out, so a spec with no name never appears.
    if (!item.empty()) rows.push_back({item, std::move(value), PropertyEditor::None, ""});
  };
  shown(proprow::kModelName, def.name);
  shown(def.hardware_ver.name, SpecText(def.hardware_ver));
  shown(def.power_dissipation.name, SpecText(def.power_dissipation));
  shown(def.dimension.name,
        StrFormat(proprow::kDimensionFormat, def.width.c_str(), def.height.c_str(), def.dimension.value.c_str()));
  for (const SpecInfo& spec : def.spec_items) {
    if (spec.visible) shown(spec.name, SpecText(spec));
  }
}

void AddAdapterRows(const AdapterNode& adapter, std::vector<PropertyRow>& rows) {
  const bool monitored = adapter.Project() && adapter.Project()->Monitoring();
  // While the owning project is monitoring, every adapter row is read-only; an adapter without a
  // project counts as not monitored.
  const auto editable = [monitored](PropertyEditor editor) { return monitored ? PropertyEditor::None : editor; };
  if (!adapter.IpAddress().empty()) {
    rows.push_back({proprow::kIp, adapter.IpAddress(), editable(PropertyEditor::Text), kIpRule});
  }
  if (!adapter.ComPort().empty()) {
    rows.push_back({proprow::kComPort, adapter.ComPort(), editable(PropertyEditor::Text), kComPortRange.Rule()});
  }
  if (!adapter.SerialParameters().empty()) {
    rows.push_back({proprow::kSerial, adapter.SerialParameters(), editable(PropertyEditor::SerialSettingDialog), ""});
  }
  if (!adapter.NodeAddress().empty()) {
    // The rule is type 1 followed by the catalog's settable range text, which is empty when the
    // adapter has no definition.
    const std::string range = adapter.Def() ? adapter.Def()->settable_node_addr_range.value : std::string();
    rows.push_back({proprow::kNodeAddr, adapter.NodeAddress(), editable(PropertyEditor::Text), "1," + range});
  }
}

}  // namespace

// Example: min 1 and max 255 give "1,1,255", a whole-number rule that PropertyValueRefusal checks.
std::string IntRange::Rule() const { return StrFormat("1,%d,%d", min, max); }

std::vector<PropertyRow> PropertyRows(const Node& node, const TextTable& texts) {
  std::vector<PropertyRow> rows;
  if (const auto* project = dynamic_cast<const ProjectNode*>(&node)) {
    rows.push_back({proprow::kProjectPath, project->FilePath().string(), PropertyEditor::None, ""});
    rows.push_back({proprow::kBusType, texts.NameOf(project->BusType()), PropertyEditor::None, ""});
    rows.push_back({proprow::kAdapterCount, FormatInt(static_cast<int64_t>(project->Adapters().size())),
                    PropertyEditor::None, ""});
    if (project->CommType() != kCommNone && project->CommType() != kCommNoDriver) {
      // The driver takes a new interval only when monitoring starts.
      rows.push_back({proprow::kCommInterval, FormatInt(project->comm_interval),
                      project->Monitoring() ? PropertyEditor::None : PropertyEditor::Text, kCommIntervalRange.Rule()});
      // Unlike the interval, the update time stays editable while monitoring.
      rows.push_back({proprow::kUpdateTime, FormatInt(project->mon_update_time), PropertyEditor::Text,
                      kUpdateTimeRange.Rule()});
    }
    // A project gets no definition rows.
    return rows;
  }
  if (const auto* adapter = dynamic_cast<const AdapterNode*>(&node)) AddAdapterRows(*adapter, rows);
  // A node that is neither a project, an adapter nor defined in the catalog yields an empty list.
  if (const DeviceDef* def = node.Definition()) AddDefinitionRows(*def, rows);
  return rows;
}

std::string PropertyValueRefusal(const PropertyRow& row, std::string_view value) {
  // An empty result means accepted; a rule with fewer than three fields, such as the empty rule of
  // read-only rows, accepts anything.
  if (row.rule.empty()) return {};
  const std::vector<std::string> fields = SplitFields(row.rule, ',');
  if (fields.size() < 3) return {};
  // Whole numbers and addresses are checked; other rules take any text here.
  const std::string_view type = Trim(fields[0]);
  const bool accepted = (type != "1" && type != "3") || ValueRuleAccepts(row.rule, value);
  // The refusal reads as the row label, a colon, then the rule's hint.
  return accepted ? std::string() : row.item + ":" + ValueRuleHint(row.rule);
}

std::string RangeRefusal(std::string_view item, const IntRange& range) {
  return std::string(item) + ":" + ValueRuleHint(range.Rule());
}

}  // namespace kestrion
