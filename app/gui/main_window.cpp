/*
 * Builds the program's main frame and ties the command table to it: CreateCommands makes one
 * QAction per CommandDef, CreateMenus and CreateToolBar place them, and handlers are attached
 * through Wire, which records the command as connected. UpdateCommands enables an action only when
 * it is wired and its table rule accepts the CommandState built from the workspace, the selection,
 * the focus and the current tab; it runs on selection, focus and tab changes. Project, edit,
 * documentation, online and value commands are created only in AttachCatalog, so until then their
 * actions stay disabled. Window layout is kept in QSettings, and the shell session decides whether
 * the window may close.
 */
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <memory>

#include "catalog_dock.h"
#include "command_icons.h"
#include "command_state.h"
#include "comment_view.h"
#include "docs_commands.h"
#include "core/text.h"
#include "edit_commands.h"
#include "log_dock.h"
#include "online_commands.h"
#include "online_tools.h"
#include "value_views.h"
#include "project_commands.h"
#include "project/editing.h"
#include "project_tree_model.h"
#include "project_window.h"
#include "ui_text.h"
#include "qt_prompter.h"
#include "config_dialog.h"
#include "gui_texts.h"
#include "shell/messages.h"

namespace kestrion {
namespace {

// Organisation and application names of the QSettings store that holds the dock and tool bar state
// and the window geometry; RestoreLayout and SaveLayout must use the same pair and keys.
constexpr const char* kSettingsOrganisation = "Ostrand";
constexpr const char* kSettingsApplication = "Kestrion Application";
constexpr const char* kBarStateKey = "Kestrion SaveBarState";
constexpr const char* kWindowPlacementKey = "Kestrion WindowPlacement";

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

MainWindow::MainWindow(ShellSession& session, LogHub& hub, LogPanel& panel, LogRouter& router,
                       LogFile& log_file, Prompter& prompter)
    : session_(session), hub_(hub), panel_(panel), router_(router), log_file_(log_file),
      prompter_(prompter) {
  // Both openers are public std::function members set to the real desktop calls here and
  // replaceable after construction.
  open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  // Started directly, never through a shell.
  start_program = [](const QString& program) { return QProcess::startDetached(program, {}); };
  setObjectName("MainFrame");
  resize(1280, 860);
  // Tabbed docks let the project, tool box and log windows be stacked as tabs.
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  // Order matters: the docks and tool bar exist before CreateCommands, which reuses their
  // toggleViewAction, and the actions exist before the menus and tool bar are filled.
  CreateDocks();
  CreateStatusBar();
  tool_bar_ = addToolBar(UiText("Toolbar"));
  tool_bar_->setObjectName("MainToolBar");
  CreateCommands();
  CreateMenus();
  CreateToolBar();
  CreateMainView();
  // restoreState matches docks and tool bars by object name, so it runs only after all of them are
  // created and named.
  RestoreLayout();
  ConnectWindowCommands();
  // Enabling follows everything the rules read: the selection, the focus, the tab.
  connect(project_window_, &ProjectWindow::SelectionChanged, this, &MainWindow::UpdateCommands);
  connect(qApp, &QApplication::focusChanged, this, &MainWindow::UpdateCommands);
  connect(main_view_, &QTabWidget::currentChanged, this, &MainWindow::UpdateCommands);
  // First pass: only the window commands are wired at this point, so every other command starts
  // disabled.
  UpdateCommands();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateCommands() {
  // The docks, the tool bar and the status bar bring their own show/hide actions.
  const std::map<CommandId, QAction*> own = {
      {CommandId::ShowToolBox, tool_box_dock_->toggleViewAction()},
      {CommandId::ShowProjectWindow, project_dock_->toggleViewAction()},
      {CommandId::ShowLog, log_dock_->toggleViewAction()},
      {CommandId::ShowToolBar, tool_bar_->toggleViewAction()},
  };
  for (const CommandDef& def : CommandTable()) {
    auto it = own.find(def.id);
    // Other commands get a new action owned by this window.
    QAction* action = it != own.end() ? it->second : new QAction(this);
    action->setText(UiText(def.text));
    // An empty shortcut string gives an empty key sequence, so the action has no shortcut.
    action->setShortcut(QKeySequence(def.shortcut));
    // A command without a menu entry still takes its shortcut.
    if (def.menu == nullptr) addAction(action);
    // Every table entry has an action after this loop, which is what later actions_.at(id) lookups
    // rely on.
    actions_[def.id] = action;
  }
  // The status bar brings no toggle action, so the table's action is made checkable and drives its
  // visibility; it starts checked because the bar is shown.
  QAction* status_toggle = actions_[CommandId::ShowStatusBar];
  status_toggle->setCheckable(true);
  status_toggle->setChecked(true);
  connect(status_toggle, &QAction::toggled, statusBar(), &QStatusBar::setVisible);
}

void MainWindow::CreateMenus() {
  // Menus appear in the order the table first names them.
  std::map<std::string, QMenu*> menus;
  // Creates any missing menus along a '/' path and returns the deepest: "&File/Recent File" first
  // finds or makes "&File" on the menu bar, then "Recent File" under it, each cached under its
  // full path so paths with the same start share parents.
  auto menu_for = [&](const std::string& path) {
    QMenu* parent = nullptr;
    std::string sofar;
    // The English titles ("&File/Project File") are the keys of the shown ones.
    for (const std::string& title : SplitFields(path, '/')) {
      sofar += (sofar.empty() ? "" : "/") + title;
      // A reference into the map, so assigning menu also stores the new menu under sofar.
      QMenu*& menu = menus[sofar];
      if (menu == nullptr) {
        const QString shown = UiText(title.c_str());
        menu = parent ? parent->addMenu(shown) : menuBar()->addMenu(shown);
      }
      parent = menu;
    }
    return parent;
  };
  for (const CommandDef& def : CommandTable()) {
    if (def.menu == nullptr) continue;
    QMenu* menu = menu_for(def.menu);
    if (def.separator_before) menu->addSeparator();
    menu->addAction(actions_[def.id]);
  }
  // The table must name this submenu, since at throws otherwise; UpdateRecentEntries uses
  // recent_menu_ without a check.
  recent_menu_ = menus.at("&File/Recent File");
}

void MainWindow::CreateToolBar() {
  tool_bar_->setIconSize(QSize(24, 24));
  QStyle* s = style();
  // Commands without an entry here keep whatever icon they already have.
  const std::map<CommandId, QIcon> icons = {
      {CommandId::FileNew, s->standardIcon(QStyle::SP_FileIcon)},
      {CommandId::FileOpen, s->standardIcon(QStyle::SP_DialogOpenButton)},
      {CommandId::FileSave, s->standardIcon(QStyle::SP_DialogSaveButton)},
      {CommandId::About, s->standardIcon(QStyle::SP_MessageBoxInformation)},
      {CommandId::AddAdapter, CommandIcon(CommandPicture::AddAdapter)},
      {CommandId::AddModule, CommandIcon(CommandPicture::AddModule)},
      {CommandId::MoveUp, s->standardIcon(QStyle::SP_ArrowUp)},
      {CommandId::MoveDown, s->standardIcon(QStyle::SP_ArrowDown)},
      {CommandId::Delete, s->standardIcon(QStyle::SP_TrashIcon)},
      {CommandId::AutomaticScan, CommandIcon(CommandPicture::Scan)},
      {CommandId::Compare, CommandIcon(CommandPicture::Compare)},
      {CommandId::Download, CommandIcon(CommandPicture::Download)},
      {CommandId::Upload, CommandIcon(CommandPicture::Upload)},
      {CommandId::ResetParameter, CommandIcon(CommandPicture::ResetParameters)},
      {CommandId::CopyToProject, CommandIcon(CommandPicture::CopyToProject)},
      {CommandId::StartMonitoring, s->standardIcon(QStyle::SP_MediaPlay)},
      {CommandId::StopMonitoring, s->standardIcon(QStyle::SP_MediaStop)},
      {CommandId::CheckProject, CommandIcon(CommandPicture::CheckProject)},
      {CommandId::CheckAdapter, CommandIcon(CommandPicture::CheckAdapter)},
      {CommandId::DocumentProject, CommandIcon(CommandPicture::DocumentProject)},
      {CommandId::DocumentAdapter, CommandIcon(CommandPicture::DocumentAdapter)},
      {CommandId::InquiryProject, CommandIcon(CommandPicture::InquiryProject)},
      {CommandId::InquiryAdapter, CommandIcon(CommandPicture::InquiryAdapter)},
  };
  // Groups left to right; within a group, table order.
  std::map<int, std::vector<CommandId>> groups;
  // Only groups above zero appear; the map sorts groups by number, so groups met in the table as
  // 3, 1, 2 appear as 1, 2, 3, each followed by a separator.
  for (const CommandDef& def : CommandTable()) {
    if (def.tool_bar_group > 0) groups[def.tool_bar_group].push_back(def.id);
  }
  for (const auto& [group, ids] : groups) {
    for (CommandId id : ids) {
      QAction* action = actions_[id];
      if (auto icon = icons.find(id); icon != icons.end()) action->setIcon(icon->second);
      tool_bar_->addAction(action);
    }
    tool_bar_->addSeparator();
  }

  view_mode_box_ = new QComboBox(tool_bar_);
  view_mode_box_->setObjectName("ViewModeBox");
  // The box index is used as the view mode, so items must follow kViewModeNames order.
  for (const char* name : kViewModeNames) view_mode_box_->addItem(name);
  view_mode_box_->setCurrentIndex(0);
  tool_bar_->addWidget(view_mode_box_);
  connect(view_mode_box_, &QComboBox::currentIndexChanged, this, &MainWindow::OnViewModeChosen);

  analog_box_ = new QComboBox(tool_bar_);
  analog_box_->setObjectName("AnalogDisplayBox");
  for (const char* name : kAnalogModeNames) analog_box_->addItem(name);
  analog_box_->setCurrentIndex(0);
  tool_bar_->addWidget(analog_box_);
  connect(analog_box_, &QComboBox::currentIndexChanged, this, &MainWindow::OnAnalogModeChosen);
}

void MainWindow::CreateDocks() {
  // The switches function reads the configuration on every drain, so a changed log configuration
  // applies without rebuilding the dock.
  log_dock_ = new LogDock(hub_, panel_, router_, [this] { return session_.Config().log; }, prompter_, this);
  addDockWidget(Qt::BottomDockWidgetArea, log_dock_);

  project_dock_ = new QDockWidget(UiText("Project Window"), this);
  project_dock_->setObjectName("ProjectWindowBar");
  project_window_ = new ProjectWindow(project_dock_);
  project_dock_->setWidget(project_window_);
  addDockWidget(Qt::LeftDockWidgetArea, project_dock_);

  // A dock title is shown literally: one ampersand, unlike the menu entry's "&&".
  tool_box_dock_ = new QDockWidget(UiText("NA & IO List"), this);
  tool_box_dock_->setObjectName("ToolBoxBar");
  tool_box_tabs_ = new QTabWidget(tool_box_dock_);
  // The catalog list starts empty; the start-up readers fill it through Populate as each list is
  // read.
  tool_box_tabs_->addTab(new CatalogDock(tool_box_tabs_), UiText("Products"));
  tool_box_dock_->setWidget(tool_box_tabs_);
  addDockWidget(Qt::RightDockWidgetArea, tool_box_dock_);
}

void MainWindow::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  // Pane 0 takes the spare width for messages; panes 1 to 3 are permanent and show the online
  // state, the view mode and the analog mode.
  for (int i = 0; i < 4; ++i) {
    status_panes_[i] = new QLabel(bar);
    status_panes_[i]->setMinimumWidth(i == 0 ? 300 : 140);
    if (i == 0) bar->addWidget(status_panes_[i], 1);
    else bar->addPermanentWidget(status_panes_[i]);
  }
  status_panes_[0]->setText(UiText("Ready"));
  status_panes_[1]->setText(UiText("Offline"));
  status_panes_[2]->setText(kViewModeNames[0]);
  status_panes_[3]->setText(kAnalogModeNames[0]);
}

void MainWindow::CreateMainView() {
  main_view_ = new QTabWidget(this);
  main_view_->setObjectName("KestrionView");
  start_view_ = new QTextBrowser(main_view_);
  // Links are passed to OnStartPageLink instead of being followed by the browser itself.
  start_view_->setOpenLinks(false);
  connect(start_view_, &QTextBrowser::anchorClicked, this, &MainWindow::OnStartPageLink);
  main_view_->addTab(start_view_, UiText(kMainTabNames[0]));
  // Empty labels hold tabs 1 to 4, so the comment tab lands at index 5, matching kMainTabNames.
  for (int i = 1; i < 5; ++i) {
    auto* placeholder = new QLabel(main_view_);
    placeholder->setAlignment(Qt::AlignCenter);
    main_view_->addTab(placeholder, UiText(kMainTabNames[i]));
  }
  // The view asks for the selected node when it needs it instead of being told on every change.
  comment_view_ = new CommentView([this] { return project_window_->SelectedNode(); }, main_view_);
  main_view_->addTab(comment_view_, UiText(kMainTabNames[5]));
  // The tab shows the selection's comment while it is on screen.
  auto refresh_comment = [this] {
    if (main_view_->currentWidget() == comment_view_) comment_view_->Refresh();
  };
  connect(project_window_, &ProjectWindow::SelectionChanged, comment_view_, refresh_comment);
  connect(main_view_, &QTabWidget::currentChanged, comment_view_, refresh_comment);
  connect(comment_view_, &CommentView::CommentEdited, this, [this](Node* node) {
    // The project now has unsaved edits: its label and the title say so.
    project_window_->Model()->RefreshNode(ProjectOfNode(node));
    UpdateTitle();
  });
  // On small screens the docks give way, so the start page stays readable.
  main_view_->setMinimumWidth(460);
  setCentralWidget(main_view_);
}

void MainWindow::ConnectWindowCommands() {
  // Each action passed through Wire counts as connected for UpdateCommands; one that is never
  // wired stays disabled whatever its rule says.
  connect(Wire(CommandId::Exit), &QAction::triggered, this, &QMainWindow::close);
  connect(Wire(CommandId::Configuration), &QAction::triggered, this, &MainWindow::OpenConfiguration);
  connect(Wire(CommandId::BootpServer), &QAction::triggered, this, [this] { StartTool("BootpSvr"); });
  connect(Wire(CommandId::PositionTableHelper), &QAction::triggered, this,
          [this] { StartTool("ZT_4421_Position_Table_Setting_Helper"); });
  connect(Wire(CommandId::HelpManual), &QAction::triggered, this, [this] { OpenHelpPage("Introduction.htm"); });
  connect(Wire(CommandId::HelpTechnicalData), &QAction::triggered, this,
          [this] { OpenHelpPage("Varnex Information.htm"); });
  connect(Wire(CommandId::About), &QAction::triggered, this, &MainWindow::ShowAbout);
  // The show and hide toggles already work through their docks or CreateCommands; Wire only marks
  // them so they are enabled.
  for (CommandId toggle : {CommandId::ShowToolBox, CommandId::ShowProjectWindow, CommandId::ShowLog,
                           CommandId::ShowToolBar, CommandId::ShowStatusBar}) {
    Wire(toggle);
  }
}

QAction* MainWindow::Wire(CommandId id) {
  // The ids are kept in a set, so wiring the same command twice changes nothing.
  wired_.insert(id);
  return actions_.at(id);
}

void MainWindow::RestoreLayout() {
  QSettings settings(kSettingsOrganisation, kSettingsApplication);
  // On first start the keys are missing and the byte arrays are empty, so both restores fail and
  // the default size and dock placement remain.
  restoreGeometry(settings.value(kWindowPlacementKey).toByteArray());
  restoreState(settings.value(kBarStateKey).toByteArray());
}

void MainWindow::SaveLayout() {
  QSettings settings(kSettingsOrganisation, kSettingsApplication);
  settings.setValue(kBarStateKey, saveState());
  settings.setValue(kWindowPlacementKey, saveGeometry());
}

void MainWindow::SetTitle(const std::string& title) {
  base_title_ = Q(title);
  UpdateTitle();
}

void MainWindow::UpdateTitle() {
  // As desktop programs do: the project at work, with "*" while it has unsaved edits.
  const ProjectNode* project = project_window_ ? project_window_->SelectedProject() : nullptr;
  // With no selected project the title is just the base title.
  if (project == nullptr) {
    setWindowTitle(base_title_);
    return;
  }
  const QString name = Q(project->GetName()) + (project->Modified() ? "*" : "");
  // E.g. a project "Line1" with unsaved edits and base title "T" gives "Line1* - T"; an empty base
  // title leaves just "Line1*".
  setWindowTitle(base_title_.isEmpty() ? name : name + " - " + base_title_);
}

bool MainWindow::ShowStartPage(const std::string& caption, const std::filesystem::path& page) {
  // False until the main view exists, so callers can tell that the page was not shown.
  if (!main_view_ || !start_view_) return false;
  main_view_->setTabText(0, Q(caption));
  start_view_->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
  main_view_->setCurrentIndex(0);
  return true;
}

void MainWindow::SetViewModeIndex(int index) {
  view_mode_ = index;
  // Blocking signals keeps this change made from code from reaching OnViewModeChosen.
  QSignalBlocker block(view_mode_box_);
  view_mode_box_->setCurrentIndex(index);
  status_panes_[2]->setText(kViewModeNames[index]);
  // Before AttachCatalog there are no project commands; the mode is kept in view_mode_ and passed
  // on when they are created.
  if (projects_) projects_->SetViewMode(index);
}

void MainWindow::SelectLastToolBoxTab() { tool_box_tabs_->setCurrentIndex(tool_box_tabs_->count() - 1); }

bool MainWindow::AnyProjectMonitoring() const { return projects_ && projects_->AnyMonitoring(); }
// Without project commands there is nothing to close, so closing counts as done.
bool MainWindow::CloseAllProjects() { return projects_ ? projects_->CloseAll() : true; }

void MainWindow::AttachCatalog(const Catalog& catalog) {
  // Project commands need the catalog, so they and every helper built on them are created here
  // instead of in the constructor.
  projects_ = new GuiProjectCommands(catalog, prompter_, *project_window_, session_.Folders().projects, this);
  projects_->SetViewMode(view_mode_);
  ConnectFileCommands();
  connect(projects_, &GuiProjectCommands::ProjectsChanged, this, [this] {
    // With the last project closed the view goes back to the start page tab.
    if (projects_->Workspace().Projects().empty()) main_view_->setCurrentIndex(0);
    UpdateCommands();
  });

  edits_ = new EditCommands(*projects_, *project_window_, prompter_, [this] { return session_.Folders().help; }, this);
  // Helpers connect their own commands through this, so their actions are marked as wired too.
  const auto wire = [this](CommandId id) { return Wire(id); };
  edits_->Connect(wire);
  connect(edits_, &EditCommands::Edited, this, [this] {
    if (projects_->Workspace().Projects().empty()) main_view_->setCurrentIndex(0);
    if (main_view_->currentWidget() == comment_view_) comment_view_->Refresh();
    UpdateCommands();
  });
  connect(project_window_, &ProjectWindow::CatalogEntryDropped, edits_, &EditCommands::DropCatalogEntry);
  // AttachOnline must run before the docs and tools helpers are built, since both take *online_.
  AttachOnline();
  auto* docs =
      new GuiDocsCommands(*projects_, *project_window_, *edits_, *online_, prompter_, session_, *main_view_,
                          main_tab::kImage, this);
  docs->Connect(wire);
  auto* tools = new GuiOnlineTools(*projects_, *project_window_, *edits_, *online_, prompter_, session_, *main_view_,
                                   kAddressMapTab, this);
  tools->Connect(wire);
  new GuiValueViews(*projects_, *project_window_, *online_, prompter_, *main_view_, this);
  // The unique_ptr frees the menu when the lambda ends; exec blocks until the user picks an entry
  // or dismisses the menu.
  connect(project_window_, &ProjectWindow::ContextMenuRequested, this, [this](const QPoint& at) {
    std::unique_ptr<QMenu> menu(ProjectContextMenu());
    if (!menu->isEmpty()) menu->exec(at);
  });
  // Runs again now that project and edit commands are wired.
  UpdateCommands();
}

void MainWindow::ConnectFileCommands() {
  // Each file command calls its GuiProjectCommands member through a member pointer.
  const std::pair<CommandId, void (GuiProjectCommands::*)()> file_commands[] = {
      {CommandId::FileNew, &GuiProjectCommands::New},       {CommandId::FileOpen, &GuiProjectCommands::Open},
      {CommandId::FileClose, &GuiProjectCommands::Close},   {CommandId::FileSave, &GuiProjectCommands::Save},
      {CommandId::FileSaveAs, &GuiProjectCommands::SaveAs},
  };
  for (const auto& [id, slot] : file_commands) {
    connect(Wire(id), &QAction::triggered, projects_, [this, slot] {
      // The project folder is known only after the configuration was read.
      projects_->SetDefaultFolder(session_.Folders().projects);
      (projects_->*slot)();
    });
  }
  const CommandId recent[] = {CommandId::RecentFile1, CommandId::RecentFile2, CommandId::RecentFile3,
                              CommandId::RecentFile4};
  for (size_t n = 0; n < std::size(recent); ++n) {
    // n is captured by value, so each action opens its own list position; the list is read at
    // click time because it changes as files are opened.
    connect(Wire(recent[n]), &QAction::triggered, projects_, [this, n] {
      const std::vector<std::string>& entries = projects_->Recent().Entries();
      // The list may have shrunk since the menu was shown; a position past its end does nothing.
      if (n >= entries.size()) return;
      projects_->SetDefaultFolder(session_.Folders().projects);
      projects_->OpenRecent(entries[n]);
      // A file that could not be opened has left the list.
      UpdateCommands();
    });
  }
}

QMenu* MainWindow::ProjectContextMenu() {
  // The Edit commands that apply to the selected node, grouped as in the Edit menu.
  UpdateCommands();
  // Enabling was recomputed just before, so only commands valid for the current selection and
  // focus are added.
  const std::vector<std::vector<CommandId>> groups = {
      {CommandId::AddAdapter, CommandId::AddModule},
      {CommandId::MoveUp, CommandId::MoveDown, CommandId::Delete, CommandId::Rename},
      {CommandId::CheckProject, CommandId::CheckAdapter, CommandId::ResetToFactory},
      {CommandId::Properties},
  };
  auto* menu = new QMenu(this);
  menu->setObjectName("ProjectContextMenu");
  for (const auto& group : groups) {
    // A separator goes before a group only when the menu already has entries, so the menu never
    // starts with one.
    if (!menu->isEmpty()) menu->addSeparator();
    for (CommandId id : group) {
      QAction* action = Action(id);
      if (action->isEnabled()) menu->addAction(action);
    }
  }
  // The caller owns the returned menu; the context-menu handler holds it in a unique_ptr.
  return menu;
}

CommandState MainWindow::CurrentCommandState() const {
  // The project window takes the Edit commands unless a tab view has the focus.
  const QWidget* focus = QApplication::focusWidget();
  // No focus widget, or focus outside the tab view such as in the tree or a dock, counts as tree
  // focus; typing in the comment tab makes it false.
  const bool tree_focused = focus == nullptr || !main_view_->isAncestorOf(focus);
  // Before AttachCatalog only focus, tab and view mode are filled in; the rest of the state keeps
  // its defaults.
  if (projects_ == nullptr) {
    CommandState state;
    state.tree_focused = tree_focused;
    state.current_tab = main_view_->currentIndex();
    state.view_mode = view_mode_;
    return state;
  }
  // online_ may still be null, in which case no binder is passed.
  return CommandStateOf({projects_->Workspace(), project_window_->SelectedNode(),
                         online_ ? &online_->Binder() : nullptr, tree_focused, main_view_->currentIndex(),
                         static_cast<int>(projects_->Recent().Entries().size())});
}

void MainWindow::UpdateCommands() {
  if (main_view_ == nullptr) return;   // still being built
  UpdateTitle();
  const CommandState state = CurrentCommandState();
  for (const CommandDef& def : CommandTable()) {
    // A command is enabled only when it is wired and its rule accepts the state, so any command
    // not yet wired stays off even if its rule would pass.
    actions_.at(def.id)->setEnabled(wired_.count(def.id) != 0 && def.enabled(state));
  }
  UpdateRecentEntries();
}

void MainWindow::UpdateRecentEntries() {
  // Without project commands the list is empty, so all four entries are hidden.
  const std::vector<std::string> none;
  const std::vector<std::string>& entries = projects_ ? projects_->Recent().Entries() : none;
  const CommandId recent[] = {CommandId::RecentFile1, CommandId::RecentFile2, CommandId::RecentFile3,
                              CommandId::RecentFile4};
  for (size_t n = 0; n < std::size(recent); ++n) {
    QAction* action = Action(recent[n]);
    action->setVisible(n < entries.size());
    // E.g. a second entry "/p/a.kpr" shows as "&2 /p/a.kpr", with 2 as its mnemonic.
    if (n < entries.size()) action->setText(QString("&%1 %2").arg(n + 1).arg(Q(entries[n])));
  }
  // The submenu follows the first entry's enabled state, set by the table rule just before.
  recent_menu_->menuAction()->setEnabled(Action(CommandId::RecentFile1)->isEnabled());
}

void MainWindow::OnViewModeChosen(int index) {
  // Choosing the mode already in use changes nothing.
  if (index == view_mode_) return;
  view_mode_ = index;
  if (projects_) projects_->SetViewMode(index);
  status_panes_[2]->setText(kViewModeNames[index]);
}

void MainWindow::OnAnalogModeChosen(int index) {
  // ChangeAnalogMode decides from the current mode, the chosen index and whether the process image
  // tab is showing; if it keeps a different mode, the box is set back without re-entering this
  // slot, and a refusal is explained.
  const AnalogModeChange change = ChangeAnalogMode(analog_mode_, index, main_view_->currentIndex() == kProcessImageTab);
  if (change.mode != index) {
    QSignalBlocker block(analog_box_);
    analog_box_->setCurrentIndex(change.mode);
  }
  if (change.refused) prompter_.ShowMessage(msg::kOnlyOnProcessImage, PromptIcon::Information);
  analog_mode_ = change.mode;
  status_panes_[3]->setText(kAnalogModeNames[analog_mode_]);
}

void MainWindow::OnStartPageLink(const QUrl& url) {
  // The start page's "online" link runs gotoOnline() in a browser; here the
  // configured address is opened in the system browser instead.
  if (url.scheme() == "javascript") {
    // fromUserInput accepts a plain host name or a file path as well as a full URL.
    OpenExternally(QUrl::fromUserInput(Q(session_.Config().startup_path)));
  } else if (url.isLocalFile() && QFileInfo(url.toLocalFile()).suffix().startsWith("htm")) {
    start_view_->setSource(url);
  } else {
    OpenExternally(url);
  }
}

bool MainWindow::OpenExternally(const QUrl& url) {
  // A missing local file gets its own message instead of the general viewer failure.
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
    prompter_.ShowMessage(StrFormat(guitext::kNotInstalled, url.toLocalFile().toStdString().c_str()),
                          PromptIcon::Warning);
    return false;
  }
  // False from open_url means the URL could not be opened by the desktop.
  if (open_url(url)) return true;
  prompter_.ShowMessage(StrFormat(guitext::kNoViewer, url.toDisplayString().toStdString().c_str()),
                        PromptIcon::Warning);
  return false;
}

void MainWindow::OpenConfiguration() {
  ConfigDialog dialog(session_.Config(), session_.Folders(), prompter_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // A cancelled dialog returns before either step, so the log size limit and folders are applied
  // only after acceptance.
  log_file_.SetSizeLimitMb(session_.Config().max_log_file_size);
  session_.ApplyConfigToFolders();
}

void MainWindow::OpenHelpPage(const QString& page) {
  // The help folder is read at call time, so a changed configuration takes effect at once.
  const QString path = QString::fromStdString((session_.Folders().help / page.toStdString()).string());
  OpenExternally(QUrl::fromLocalFile(path));
}

void MainWindow::StartTool(const QString& name) {
  // Only plain names inside the program's Tools folder are started; one that
  // is not shipped or does not start is said, not passed over in silence.
  const QString program = QString::fromStdString((session_.Folders().tools / name.toStdString()).string());
  // isExecutable is false for a missing file as well, so both cases get the not-installed message.
  if (!QFileInfo(program).isExecutable()) {
    prompter_.ShowMessage(StrFormat(guitext::kToolNotInstalled, name.toStdString().c_str()), PromptIcon::Warning);
    return;
  }
  if (!start_program(program)) {
    prompter_.ShowMessage(StrFormat(guitext::kToolNotStarted, program.toStdString().c_str()), PromptIcon::Error);
  }
}

void MainWindow::ShowAbout() {
  prompter_.ShowMessage(StrFormat(msg::kAbout, session_.Version().file_version.c_str()),
                        PromptIcon::Information, "About Kestrion");
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The session is given the window and the current time and decides whether the close goes ahead;
  // an ignored event keeps the window open.
  if (session_.RequestClose(*this, std::chrono::system_clock::now())) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace kestrion
