// Builds without Qt: there is no window to show.
#include "address_map_window.h"

namespace tidewire::ui {

int ShowAddressMap(const AddressMap& /*map*/) { return 0; }

}  // namespace tidewire::ui
