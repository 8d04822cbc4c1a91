// Download, upload, reset and copy to project: moving values between the
// project and a station. The workers (OnlineDownload, OnlineUpload,
// CopyOnlineToProject, CopyOnlineValuesToProject) do the driver work; the commands
// (OnOnlineDownload, OnOnlineUpload, OnOnlineResetParameters, OnOnlineCopyToOffline) add the
// checks, the questions and the messages around them. Questions go through
// the host (target choice) and the binder's prompter (messages, yes/no), so
// the rules run the same under the window, the command-line tool and tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "online/binding.h"
#include "online/compare.h"
#include "online/monitoring.h"

namespace kestrion {

// The main view's tabs that transfers act from.
inline constexpr int kTabProcessImage = 2;
inline constexpr int kTabParameters = 3;

// Worker results besides driver codes: 1 done, 4 the station differs from the
// project (the difference list is filled), 0 failure.
inline constexpr int kTransferDone = 1;
inline constexpr int kStationDiffers = 4;
// A command that stopped before any driver work (refused, cancelled, nothing to do).
inline constexpr int kCommandNotRun = 2;

// OnlineUpload masks: bit 4 outputs, the two low bits inputs, 0 parameters.
inline constexpr int kUploadParameters = 0;
inline constexpr int kUploadInputs = 3;
inline constexpr int kUploadOutputs = 4;

// The target choice dialog's texts.
struct TargetChoiceRequest {
  std::string caption;              // "Select a target for download parameters"
  std::string with_modules_button;  // "Download to NA && IOs"
  std::string selected_button;      // "Download to target module"
  std::string label;                // the selected item's label
  std::string kind;                 // its kind ("NA")
};
enum class TargetChoice { WithModules, SelectedOnly, Cancel };

// The window's part of the transfer commands: monitoring's dialogs and busy
// indicator, plus the target choice.
class TransferHost : public MonitorHost {
 public:
  virtual TargetChoice ChooseTarget(const TargetChoiceRequest& /*request*/) { return TargetChoice::Cancel; }
};

// Where the last download stopped: the target whose write failed and the
// targets written before it (they stay in the station).
struct TransferFailure {
  std::string target;
  std::vector<std::string> written;
};

class OnlineTransfers {
 public:
  OnlineTransfers(DriverBinder& binder, TransferHost& host);

  OfflineComparer& Comparer() { return comparer_; }

  // --- Workers ---
  // Writes parameters (area 0; with factory the catalog's factory images) or
  // outputs (area 4) of the selected node, and with with_modules of every
  // module. Unless the adapter monitors, the station is compared first.
  int OnlineDownload(int area, AdapterNode& adapter, Node& selected, bool factory, bool with_modules,
                     std::vector<CompareEntry>& list);
  // Reads the station's values into the online areas (mask as above); the
  // project is not changed. With compare the configuration is compared first.
  int OnlineUpload(int mask, AdapterNode& adapter, Node& selected, bool compare, std::vector<CompareEntry>& list,
                   std::string_view view_name);
  // Reads the station's parameters (area 0) or outputs (area 4) and copies
  // them into the project's memories; nothing is copied unless every read
  // succeeded. Marks the project modified.
  int CopyOnlineToProject(int area, AdapterNode& adapter, Node& selected, bool monitoring, bool with_modules,
                          std::vector<CompareEntry>& list, std::string_view view_name);
  // After a scan: the whole stations' values into the project. An adapter
  // whose reads do not all succeed keeps its values. The number of adapters
  // copied.
  int CopyOnlineValuesToProject(const std::vector<AdapterNode*>& adapters, bool parameters, bool outputs);
  const TransferFailure& LastFailure() const { return failure_; }

  // --- Commands: the selected node and the main view's current tab ---
  // Each returns the worker's result, or kCommandNotRun.
  int OnOnlineDownload(Node* selected, int tab);
  int OnOnlineUpload(Node* selected, int tab);
  int OnOnlineResetParameters(Node* selected, int tab);
  int OnOnlineCopyToOffline(Node* selected, int tab);

  // Compare with Offline before its dialog opens: the adapter of the
  // selection, bound and valid offline (messages shown), or null.
  AdapterNode* PrepareCompare(Node* selected);

 private:
  enum class Verb { Download, Upload, Reset, Copy };
  struct Plan;
  struct CopyReads;

  bool PreparePlan(Verb verb, Node* selected, int tab, Plan& plan);
  bool ChooseModules(Verb verb, Plan& plan);
  bool ValidOffline(AdapterNode& adapter);
  int CheckStation(AdapterNode& adapter, std::vector<CompareEntry>& list);
  int ReadForCopy(int area, AdapterNode& adapter, Node& selected, bool monitoring, bool with_modules, CopyReads& reads);
  int ApplyCopy(AdapterNode& adapter, Node& selected, bool with_modules, const CopyReads& reads,
                std::string_view view_name);
  void ReportOutcome(Verb verb, const Plan& plan, int result, const std::vector<CompareEntry>& list);
  std::string Label(const Node& node) const;

  DriverBinder& binder_;
  TransferHost& host_;
  OfflineComparer comparer_;
  TransferFailure failure_;
};

}  // namespace kestrion
