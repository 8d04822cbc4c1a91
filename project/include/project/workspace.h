// The open projects of the main window and the operations that build and
// number their trees. Every operation names the project or adapter it acts on;
// nothing here looks at a selection.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "project/nodes.h"

namespace kestrion {

class Prompter;

// The online layer's part in the life of the nodes: a project that enters the
// workspace (created or opened) and an adapter added to an open project are
// bound to the communication driver at once. Nodes leave the driver when they
// are destroyed (their OnlineAttachment goes with them).
class DriverBindingHooks {
 public:
  virtual ~DriverBindingHooks() = default;
  // Called once the project and every adapter read with it are in place.
  virtual void ProjectOpened(ProjectNode& project) = 0;
  // Called once the adapter has its definition and communication settings.
  virtual void AdapterAdded(AdapterNode& adapter) = 0;
};

class ProjectWorkspace {
 public:
  explicit ProjectWorkspace(const Catalog& catalog) : catalog_(catalog) {}

  const Catalog& GetCatalog() const { return catalog_; }

  // Tree view mode (0 user names, 1 model names, 2 descriptions). Setting it
  // renumbers every open project without marking adapters changed.
  int ViewMode() const { return view_mode_; }
  void SetViewMode(int mode);

  const std::vector<std::unique_ptr<ProjectNode>>& Projects() const { return projects_; }

  // A new project "<folder>/<name>.KPJ" with the next project number,
  // appended to the open projects.
  ProjectNode* CreateProject(std::string_view name, const std::filesystem::path& folder, std::string_view bus_type);

  // A new adapter with the definition of id, appended to the project. On an
  // unknown id logs -1010 and, when show is given, shows the message; null.
  AdapterNode* CreateAdapter(ProjectNode& project, std::string_view na_id, std::string_view user_name,
                             Prompter* show = nullptr);
  // A new module with the definition of io_id, bound with the adapter's memory
  // order and inserted at the 0-based index (appended when past the end).
  // Null (logged) for an unknown id or without an adapter.
  ModuleNode* CreateModule(AdapterNode* adapter, std::string_view user_name, std::string_view io_id, size_t index = SIZE_MAX);

  // Renumbers the adapter's modules 1..n; with mark_changed the adapter's
  // configuration is marked changed (the station must be configured again).
  void RenumberAdapter(AdapterNode& adapter, bool mark_changed);
  // Numbers the adapters 1..n and renumbers the modules of each.
  void RenumberProject(ProjectNode& project, bool mark_changed);
  // Numbers the adapters 1..n only.
  static void RenumberAdapterPositions(ProjectNode& project);

  // An open project whose file is path (compared as canonical paths), or null.
  ProjectNode* FindByPath(const std::filesystem::path& path) const;
  // An open project with the name (any case), or null.
  ProjectNode* FindByName(std::string_view name) const;
  // The index of the project in the open list, or -1.
  int IndexOf(const ProjectNode* project) const;
  // Takes a project out of the open list.
  std::unique_ptr<ProjectNode> TakeProject(const ProjectNode* project);

  bool AnyMonitoring() const;

  // Who binds new projects and adapters (null: nobody, as in offline tools).
  void SetBindingHooks(DriverBindingHooks* hooks) { binding_hooks_ = hooks; }
  void ProjectOpened(ProjectNode& project) const {
    if (binding_hooks_) binding_hooks_->ProjectOpened(project);
  }
  void AdapterAdded(AdapterNode& adapter) const {
    if (binding_hooks_) binding_hooks_->AdapterAdded(adapter);
  }

  // The number the next created project gets (for tests of the counter).
  int PeekCounter() const { return counter_; }

 private:
  int NextProjectNumber();

  const Catalog& catalog_;
  std::vector<std::unique_ptr<ProjectNode>> projects_;
  int counter_ = 0;
  int view_mode_ = kViewUser;
  DriverBindingHooks* binding_hooks_ = nullptr;
};

// Two paths name the same file: equal canonical forms (for files that do not
// exist yet, the canonical folder and the name).
bool SameFilePath(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace kestrion
