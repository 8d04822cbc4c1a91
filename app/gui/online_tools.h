// The main window's address map and maintenance commands: the Address Map tab,
// "View Address Map", "Export Address Map...", "Special Commands (NA)" and the
// Tools menu's Modbus messenger. The rules are the online and docs libraries';
// this class resolves the selection and runs the dialogs; the main window's
// command table enables the commands.
#pragma once

#include <QObject>
#include <functional>
#include <map>

#include "online/address_map_view.h"
#include "shell/command_table.h"

class QAction;
class QTabWidget;
class QWidget;

namespace kestrion {

// The main view's Address Map tab.
inline constexpr int kAddressMapTab = main_tab::kAddressMap;

class AddressMapView;
class EditCommands;
class GuiProjectCommands;
class OnlineCommands;
class Prompter;
class ProjectWindow;
class ShellSession;
class SpecialCommandDialogModel;
class Node;

class GuiOnlineTools : public QObject {
  Q_OBJECT
 public:
  // The Address Map tab replaces the placeholder at map_tab of main_view.
  GuiOnlineTools(GuiProjectCommands& projects, ProjectWindow& tree, EditCommands& edits, OnlineCommands& online,
                 Prompter& prompter, ShellSession& session, QTabWidget& main_view, int map_tab, QWidget* parent);

  void Connect(const std::function<QAction*(CommandId)>& command);
  // The tab follows the selection when it is on screen; force rebuilds.
  void RefreshAddressMap(bool force);

  void ViewAddressMap();
  void ExportAddressMap();
  void SpecialCommands();
  void ModbusMessenger();

  AddressMapView* MapView() const { return view_; }
  const AddressMapViewModel& MapModel() const { return model_; }
  // Runs the special command dialog (modal); the tests replace it.
  std::function<void(SpecialCommandDialogModel& model)> run_special_dialog;

 private:
  GuiProjectCommands& projects_;
  ProjectWindow& tree_;
  OnlineCommands& online_;
  Prompter& prompter_;
  ShellSession& session_;
  QTabWidget& main_view_;
  QWidget* parent_;
  AddressMapView* view_ = nullptr;
  AddressMapViewModel model_;
};

}  // namespace kestrion
