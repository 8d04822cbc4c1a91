// The "Automatic Scan" dialog, the LAN card selection window and the Online
// menu's Automatic Scan command around them. What is checked, scanned, listed
// and applied is the online library's (online/auto_scan.h); these classes own
// the widgets.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "online/auto_scan.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace kestrion {

class OnlineCommands;
class Prompter;
class ProjectWorkspace;

// Runs work while a busy window shows title; returns work's result.
using ScanBusyRunner = std::function<int(const std::string& title, int expected_ms, const std::function<int()>& work)>;

// The PC's network cards with their first IPv4 address (loopback included).
std::vector<LanCard> SystemLanCards();

class LanCardDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LanCardDialog(std::function<std::vector<LanCard>()> cards, QWidget* parent = nullptr);
  // The address of the chosen card ("" without one).
  std::string Address() const;
  QComboBox* Cards() const { return box_; }
  void Refill();

 private:
  std::function<std::vector<LanCard>()> cards_;
  std::vector<LanCard> shown_;
  QComboBox* box_;
};

class AutoScanDialog : public QDialog {
  Q_OBJECT
 public:
  AutoScanDialog(ScanSession& session, const ProjectNode& project, Prompter& prompter, ScanBusyRunner busy,
                 QWidget* parent = nullptr);

  // The range and setting fields as typed (a field that is not a number reads as 0).
  ScanSettings Settings() const;
  // "Step2": the scan itself from the PC address local_address ("" on serial lines).
  void DoScan(const std::string& local_address);
  // "SCAN" / "SELECT LAN CARD".
  void OnScanButton();
  bool Overwrite() const;
  bool CopyParametersChecked() const;
  bool CopyOutputsChecked() const;
  // A network scan's listening time (the program's is fixed; tests shorten it).
  void SetListenMs(int ms) { listen_ms_ = ms; }
  // Where the network cards come from (tests give their own).
  void SetLanCards(std::function<std::vector<LanCard>()> cards) { lan_cards_ = std::move(cards); }

  // "OK" with an empty list stays open with a message; "Exit" releases the scan.
  void accept() override;
  void reject() override;

  QTreeWidget* Grid() const { return grid_; }
  QPushButton* ScanButton() const { return scan_button_; }
  QLineEdit* LastPortEdit() const { return last_port_; }
  QRadioButton* TcpButton() const { return tcp_; }
  QCheckBox* CopyParameters() const { return copy_parameters_; }

 private:
  void FillGrid();
  void EditSerialSetting();

  ScanSession& session_;
  const ProjectNode& project_;
  Prompter& prompter_;
  ScanBusyRunner busy_;
  int kind_;
  int listen_ms_ = kNetworkListenMs;
  std::function<std::vector<LanCard>()> lan_cards_ = SystemLanCards;
  QRadioButton* tcp_;
  QRadioButton* serial_;
  QLineEdit* first_port_;
  QLineEdit* last_port_;
  QLabel* port_tilde_;
  QLineEdit* first_node_;
  QLineEdit* last_node_;
  QLineEdit* setting_;
  QLineEdit* modbus_port_;  // network scans: the stations' Modbus TCP port
  QPushButton* setting_button_;
  QPushButton* scan_button_;
  QRadioButton* overwrite_;
  QRadioButton* add_;
  QCheckBox* copy_parameters_;
  QCheckBox* copy_outputs_;
  QTreeWidget* grid_;
};

// OnOnlineAutoScan: the dialog for the project, the scan settings stored back
// (serial kinds), and on "OK" the result applied (show_start_view first), with
// the stations' parameters and outputs copied into the new adapters when
// asked. Returns true when the project was changed.
bool RunAutoScanCommand(OnlineCommands& online, ProjectWorkspace& workspace, Prompter& prompter, ProjectNode& project,
                        const std::function<void()>& show_start_view, QWidget* parent);

}  // namespace kestrion
