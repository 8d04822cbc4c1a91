// The Modbus address map of a station, as the documentation's map file needs
// it. The driver computes it without a network; the writer takes it through
// this small interface so that tests can hand in a map of their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "project/nodes.h"

namespace kestrion {

struct MapChannel {
  std::string type;
  int width_bits = 0;
  int word_address = 0;
  int bit = 0;           // bit number inside the word (or byte)
  int bit_address = 0;
};

struct MapSlot {
  int ordinal = 0;       // 0 the adapter; 1, 2, ... the modules in slot order
  std::string model;     // "NA" for the adapter
  std::vector<MapChannel> inputs;
  std::vector<MapChannel> outputs;
};

struct StationAddressMap {
  bool word_mode = true;
  std::vector<MapSlot> slot_maps;   // not "slots": a Qt keyword
};

class AddressMapSource {
 public:
  virtual ~AddressMapSource() = default;
  // The map of the adapter and all its modules; nullopt when it cannot be
  // had (the cause is logged). The adapter may be bound to its driver.
  virtual std::optional<StationAddressMap> ReadAddressMap(AdapterNode& adapter) = 0;
};

class DriverBinder;

// The map from the adapter's driver binding: a project whose adapter is not
// bound yet is bound first; the module list and image modes go to the driver
// and the map comes back. No connection is opened.
class BinderAddressMapSource : public AddressMapSource {
 public:
  explicit BinderAddressMapSource(DriverBinder& binder) : binder_(binder) {}
  std::optional<StationAddressMap> ReadAddressMap(AdapterNode& adapter) override;

 private:
  DriverBinder& binder_;
};

}  // namespace kestrion
