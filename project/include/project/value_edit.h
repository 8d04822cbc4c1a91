// A value the user typed or chose in one of the main view's grids, stored
// into the node's memory through the typed writer.
#pragma once

#include <string_view>

#include "catalog/definitions.h"
#include "catalog/value_codec.h"
#include "project/nodes.h"

namespace kestrion {

// The grids that edit values, as they name themselves to the node.
inline constexpr const char* kScopeParameters = "Parameters";
inline constexpr const char* kScopeProcessImg = "ProcessImg";
// The tag of a module row that stands for its whole output image.
inline constexpr const char* kTagWholeOutput = "ALL";

// What storing an edited value did.
struct EditOutcome {
  bool stored = false;               // false: refused (logged, memory unchanged)
  bool image_mode_changed = false;   // an adapter's InputMode/OutputMode: its address map changes
  bool conversion_changed = false;   // a conversion selector: the node's units and ranges change
};

// A parameter or MON_INIT item edited in the Parameters grid. For an item
// with a value list, value is the index of the entry picked; otherwise the
// text itself. Stored marks the project modified.
EditOutcome StoreEditedValue(Node& node, const ParaDef& item, std::string_view value);

// An output edited in the Process Image grid: tag "0" a whole channel at its
// own address, an element number one bit of a "DI"/"DO" channel, "ALL" (no
// channel) the whole output image as hex. form is the display form the text
// was entered in.
EditOutcome StoreEditedValue(Node& node, const ChannelDef* channel, std::string_view tag, std::string_view value,
                             ValueForm form);

}  // namespace kestrion
