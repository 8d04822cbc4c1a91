#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

#include "catalog_dock.h"
#include "docs_commands.h"
#include "command_icons.h"
#include "core/text.h"
#include "edit_commands.h"
#include "log_dock.h"
#include "online_commands.h"
#include "project_commands.h"
#include "project_window.h"
#include "ui_text.h"
#include "qt_prompter.h"
#include "config_dialog.h"
#include "gui_texts.h"
#include "shell/messages.h"

namespace kestrion {
namespace {

constexpr const char* kSettingsOrganisation = "Ostrand";
constexpr const char* kSettingsApplication = "Kestrion Application";
constexpr const char* kBarStateKey = "Kestrion SaveBarState";
constexpr const char* kWindowPlacementKey = "Kestrion WindowPlacement";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A menu's English title, kept beside the shown (translated) one: command
// paths are built from it, so lookups do not depend on the language.
constexpr const char* kMenuKeyProperty = "kestrionMenuKey";

template <typename Parent>
QMenu* AddMenu(Parent* parent, const char* title) {
  QMenu* menu = parent->addMenu(UiText(title));
  menu->setProperty(kMenuKeyProperty, QString(title));
  return menu;
}

QString MenuKey(const QMenu* menu) {
  const QVariant key = menu->property(kMenuKeyProperty);
  return key.isValid() ? key.toString() : menu->title();
}

}  // namespace

MainWindow::MainWindow(ShellSession& session, LogHub& hub, LogPanel& panel, LogRouter& router,
                       LogFile& log_file, Prompter& prompter)
    : session_(session), hub_(hub), panel_(panel), router_(router), log_file_(log_file),
      prompter_(prompter) {
  open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  start_program = [](const QString& program) { return QProcess::startDetached(program, {}); };
  setObjectName("MainFrame");
  resize(1280, 860);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  CreateMenus();
  CreateToolBar();
  CreateDocks();
  CreateStatusBar();
  CreateMainView();
  RestoreLayout();
}

MainWindow::~MainWindow() = default;

QAction* MainWindow::AddCommand(QMenu* menu, const QString& text, const QKeySequence& shortcut) {
  const QString shown = UiText(text.toUtf8().constData());
  QAction* action = menu ? menu->addAction(shown) : new QAction(shown, this);
  if (!menu) addAction(action);
  action->setShortcut(shortcut);
  // Disabled until the operation behind it exists.
  action->setEnabled(false);
  QString key = text;
  for (QObject* parent = menu; qobject_cast<QMenu*>(parent); parent = parent->parent()) {
    key = MenuKey(static_cast<QMenu*>(parent)) + "/" + key;
  }
  commands_[key] = action;
  return action;
}

QAction* MainWindow::Command(const QString& path) const {
  auto it = commands_.find(path);
  return it == commands_.end() ? nullptr : it->second;
}

void MainWindow::CreateMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = AddMenu(bar, "&File");
  QMenu* project_file = AddMenu(file, "Project File");
  AddCommand(project_file, "&New", QKeySequence("Ctrl+N"));
  AddCommand(project_file, "&Open...", QKeySequence("Ctrl+O"));
  AddCommand(project_file, "&Close");
  AddCommand(project_file, "&Save", QKeySequence("Ctrl+S"));
  AddCommand(project_file, "Save &As...");
  QMenu* documentation = AddMenu(file, "Documentation");
  AddCommand(documentation, "Project", QKeySequence("Shift+P"));
  AddCommand(documentation, "Network Adapter", QKeySequence("Shift+A"));
  QMenu* inquiry = AddMenu(file, "Inquiry");
  AddCommand(inquiry, "Project");
  AddCommand(inquiry, "Selected Network Adapter");
  AddCommand(file, "Recent File");
  file->addSeparator();
  QAction* exit = AddCommand(file, "E&xit");
  exit->setEnabled(true);
  connect(exit, &QAction::triggered, this, &QMainWindow::close);

  QMenu* edit = AddMenu(bar, "&Edit");
  QMenu* add = AddMenu(edit, "Add");
  AddCommand(add, "Network Adapter", QKeySequence("Ctrl+A"));
  AddCommand(add, "Module", QKeySequence("Ctrl+M"));
  AddCommand(nullptr, "Add Folder", QKeySequence("Ctrl+F"));   // never enabled
  AddCommand(edit, "Move Up", QKeySequence("Shift+Up"));
  AddCommand(edit, "Move Down", QKeySequence("Shift+Down"));
  AddCommand(edit, "&Delete", QKeySequence("Ctrl+D"));
  AddCommand(edit, "Rename", QKeySequence("Ctrl+R"));
  AddCommand(edit, "Properties", QKeySequence("Ctrl+P"));
  QMenu* check = AddMenu(edit, "Check Validation");
  AddCommand(check, "Project", QKeySequence("Ctrl+Shift+P"));
  AddCommand(check, "Network Adapter", QKeySequence("Ctrl+Shift+A"));
  AddCommand(edit, "Reset to Factory Default");
  AddCommand(edit, "Generate XDD File");

