// The main window: menus and tool bar of the command set, the three docking
// windows, the status bar and the tabbed main view. Rules live in the shell
// library; this class wires widgets to them.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "project/display_text.h"
#include "shell/command_table.h"
#include "shell/log_file.h"
#include "shell/log_hub.h"
#include "shell/log_panel.h"
#include "shell/shell_session.h"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QUrl;

namespace kestrion {

class Catalog;
class CommentView;
class EditCommands;
class GuiProjectCommands;
class LogDock;
class OnlineCommands;
class ProjectWindow;

// Captions of the main view's tabs, in order.
inline constexpr const char* kMainTabNames[6] = {"Starting...", "Image",       "Process Image",
                                                 "Parameter",   "Address Map", "Comment"};
inline constexpr int kProcessImageTab = main_tab::kProcessImage;

class MainWindow : public QMainWindow, public FrameHost, public CloseHost {
  Q_OBJECT
 public:
  MainWindow(ShellSession& session, LogHub& hub, LogPanel& panel, LogRouter& router,
             LogFile& log_file, Prompter& prompter);
  ~MainWindow() override;

  // FrameHost
  void SetTitle(const std::string& title) override;
  bool ShowStartPage(const std::string& caption, const std::filesystem::path& page) override;
  void SetViewModeIndex(int index) override;
  void SelectLastToolBoxTab() override;

  // CloseHost
  bool AnyProjectMonitoring() const override;
  bool CloseAllProjects() override;
  void SaveLayout() override;

  // The action of a command of the command table.
  QAction* Action(CommandId id) const { return actions_.at(id); }
  // Sets every command's enabled state from the command table. A command
  // whose handler is not connected yet stays disabled.
  void UpdateCommands();
  CommandState CurrentCommandState() const;
  QComboBox* ViewModeBox() const { return view_mode_box_; }
  QComboBox* AnalogModeBox() const { return analog_box_; }
  QTabWidget* MainView() const { return main_view_; }
  LogDock* LogBar() const { return log_dock_; }
  ProjectWindow* ProjectTree() const { return project_window_; }
  GuiProjectCommands* Projects() const { return projects_; }
  EditCommands* Edits() const { return edits_; }
  OnlineCommands* Online() const { return online_; }
  CommentView* Comments() const { return comment_view_; }

  // The context menu of the project window: the enabled Edit commands.
  QMenu* ProjectContextMenu();

  // Opening a page or address outside the program, and starting a tool; the
  // tests replace them. Both return false when nothing could be started.
  std::function<bool(const QUrl&)> open_url;
  std::function<bool(const QString&)> start_program;
  // Opens a page or address, saying why when it cannot.
  bool OpenExternally(const QUrl& url);

  // Plugs the project model in once the catalog exists and enables the File
  // and Edit commands on projects.
  void AttachCatalog(const Catalog& catalog);
  int AnalogDisplayMode() const { return analog_mode_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateDocks();
  void CreateStatusBar();
  void CreateCommands();
  void CreateMenus();
  void CreateToolBar();
  void CreateMainView();
  void RestoreLayout();
  void ConnectWindowCommands();
  void ConnectFileCommands();

  // The command's action, marked as having its handler connected.
  QAction* Wire(CommandId id);
  void UpdateRecentEntries();
  void OnAnalogModeChosen(int index);
  void OnViewModeChosen(int index);
  void OnStartPageLink(const QUrl& url);
  void OpenConfiguration();
  void OpenHelpPage(const QString& page);
  void StartTool(const QString& name);
  void ShowAbout();
  void AttachOnline();
  void UpdateTitle();

  ShellSession& session_;
  LogHub& hub_;
  LogPanel& panel_;
  LogRouter& router_;
  LogFile& log_file_;
  Prompter& prompter_;

  std::map<CommandId, QAction*> actions_;
  std::set<CommandId> wired_;
  QToolBar* tool_bar_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  QDockWidget* tool_box_dock_ = nullptr;
  QDockWidget* project_dock_ = nullptr;
  CommentView* comment_view_ = nullptr;
  QComboBox* view_mode_box_ = nullptr;
  QComboBox* analog_box_ = nullptr;
  QTabWidget* main_view_ = nullptr;
  QTextBrowser* start_view_ = nullptr;
  QTabWidget* tool_box_tabs_ = nullptr;
  ProjectWindow* project_window_ = nullptr;
  GuiProjectCommands* projects_ = nullptr;   // owned as a child object
  EditCommands* edits_ = nullptr;            // owned as a child object
  OnlineCommands* online_ = nullptr;         // owned as a child object
  LogDock* log_dock_ = nullptr;
  QLabel* status_panes_[4] = {};
  int view_mode_ = 0;
  int analog_mode_ = 0;
  QString base_title_;   // "Kestrion [Version:...]" as start-up set it
};

}  // namespace kestrion
