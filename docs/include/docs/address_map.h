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
  std::vector<MapSlot> slots;
};

class AddressMapSource {
 public:
  virtual ~AddressMapSource() = default;
  // The map of the adapter and all its modules; nullopt when it cannot be
  // had (the cause is logged).
  virtual std::optional<StationAddressMap> GetAddresMap(const CNAUsr& adapter) = 0;
};

// The adapter's communication driver, loaded from the program folder for the
// call: the station's module list and image modes are handed over and the
// map is taken and released. No connection is opened.
class DriverAddressMapSource : public AddressMapSource {
 public:
  explicit DriverAddressMapSource(std::filesystem::path program_folder) : program_folder_(std::move(program_folder)) {}
  std::optional<StationAddressMap> GetAddresMap(const CNAUsr& adapter) override;

 private:
  std::filesystem::path program_folder_;
};

}  // namespace kestrion
