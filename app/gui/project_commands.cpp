/*
 * Builds the New Project dialog and the main window's project File commands on top of
 * ProjectCommands, and keeps the recent-file list in QSettings. Each command resolves the selected
 * project from the tree, warning when none is selected, and calls the project library. Changed()
 * then rebuilds the tree, optionally selects a node and emits ProjectsChanged. The recent list is
 * read into RecentFiles once at construction and written back through its on_change hook.
 */
#include "project_commands.h"

#include <QComboBox>
#include <algorithm>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include "core/text.h"
#include "project/messages.h"
#include "project_window.h"

namespace kestrion {
namespace {

// The settings identity and group under which the recent list is stored; reads and writes must use
// the same three values.
constexpr const char* kSettingsOrganisation = "Ostrand";
constexpr const char* kSettingsApplication = "Kestrion Application";
constexpr const char* kRecentGroup = "Recent File List";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Reads the keys File1 to FileN, where N is RecentFiles::kMaxEntries. A missing key reads as an
// empty string, so the vector always has kMaxEntries entries.
std::vector<std::string> LoadRecent() {
  QSettings settings(kSettingsOrganisation, kSettingsApplication);
  settings.beginGroup(kRecentGroup);
  std::vector<std::string> entries;
  for (size_t i = 1; i <= RecentFiles::kMaxEntries; ++i) {
    entries.push_back(settings.value(QString("File%1").arg(i)).toString().toStdString());
  }
  return entries;
}

// Writes the entries in order to File1 onward and removes the remaining keys, so a shorter list
// leaves no stale names. Example: if the maximum were 4 and there were 2 entries, File1 and File2
// would be set and File3 and File4 removed.
void StoreRecent(const std::vector<std::string>& entries) {
  QSettings settings(kSettingsOrganisation, kSettingsApplication);
  settings.beginGroup(kRecentGroup);
  for (size_t i = 1; i <= RecentFiles::kMaxEntries; ++i) {
    const QString key = QString("File%1").arg(i);
    if (i <= entries.size()) settings.setValue(key, Q(entries[i - 1]));
    else settings.remove(key);
  }
}

}  // namespace

// --- NewProjectDialog ---

NewProjectDialog::NewProjectDialog(ProjectCommands& commands,
                                   const std::vector<std::pair<std::string, std::string>>& bus_types, Prompter& prompter,
                                   QWidget* parent)
    : QDialog(parent), commands_(commands), prompter_(prompter) {
  setWindowTitle("New Project");
  setObjectName("NewProjectDialog");
  name_ = new QLineEdit(this);
  bus_type_ = new QComboBox(this);
  // The text table's name is shown; the project keeps the ID.
  for (const auto& [id, name] : bus_types) bus_type_->addItem(Q(name), Q(id));
  // No bus type is preselected, so Input() returns an empty ID until the user picks one.
  bus_type_->setCurrentIndex(-1);
  location_ = new QLineEdit(Q(commands.DefaultFolder().string()), this);
  // The whole folder stays readable.
  location_->setMinimumWidth(std::max(320, location_->fontMetrics().horizontalAdvance(location_->text()) + 24));
  auto* browse = new QPushButton("...", this);
  connect(browse, &QPushButton::clicked, this, [this] {
    // A cancelled folder choice leaves the field unchanged.
    if (auto folder = prompter_.ChooseFolder(location_->text().toStdString())) location_->setText(Q(*folder));
  });
  browse->setFixedWidth(32);
  auto* location_row = new QHBoxLayout;
  location_row->addWidget(location_, 1);
  location_row->addWidget(browse);
  auto* form = new QFormLayout(this);
  form->addRow("Project Name", name_);
  form->addRow("Bus Type", bus_type_);
  form->addRow("Location", location_row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &NewProjectDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &NewProjectDialog::reject);
  form->addRow(buttons);
}

// The bus type comes from the item's data, which holds the ID rather than the shown name; it is an
// empty string when nothing is chosen.
NewProjectInput NewProjectDialog::Input() const {
  return {name_->text().toStdString(),
          bus_type_->currentIndex() < 0 ? std::string() : bus_type_->currentData().toString().toStdString(),
          location_->text().toStdString()};
}

void NewProjectDialog::accept() {
  // The dialog closes only when CheckNewProject accepts the current input; otherwise it stays
  // open.
  if (commands_.CheckNewProject(Input())) QDialog::accept();
}

// --- GuiProjectCommands ---

GuiProjectCommands::GuiProjectCommands(const Catalog& catalog, Prompter& prompter, ProjectWindow& tree,
                                       std::filesystem::path default_folder, QWidget* parent)
    : QObject(parent), catalog_(catalog), prompter_(prompter), tree_(tree), workspace_(catalog),
      commands_(workspace_, prompter, recent_, std::move(default_folder)), parent_(parent) {
  // The stored entries are loaded first; later changes are written back through StoreRecent.
  recent_.Load(LoadRecent());
  recent_.on_change = StoreRecent;
  // The bus type list is rebuilt from the catalog at each New, pairing each ID with its text-table
  // name. A rejected dialog yields no input.
  run_new_dialog = [this](ProjectCommands& commands) -> std::optional<NewProjectInput> {
    std::vector<std::pair<std::string, std::string>> bus_types;
    for (const std::string& id : catalog_.BusTypes()) bus_types.emplace_back(id, catalog_.Texts().NameOf(id));
    NewProjectDialog dialog(commands, bus_types, prompter_, parent_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Input();
  };
}

GuiProjectCommands::~GuiProjectCommands() = default;

void GuiProjectCommands::Changed(const Node* select) {
  // The tree is rebuilt before selecting, since the node to select may have just been created. The
  // signal comes last, once the tree is current.
  tree_.Refresh(workspace_);
  if (select) tree_.Select(select);
  emit ProjectsChanged();
}

ProjectNode* GuiProjectCommands::SelectedProjectOrTell() {
  ProjectNode* project = tree_.SelectedProject();
  // A null result has already been reported to the user; callers simply do nothing.
  if (project == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kSelectItemBox, prjcode::kSelectItem), PromptIcon::Warning);
  }
  return project;
}