  QMenu* view = AddMenu(bar, "&View");
  AddCommand(view, "View Address Map", QKeySequence("Ctrl+Shift+M"));
  view->addSeparator();
  view->setObjectName("ViewMenu");

  QMenu* online = AddMenu(bar, "&Online");
  AddCommand(online, "Automatic Scan", QKeySequence("Shift+S"));
  AddCommand(online, "Compare with Offline (NA)", QKeySequence("Shift+C"));
  AddCommand(online, "Download");
  AddCommand(online, "Upload");
  AddCommand(online, "Reset Parameter");
  AddCommand(online, "Copy to Project");
  AddCommand(online, "Special Commands (NA)");
  AddCommand(online, "Start Monitoring", QKeySequence("Shift+M"));
  AddCommand(online, "Stop Monitoring", QKeySequence("Shift+O"));

  QMenu* options = AddMenu(bar, "O&ptions");
  QAction* configuration = AddCommand(options, "Configuration");
  configuration->setEnabled(true);
  connect(configuration, &QAction::triggered, this, &MainWindow::OpenConfiguration);

  QMenu* tools = AddMenu(bar, "&Tools");
  QAction* bootp = AddCommand(tools, "Bootp Server");
  bootp->setEnabled(true);
  connect(bootp, &QAction::triggered, this, [this] { StartTool("BootpSvr"); });
  QMenu* messenger = AddMenu(tools, "Protocol Messenger");
  AddCommand(messenger, "Modbus", QKeySequence("Shift+B"));
  QAction* position = AddCommand(tools, "ZT-4421 Position Table Setting Helper");
  position->setEnabled(true);
  connect(position, &QAction::triggered, this,
          [this] { StartTool("ZT_4421_Position_Table_Setting_Helper"); });

  QMenu* help = AddMenu(bar, "&Help");
  QAction* manual = AddCommand(help, "Kestrion...", QKeySequence(Qt::Key_F1));
  manual->setEnabled(true);
  connect(manual, &QAction::triggered, this, [this] { OpenHelpPage("Introduction.htm"); });
  QAction* data = AddCommand(help, "Varnex Technical Data");
  data->setEnabled(true);
  connect(data, &QAction::triggered, this, [this] { OpenHelpPage("Varnex Information.htm"); });
  QAction* about = AddCommand(help, "&About Kestrion...");
  about->setEnabled(true);
  connect(about, &QAction::triggered, this, &MainWindow::ShowAbout);
}

