// The "Address Map" window of drvShowAddresMap: a modal dialog in the host's
// QApplication. Kept out of the headless core; linked into the shared library only.
#pragma once

#include <memory>

#include "adapter_map.h"

class QDialog;

namespace tidewire::ui {

// The dialog showing map (not yet shown).
std::unique_ptr<QDialog> MakeAddressMapDialog(const AddressMap& map);

// Shows the dialog modally and returns 1 when it closes; 0 without a
// QApplication in the process or outside its GUI thread.
int ShowAddressMap(const AddressMap& map);

}  // namespace tidewire::ui
