/*
 * Connects the documentation commands and the Image tab of the main window to the project tree,
 * the edit and project commands and the online layer. The constructor puts an ImageView in place
 * of a placeholder tab. It routes selection changes, tab switches, edits, project changes and
 * online updates into RefreshImage. A refresh that is not forced is dropped while another tab is
 * shown. The inquiry, documentation and XDD commands each turn the tree selection into a project
 * or adapter. They then hand it to the inquiry dialog, to a DocumentationWriter built for that one
 * call, or to GenerateXddFile.
 */
#include "docs_commands.h"

#include <QAction>
#include <QComboBox>
#include <QTabWidget>

#include "core/clock.h"
#include "core/text.h"
#include "exports/documentation.h"
#include "exports/xdd.h"
#include "online/binding.h"
#include "online/monitoring.h"
#include "online/view_router.h"
#include "online_commands.h"
#include "edit_commands.h"
#include "image_view.h"
#include "inquiry_dialog.h"
#include "project/editing.h"
#include "project/messages.h"
#include "project_commands.h"
#include "project_window.h"
#include "shell/shell_session.h"

namespace kestrion {
GuiDocsCommands::GuiDocsCommands(GuiProjectCommands& projects, ProjectWindow& tree, EditCommands& edits,
                                 OnlineCommands& online, Prompter& prompter, ShellSession& session,
                                 QTabWidget& main_view, int image_tab, QWidget* parent)
    : QObject(parent),
      launcher(std::make_unique<ProcessLauncher>()),
      projects_(projects),
      tree_(tree),
      edits_(edits),
      binder_(online.Binder()),
      prompter_(prompter),
      session_(session),
      main_view_(main_view),
      parent_(parent) {
  // The default dialog is modal: exec blocks until it closes. The project and help folders are
  // read from the session at each call, so a folder change made after construction still takes
  // effect.
  run_inquiry_dialog = [this](std::vector<InquiryItem> items, const Node& scope) {
    InquiryDialog dialog(std::move(items), scope, session_.Folders().projects, session_.Folders().help, prompter_,
                         parent_);
    dialog.exec();
  };
  // The view gets a callback that asks CommunicationLost about an adapter. main_view is only the
  // first parent, because insertTab below places the view inside the tab widget.
  image_view_ = new ImageView([](const AdapterNode& adapter) { return CommunicationLost(adapter); }, &main_view);
  // The caption is read before the placeholder is removed, so the new view gets the same title and
  // the same index. removeTab does not delete the widget, so the placeholder is deleted by hand.
  const QString caption = main_view.tabText(image_tab);
  QWidget* placeholder = main_view.widget(image_tab);
  main_view.removeTab(image_tab);
  delete placeholder;
  main_view.insertTab(image_tab, image_view_, caption);
  // PropertiesOf already emits Edited, and so runs rebuild, when the dialog applies something.
  // This forced refresh runs as well, and it also runs when the dialog is cancelled.
  image_view_->on_picture_clicked = [this](Node& node) {
    edits_.PropertiesOf(node);
    RefreshImage(true);
  };
  // These refreshes are not forced, so RefreshImage drops them unless the Image tab is the current
  // tab.
  connect(&tree_, &ProjectWindow::SelectionChanged, this, [this] { RefreshImage(false); });
  connect(&main_view_, &QTabWidget::currentChanged, this, [this] { RefreshImage(false); });
  // Edits may change or delete what the tab shows.
  auto rebuild = [this] {
    // Resetting first drops whatever the view still shows, so a deleted node is never drawn again.
    // The forced refresh then rebuilds from the current selection.
    image_view_->Reset();
    RefreshImage(true);
  };
  connect(&edits_, &EditCommands::Edited, this, rebuild);
  // A new tree view mode changes the title only.
  if (auto* view_modes = parent ? parent->findChild<QComboBox*>("ViewModeBox") : nullptr) {
    connect(view_modes, &QComboBox::currentIndexChanged, this, [this] {
      image_view_->Relabel(tree_.SelectedNode(), projects_.Workspace().ViewMode());
    });
  }
  connect(&projects_, &GuiProjectCommands::ProjectsChanged, this, rebuild);
  // A changed communication state rebuilds the tab (its pictures and title
  // follow the adapter's state); other online updates leave it as it is.
  online.Views().Attach(
      kViewNames[0], [this](int flag) { if (flag == 1) RefreshImage(true); },
      [this](int flag) { RefreshImage(flag == 1); });
}

GuiDocsCommands::~GuiDocsCommands() = default;

void GuiDocsCommands::Connect(const std::function<QAction*(CommandId)>& command) {
  const std::pair<CommandId, void (GuiDocsCommands::*)()> table[] = {
      {CommandId::InquiryProject, &GuiDocsCommands::InquiryProject},
      {CommandId::InquiryAdapter, &GuiDocsCommands::InquiryAdapter},
      {CommandId::DocumentProject, &GuiDocsCommands::DocumentProject},
      {CommandId::DocumentAdapter, &GuiDocsCommands::DocumentAdapter},
      {CommandId::GenerateXdd, &GuiDocsCommands::GenerateXdd},
  };
  // Each command's action fires the matching member. If command returns null for an id, Qt makes
  // no connection and that command does nothing.
  for (const auto& [id, slot] : table) connect(command(id), &QAction::triggered, this, slot);
}

// force skips the check for the visible tab. The image folder is set again on every pass, so the
// view uses the session's current folder. With nothing selected, the view is cleared.
void GuiDocsCommands::RefreshImage(bool force) {
  if (main_view_.currentWidget() != image_view_ && !force) return;
  image_view_->Model().SetImageFolder(session_.Folders().image);
  Node* selected = tree_.SelectedNode();
  if (selected == nullptr) {
    image_view_->Reset();
    return;
  }
  image_view_->RefreshView(selected, force, projects_.Workspace().ViewMode());
}

void GuiDocsCommands::InquiryProject() {
  // The command warns and stops when the selection does not resolve to a project; otherwise the
  // dialog lists the project's inquiry items.
  ProjectNode* project = ProjectOfNode(tree_.SelectedNode());
  if (project == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kSelectItemBox, prjcode::kSelectItem), PromptIcon::Warning);
    return;
  }
  run_inquiry_dialog(GetInquiryList(*project), *project);
}