void MainWindow::CreateToolBar() {
  QToolBar* bar = addToolBar("Toolbar");
  bar->setObjectName("MainToolBar");
  bar->setIconSize(QSize(24, 24));
  struct Button {
    const char* command;
    QIcon icon;
  };
  QStyle* s = style();
  const std::vector<std::vector<Button>> groups = {
      {{"&File/Project File/&New", s->standardIcon(QStyle::SP_FileIcon)},
       {"&File/Project File/&Open...", s->standardIcon(QStyle::SP_DialogOpenButton)},
       {"&File/Project File/&Save", s->standardIcon(QStyle::SP_DialogSaveButton)},
       {"&Help/&About Kestrion...", s->standardIcon(QStyle::SP_MessageBoxInformation)}},
      {{"&Edit/Add/Network Adapter", CommandIcon(CommandPicture::AddAdapter)},
       {"&Edit/Add/Module", CommandIcon(CommandPicture::AddModule)}},
      {{"&Edit/Move Up", s->standardIcon(QStyle::SP_ArrowUp)},
       {"&Edit/Move Down", s->standardIcon(QStyle::SP_ArrowDown)},
       {"&Edit/&Delete", s->standardIcon(QStyle::SP_TrashIcon)}},
      {{"&Online/Automatic Scan", CommandIcon(CommandPicture::Scan)},
       {"&Online/Compare with Offline (NA)", CommandIcon(CommandPicture::Compare)}},
      {{"&Online/Download", CommandIcon(CommandPicture::Download)},
       {"&Online/Upload", CommandIcon(CommandPicture::Upload)},
       {"&Online/Reset Parameter", CommandIcon(CommandPicture::ResetParameters)},
       {"&Online/Copy to Project", CommandIcon(CommandPicture::CopyToProject)}},
      {{"&Online/Start Monitoring", s->standardIcon(QStyle::SP_MediaPlay)},
       {"&Online/Stop Monitoring", s->standardIcon(QStyle::SP_MediaStop)}},
      {{"&Edit/Check Validation/Project", CommandIcon(CommandPicture::CheckProject)},
       {"&Edit/Check Validation/Network Adapter", CommandIcon(CommandPicture::CheckAdapter)}},
      {{"&File/Documentation/Project", CommandIcon(CommandPicture::DocumentProject)},
       {"&File/Documentation/Network Adapter", CommandIcon(CommandPicture::DocumentAdapter)}},
      {{"&File/Inquiry/Project", CommandIcon(CommandPicture::InquiryProject)},
       {"&File/Inquiry/Selected Network Adapter", CommandIcon(CommandPicture::InquiryAdapter)}},
  };
  for (const auto& group : groups) {
    for (const Button& button : group) {
      QAction* action = Command(button.command);
      if (!action) continue;
      action->setIcon(button.icon);
      bar->addAction(action);
    }
    bar->addSeparator();
  }

  view_mode_box_ = new QComboBox(bar);
  view_mode_box_->setObjectName("ViewModeBox");
  for (const char* name : kViewModeNames) view_mode_box_->addItem(name);
  view_mode_box_->setCurrentIndex(0);
  bar->addWidget(view_mode_box_);
  connect(view_mode_box_, &QComboBox::currentIndexChanged, this, &MainWindow::OnViewModeChosen);

  analog_box_ = new QComboBox(bar);
  analog_box_->setObjectName("AnalogDisplayBox");
  for (const char* name : kAnalogModeNames) analog_box_->addItem(name);
  analog_box_->setCurrentIndex(0);
  bar->addWidget(analog_box_);
  connect(analog_box_, &QComboBox::currentIndexChanged, this, &MainWindow::OnAnalogModeChosen);
}

void MainWindow::CreateDocks() {
  log_dock_ = new LogDock(hub_, panel_, router_, [this] { return session_.Config().log; }, prompter_, this);
  addDockWidget(Qt::BottomDockWidgetArea, log_dock_);

  auto* project_dock = new QDockWidget(UiText("Project Window"), this);
  project_dock->setObjectName("ProjectWindowBar");
  project_window_ = new ProjectWindow(project_dock);
  project_dock->setWidget(project_window_);
  addDockWidget(Qt::LeftDockWidgetArea, project_dock);

  // A dock title is shown literally: one ampersand, unlike the menu entry's "&&".
  auto* tool_box_dock = new QDockWidget(UiText("NA & IO List"), this);
  tool_box_dock->setObjectName("ToolBoxBar");
  tool_box_tabs_ = new QTabWidget(tool_box_dock);
  tool_box_tabs_->addTab(new CatalogDock(tool_box_tabs_), UiText("Products"));
  tool_box_dock->setWidget(tool_box_tabs_);
  addDockWidget(Qt::RightDockWidgetArea, tool_box_dock);

  QMenu* view = menuBar()->findChild<QMenu*>("ViewMenu");
  const std::pair<QDockWidget*, const char*> toggles[] = {
      {tool_box_dock, "&NA && IO List"}, {project_dock, "&Project Window"}, {log_dock_, "&Log Message"}};
  for (const auto& [dock, text] : toggles) {
    QAction* toggle = dock->toggleViewAction();
    toggle->setText(UiText(text));
    view->addAction(toggle);
    commands_[QString("&View/") + text] = toggle;
  }
}

void MainWindow::CreateStatusBar() {
  QStatusBar* bar = statusBar();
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

  QMenu* view = menuBar()->findChild<QMenu*>("ViewMenu");
  QToolBar* tool_bar = findChild<QToolBar*>("MainToolBar");
  QAction* tool_toggle = tool_bar->toggleViewAction();
  tool_toggle->setText(UiText("&Toolbar"));
  view->addAction(tool_toggle);
  commands_["&View/&Toolbar"] = tool_toggle;
  QAction* status_toggle = view->addAction(UiText("&Status Bar"));
  status_toggle->setCheckable(true);
  status_toggle->setChecked(true);
  connect(status_toggle, &QAction::toggled, bar, &QStatusBar::setVisible);
  commands_["&View/&Status Bar"] = status_toggle;
}

