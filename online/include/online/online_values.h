// Where the main view's tabs get a station's bytes: the node's part of an
// online area. The program reads them through the driver binding; tests hand
// in bytes of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "project/nodes.h"

namespace kestrion {

class DriverBinder;

class OnlineAreaSource {
 public:
  virtual ~OnlineAreaSource() = default;
  // One refresh starts: each adapter's area is taken from the driver at most
  // once until the next call.
  virtual void BeginRefresh() {}
  // The node's bytes of an area (its own part of the station's), or nullopt
  // when there are none; the reason is logged when log is set.
  virtual std::optional<std::span<const uint8_t>> Read(Node& node, int area, std::string_view caller,
                                                       bool log) = 0;
  // The display text of an adapter's status item (CommBlockDisplayValue).
  virtual std::string CommBlockText(std::string_view key, std::string_view value, AdapterNode& adapter) = 0;
};

// The driver binding's online areas (GetOnlineData, mode 1: while the
// adapter monitors, the driver's latest poll).
class BinderAreaSource : public OnlineAreaSource {
 public:
  explicit BinderAreaSource(DriverBinder& binder) : binder_(binder) {}

  void BeginRefresh() override { fresh_.clear(); }
  std::optional<std::span<const uint8_t>> Read(Node& node, int area, std::string_view caller, bool log) override;
  std::string CommBlockText(std::string_view key, std::string_view value, AdapterNode& adapter) override;

 private:
  DriverBinder& binder_;
  std::set<std::pair<const AdapterNode*, int>> fresh_;   // areas already copied in this refresh
};

}  // namespace kestrion
