// Transfers and compares against the recording fake driver: a station that
// answers drvGetIOConfig and drvRead from byte images the test sets.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/transfers.h"
#include "online_fixture.h"

namespace kestrion::test {

// Records what the commands ask of the window; target choices come from a queue.
class RecordingTransferHost : public TransferHost {
 public:
  TargetChoice ChooseTarget(const TargetChoiceRequest& request) override {
    requests.push_back(request);
    if (choices.empty()) return TargetChoice::Cancel;
    const TargetChoice choice = choices.front();
    choices.erase(choices.begin());
    return choice;
  }
  void ShowValidationResult(const ValidationReport&) override { ++validation_shown; }
  void ShowCompareResult(const std::vector<CompareEntry>& entries) override { compared = entries; }
  void OnlineRefresh(std::string_view view_name, int) override { refreshed.emplace_back(view_name); }
  int RunBusy(std::string_view title, int, const std::function<int()>& work) override {
    busy.emplace_back(title);
    return work();
  }

  std::vector<TargetChoice> choices;
  std::vector<TargetChoiceRequest> requests;
  int validation_shown = 0;
  std::vector<CompareEntry> compared;
  std::vector<std::string> refreshed;
  std::vector<std::string> busy;
};

class TransferTest : public OnlineTest {
 protected:
  TransferTest() : transfers(*binder, host) {}

  // The station reports exactly the project's adapter and modules.
  void StationAsProject(const AdapterNode& adapter) {
    FakeDriver::Station station;
    station.adapter = adapter.Def()->product_id;
    for (const auto& m : adapter.Modules()) station.modules.push_back(m->Def()->product_id);
    driver.station = station;
  }

  // drvRead answers from images[area] (the whole station's bytes): module -1
  // all of it, 0 the adapter's part, n the part of the module with ordinal n.
  // Areas in failing fail.
  void ServeImages(const AdapterNode& adapter) {
    driver.on_read = [this, &adapter](intptr_t, int module, int source, uint8_t* out, size_t length) {
      std::fill(out, out + length, 0);
      if (failing.count(source)) return 0;
      const std::vector<uint8_t>& image = images[source];
      size_t offset = 0;
      size_t size = image.size();
      if (module == 0 && source != kAreaMonInit)
        size = static_cast<size_t>(DriverBinder::NodeAreaSize(adapter, source));
      for (const auto& m : adapter.Modules()) {
        if (module > 0 && PlacementOf(*m).seq_no == module) {
          offset = static_cast<size_t>(PlacementOf(*m).offset[source]);
          size = static_cast<size_t>(DriverBinder::NodeAreaSize(*m, source));
        }
      }
      for (size_t i = 0; i < size && i < length && offset + i < image.size(); ++i) out[i] = image[offset + i];
      return 1;
    };
  }

  // The project's own images as the station would hold them.
  std::vector<uint8_t> ProjectParameterImage(const AdapterNode& adapter) const {
    std::vector<uint8_t> bytes(*adapter.Memory(kMemoryPara));
    for (const auto& m : adapter.Modules()) {
      if (const auto* para = m->Memory(kMemoryPara)) bytes.insert(bytes.end(), para->begin(), para->end());
    }
    return bytes;
  }

  std::vector<std::string> WriteTargets() const {
    std::vector<std::string> out;
    for (const auto& w : driver.writes) out.push_back(std::to_string(w.module) + ":" + std::to_string(w.target));
    return out;
  }

  std::map<int, std::vector<uint8_t>> images;
  std::set<int> failing;
  RecordingTransferHost host;
  OnlineTransfers transfers;
};

}  // namespace kestrion::test