void MainWindow::CreateMainView() {
  main_view_ = new QTabWidget(this);
  main_view_->setObjectName("KestrionView");
  start_view_ = new QTextBrowser(main_view_);
  start_view_->setOpenLinks(false);
  connect(start_view_, &QTextBrowser::anchorClicked, this, &MainWindow::OnStartPageLink);
  main_view_->addTab(start_view_, UiText(kMainTabNames[0]));
  for (int i = 1; i < 5; ++i) {
    auto* placeholder = new QLabel(main_view_);
    placeholder->setAlignment(Qt::AlignCenter);
    main_view_->addTab(placeholder, UiText(kMainTabNames[i]));
  }
  auto* comment = new QPlainTextEdit(main_view_);
  comment->setEnabled(false);   // shows the comment of the selected node
  main_view_->addTab(comment, UiText(kMainTabNames[5]));
  // On small screens the docks give way, so the start page stays readable.
  main_view_->setMinimumWidth(460);
  setCentralWidget(main_view_);
}

void MainWindow::RestoreLayout() {
  QSettings settings(kSettingsOrganisation, kSettingsApplication);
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
  const CProjectUsr* project = project_window_ ? project_window_->SelectedProject() : nullptr;
  if (project == nullptr) {
    setWindowTitle(base_title_);
    return;
  }
  const QString name = Q(project->GetName()) + (project->Modified() ? "*" : "");
  setWindowTitle(base_title_.isEmpty() ? name : name + " - " + base_title_);
}

bool MainWindow::ShowStartPage(const std::string& caption, const std::filesystem::path& page) {
  if (!main_view_ || !start_view_) return false;
  main_view_->setTabText(0, Q(caption));
  start_view_->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
  main_view_->setCurrentIndex(0);
  return true;
}

void MainWindow::SetViewModeIndex(int index) {
  view_mode_ = index;
  QSignalBlocker block(view_mode_box_);
  view_mode_box_->setCurrentIndex(index);
  status_panes_[2]->setText(kViewModeNames[index]);
  if (projects_) projects_->SetViewMode(index);
}

void MainWindow::SelectLastToolBoxTab() { tool_box_tabs_->setCurrentIndex(tool_box_tabs_->count() - 1); }

bool MainWindow::AnyProjectMonitoring() const { return projects_ && projects_->AnyMonitoring(); }
bool MainWindow::CloseAllProjects() { return projects_ ? projects_->CloseAll() : true; }

void MainWindow::AttachCatalog(const Catalog& catalog) {
  projects_ = new GuiProjectCommands(catalog, prompter_, *project_window_, session_.Folders().projects, this);
  projects_->SetViewMode(view_mode_);
  const std::pair<const char*, void (GuiProjectCommands::*)()> file_commands[] = {
      {"&File/Project File/&New", &GuiProjectCommands::New},
      {"&File/Project File/&Open...", &GuiProjectCommands::Open},
      {"&File/Project File/&Close", &GuiProjectCommands::Close},
      {"&File/Project File/&Save", &GuiProjectCommands::Save},
      {"&File/Project File/Save &As...", &GuiProjectCommands::SaveAs},
  };
  for (const auto& [path, slot] : file_commands) {
    if (QAction* action = Command(path)) {
      connect(action, &QAction::triggered, projects_, [this, slot] {
        // The project folder is known only after the configuration was read.
        projects_->SetDefaultFolder(session_.Folders().projects);
        (projects_->*slot)();
      });
    }
  }
  if (QAction* recent = Command("&File/Recent File")) {
    auto* menu = new QMenu(this);
    recent->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { projects_->FillRecentMenu(menu); });
  }
  connect(projects_, &GuiProjectCommands::ProjectsChanged, this, [this] {
    if (projects_->Workspace().Projects().empty()) main_view_->setCurrentIndex(0);
    UpdateFileCommands();
  });
  connect(project_window_, &ProjectWindow::SelectionChanged, this, &MainWindow::UpdateFileCommands);

  // The tab views take no Edit commands yet: the project window does, unless
  // the focus is inside a tab view.
  edits_ = new EditCommands(
      *projects_, *project_window_, prompter_,
      [this] {
        const QWidget* focus = QApplication::focusWidget();
        return focus == nullptr || !main_view_->isAncestorOf(focus);
      },
      [this] { return session_.Folders().help; }, this);
  edits_->Connect([this](const QString& path) { return Command(path); });
  connect(edits_, &EditCommands::Edited, this, [this] {
    if (projects_->Workspace().Projects().empty()) main_view_->setCurrentIndex(0);
    UpdateFileCommands();
  });
  connect(qApp, &QApplication::focusChanged, edits_, &EditCommands::UpdateCommands);
  connect(project_window_, &ProjectWindow::CatalogEntryDropped, edits_, &EditCommands::DropCatalogEntry);
  AttachOnline();
  auto* docs = new GuiDocsCommands(*projects_, *project_window_, *edits_, prompter_, session_, *main_view_, 1, this);
  docs->Connect([this](const QString& path) { return Command(path); });
  connect(project_window_, &ProjectWindow::ContextMenuRequested, this, [this](const QPoint& at) {
    std::unique_ptr<QMenu> menu(ProjectContextMenu());
    if (!menu->isEmpty()) menu->exec(at);
  });
  UpdateFileCommands();
}