void GuiProjectCommands::New() {
  const std::optional<NewProjectInput> input = run_new_dialog(commands_);
  if (!input) return;
  // Changed accepts a null node, in which case it only refreshes without selecting.
  Changed(commands_.CreateNewProject(*input));
}

void GuiProjectCommands::Open() {
  if (ProjectNode* project = commands_.ChooseAndOpenProject()) Changed(project);
}

void GuiProjectCommands::OpenRecent(const std::string& path) {
  ProjectNode* project = commands_.OpenPath(path);
  if (project) Changed(project);
}

void GuiProjectCommands::Save() {
  if (ProjectNode* project = SelectedProjectOrTell()) {
    commands_.OnFileSave(*project);
    // Changed runs after the save call in every case, so the tree and its listeners refresh
    // whatever the outcome.
    Changed();
  }
}

void GuiProjectCommands::SaveAs() {
  if (ProjectNode* project = SelectedProjectOrTell()) {
    commands_.OnFileSaveAs(*project);
    Changed();
  }
}

void GuiProjectCommands::Close() {
  if (ProjectNode* project = SelectedProjectOrTell()) {
    commands_.CloseProject(*project, true, true);
    Changed();
  }
}

bool GuiProjectCommands::CloseAll() {
  // The tree refreshes whether or not every project closed; the caller receives CloseAllProjects'
  // result.
  const bool closed = commands_.CloseAllProjects();
  Changed();
  return closed;
}

void GuiProjectCommands::SetViewMode(int mode) {
  // The view mode alters tree labels, so the tree is rebuilt.
  workspace_.SetViewMode(mode);
  Changed();
}

}  // namespace kestrion