void GuiDocsCommands::InquiryAdapter() {
  AdapterNode* adapter = AdapterOfNode(tree_.SelectedNode());
  if (adapter == nullptr) {
    prompter_.ShowMessage(StrFormat(prjmsg::kNoSelectedNaBox, prjcode::kNoSelectedNa), PromptIcon::Warning);
    return;
  }
  run_inquiry_dialog(GetInquiryList(*adapter), *adapter);
}

namespace {

// The values are taken in DocSettings order: the binaries, temporary and image folders, then the
// configured language.
DocSettings SettingsOf(const ShellSession& session) {
  const WorkingFolders& f = session.Folders();
  return {f.binaries, f.tmp, f.image, session.Config().language};
}

}  // namespace

// The writer, the clock, the settings and the binder-backed map source are locals that live only
// for this call. A non-null address_maps takes the place of the binder source. The resolved
// project or adapter, which may be null, is passed to the command as is, and no warning is shown
// here.
void GuiDocsCommands::Document(bool project) {
  SystemClock clock;
  const DocSettings settings = SettingsOf(session_);
  BinderAddressMapSource driver_maps(binder_);
  AddressMapSource& maps = address_maps ? *address_maps : driver_maps;
  DocumentationWriter writer(projects_.Workspace().GetCatalog().Texts(), maps, prompter_, settings, clock);
  DocumentationCommands commands(writer, prompter_, *launcher, settings);
  const Node* selection = tree_.SelectedNode();
  if (project) {
    commands.DocumentProjectCommand(ProjectOfNode(selection));
  } else {
    commands.DocumentAdapterCommand(AdapterOfNode(selection));
  }
}

void GuiDocsCommands::DocumentProject() { Document(true); }
void GuiDocsCommands::DocumentAdapter() { Document(false); }

// When XddCommandEnabled accepts the selection, the selection is treated as a ProjectNode. The XDD
// file goes into the session's projects folder.
void GuiDocsCommands::GenerateXdd() {
  const Node* selection = tree_.SelectedNode();
  if (!XddCommandEnabled(selection)) return;
  GenerateXddFile(static_cast<const ProjectNode&>(*selection), prompter_, session_.Folders().projects);
}

}  // namespace kestrion