QMenu* MainWindow::ProjectContextMenu() {
  // The Edit commands that apply to the selected node, grouped as in the Edit menu.
  edits_->UpdateCommands();
  const std::vector<std::vector<const char*>> groups = {
      {"&Edit/Add/Network Adapter", "&Edit/Add/Module"},
      {"&Edit/Move Up", "&Edit/Move Down", "&Edit/&Delete", "&Edit/Rename"},
      {"&Edit/Check Validation/Project", "&Edit/Check Validation/Network Adapter", "&Edit/Reset to Factory Default"},
      {"&Edit/Properties"},
  };
  auto* menu = new QMenu(this);
  menu->setObjectName("ProjectContextMenu");
  for (const auto& group : groups) {
    if (!menu->isEmpty()) menu->addSeparator();
    for (const char* path : group) {
      QAction* action = Command(path);
      if (action && action->isEnabled()) menu->addAction(action);
    }
  }
  return menu;
}

void MainWindow::UpdateFileCommands() {
  UpdateTitle();
  if (!projects_) return;
  const FileCommandState state =
      FileCommandsEnabled(projects_->Workspace(), project_window_->SelectedNode(), projects_->Recent());
  const std::pair<const char*, bool> rules[] = {
      {"&File/Project File/&New", true},
      {"&File/Project File/&Open...", true},
      {"&File/Project File/&Close", state.close},
      {"&File/Project File/&Save", state.save},
      {"&File/Project File/Save &As...", state.save_as},
      {"&File/Recent File", state.recent},
  };
  for (const auto& [path, enabled] : rules) {
    if (QAction* action = Command(path)) action->setEnabled(enabled);
  }
  if (edits_) edits_->UpdateCommands();
  if (online_) online_->UpdateCommands();
}

void MainWindow::OnViewModeChosen(int index) {
  if (index == view_mode_) return;
  view_mode_ = index;
  if (projects_) projects_->SetViewMode(index);
  status_panes_[2]->setText(kViewModeNames[index]);
}

void MainWindow::OnAnalogModeChosen(int index) {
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
    OpenExternally(QUrl::fromUserInput(Q(session_.Config().startup_path)));
  } else if (url.isLocalFile() && QFileInfo(url.toLocalFile()).suffix().startsWith("htm")) {
    start_view_->setSource(url);
  } else {
    OpenExternally(url);
  }
}

bool MainWindow::OpenExternally(const QUrl& url) {
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
    prompter_.ShowMessage(StrFormat(guitext::kNotInstalled, url.toLocalFile().toStdString().c_str()),
                          PromptIcon::Warning);
    return false;
  }
  if (open_url(url)) return true;
  prompter_.ShowMessage(StrFormat(guitext::kNoViewer, url.toDisplayString().toStdString().c_str()),
                        PromptIcon::Warning);
  return false;
}

void MainWindow::OpenConfiguration() {
  ConfigDialog dialog(session_.Config(), session_.Folders(), prompter_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  log_file_.SetSizeLimitMb(session_.Config().max_log_file_size);
  session_.ApplyConfigToFolders();
}

void MainWindow::OpenHelpPage(const QString& page) {
  const QString path = QString::fromStdString((session_.Folders().help / page.toStdString()).string());
  OpenExternally(QUrl::fromLocalFile(path));
}

void MainWindow::StartTool(const QString& name) {
  // Only plain names inside the program's Tools folder are started; one that
  // is not shipped or does not start is said, not passed over in silence.
  const QString program = QString::fromStdString((session_.Folders().tools / name.toStdString()).string());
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
  if (session_.RequestClose(*this, std::chrono::system_clock::now())) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace kestrion
