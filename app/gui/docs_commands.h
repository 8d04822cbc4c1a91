// The documentation commands of the main window: the Image tab, the two
// Inquiry commands, the two Documentation commands and "Generate XDD File".
// The rules are the docs library's; this class resolves the selection and runs
// the dialogs; the main window's command table enables the commands.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "core/launcher.h"
#include "exports/address_map.h"
#include "exports/inquiry.h"
#include "shell/command_table.h"

class QAction;
class QComboBox;
class QTabWidget;
class QWidget;

namespace kestrion {

class DriverBinder;
class EditCommands;
class GuiProjectCommands;
class OnlineCommands;
class ImageView;
class Prompter;
class ProjectWindow;
class ShellSession;

class GuiDocsCommands : public QObject {
  Q_OBJECT
 public:
  // The Image tab replaces the placeholder at image_tab of main_view and
  // takes the online refreshes of its tab; the documentation reads address
  // maps through the online layer's bindings.
  GuiDocsCommands(GuiProjectCommands& projects, ProjectWindow& tree, EditCommands& edits, OnlineCommands& online,
                  Prompter& prompter, ShellSession& session, QTabWidget& main_view, int image_tab, QWidget* parent);
  ~GuiDocsCommands() override;

  void Connect(const std::function<QAction*(CommandId)>& command);
  ImageView* Images() const { return image_view_; }
  // The documentation file set of the project or of the adapter (kind).
  void Document(bool project);

  void InquiryProject();
  void InquiryAdapter();
  void DocumentProject();
  void DocumentAdapter();
  void GenerateXdd();
  // The Image tab follows the selection; force rebuilds after an edit.
  void RefreshImage(bool force);

  // The dialogs and the program starts; the tests replace them.
  std::function<void(std::vector<InquiryItem> items, const Node& scope)> run_inquiry_dialog;
  std::unique_ptr<Launcher> launcher;
  // Null: the driver binding of the adapter.
  std::unique_ptr<AddressMapSource> address_maps;

 private:
  GuiProjectCommands& projects_;
  ProjectWindow& tree_;
  EditCommands& edits_;
  DriverBinder& binder_;
  Prompter& prompter_;
  ShellSession& session_;
  QTabWidget& main_view_;
  QWidget* parent_;
  ImageView* image_view_ = nullptr;
};

}  // namespace kestrion
