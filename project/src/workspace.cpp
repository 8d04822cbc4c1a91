/*
 * Keeps the open projects, each owned through a unique_ptr in projects_, and builds projects,
 * network adapters and IO modules from definitions looked up in the catalog. Each new project gets
 * a number from a wrapping counter that skips numbers still held by open projects. Adapters and
 * modules carry 1-based position numbers, which the Renumber methods rebuild after an insert or a
 * view mode change. A definition that is not found is logged and the create call returns null.
 * Projects are found by file path, case-insensitive name or pointer, and TakeProject hands one out
 * of the workspace.
 */
#include "project/workspace.h"

#include <algorithm>

#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "project/messages.h"

namespace kestrion {
namespace {

constexpr int kFirstNumber = 50;
// When the counter reaches this value it restarts at kFirstNumber rather than at zero, so the
// largest number handed out is 50 + 499 = 549.
constexpr int kCounterWrap = 500;

void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }

}  // namespace

// If either path cannot be made weakly canonical, both are compared after lexical normalisation
// only, so "/tmp/x/../a.prj" still equals "/tmp/a.prj".
bool SameFilePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec1, ec2;
  const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ec1);
  const std::filesystem::path cb = std::filesystem::weakly_canonical(b, ec2);
  if (ec1 || ec2) return a.lexically_normal() == b.lexically_normal();
  return ca == cb;
}

// Renumbers with mark_changed false, so a view switch signals no module-list edit to any online
// adapter.
void ProjectWorkspace::SetViewMode(int mode) {
  view_mode_ = mode;
  for (const auto& project : projects_) RenumberProject(*project, false);
}

int ProjectWorkspace::NextProjectNumber() {
  // Numbers run 50..549, then 100..549 again; a number still held by an open
  // project is passed over.
  int number = kFirstNumber + counter_;
  for (int tries = 0; tries < kCounterWrap; ++tries) {
    number = kFirstNumber + counter_;
    // The counter advances on every try, whether the number is taken or not, so the next call
    // starts past this number.
    ++counter_;
    if (counter_ >= kCounterWrap) counter_ = kFirstNumber;
    const bool in_use = std::any_of(projects_.begin(), projects_.end(),
                                    [&](const auto& p) { return p->Number() == number; });
    if (!in_use) break;
  }
  return number;
}

ProjectNode* ProjectWorkspace::CreateProject(std::string_view name, const std::filesystem::path& folder,
                                             std::string_view bus_type) {
  const std::string file_name = StrFormat("%s.%s", std::string(name).c_str(), prjmsg::kExtension);
  // projects_ holds unique_ptrs, so the returned pointer survives later pushes until TakeProject
  // removes the project.
  auto project = std::make_unique<ProjectNode>(std::string(name), folder / file_name, NextProjectNumber());
  project->SetBusType(bus_type, catalog_.Adapters());
  projects_.push_back(std::move(project));
  return projects_.back().get();
}

AdapterNode* ProjectWorkspace::CreateAdapter(ProjectNode& project, std::string_view na_id, std::string_view user_name,
                                             Prompter* show) {
  const NADef* def = catalog_.FindNADefById(na_id);
  const std::string id(na_id);
  if (def == nullptr) {
    LogError(StrFormat(prjmsg::kNoNaDefLog, prjcode::kNoNaDef, id.c_str(), "MainFrame:CreateNA"));
    if (show) show->ShowMessage(StrFormat(prjmsg::kNoNaDefBox, id.c_str(), prjcode::kNoNaDef), PromptIcon::Error);
    return nullptr;
  }
  auto adapter = std::make_unique<AdapterNode>();
  adapter->Bind(*def);
  adapter->SetName(user_name);
  AdapterNode* added = project.AppendAdapter(std::move(adapter));
  // The position is the adapter count after the append, so a third adapter gets 3.
  added->SetPositionNumber(static_cast<int>(project.Adapters().size()));
  return added;
}

ModuleNode* ProjectWorkspace::CreateModule(AdapterNode* adapter, std::string_view user_name, std::string_view io_id,
                                           size_t index) {
  const std::string id(io_id);
  const IODef* def = catalog_.FindIODefById(io_id);
  // The definition is checked first, so when both are missing only the definition error is logged.
  if (def == nullptr) {
    LogError(StrFormat(prjmsg::kNoIoDefLog, prjcode::kNoIoDef, id.c_str(), "MainFrame:CreateIO"));
    return nullptr;
  }
  if (adapter == nullptr) {
    LogError(StrFormat(prjmsg::kNoNaUsr, "MainFrame:CreateIO"));
    return nullptr;
  }
  auto module = std::make_unique<ModuleNode>();
  module->Bind(*def, adapter->GetMemoryOrder());
  module->SetName(user_name);
  ModuleNode* added = adapter->InsertModule(index, std::move(module));
  // An insert shifts every later module by one slot, so the whole adapter is renumbered, without
  // signalling an edit to the online side.
  RenumberAdapter(*adapter, false);
  return added;
}

void ProjectWorkspace::RenumberAdapter(AdapterNode& adapter, bool mark_changed) {
  int slot = 0;
  for (const auto& module : adapter.Modules()) module->SetPositionNumber(++slot);
  if (mark_changed && adapter.online) adapter.online->ModuleListEdited();
}

void ProjectWorkspace::RenumberProject(ProjectNode& project, bool mark_changed) {
  RenumberAdapterPositions(project);
  for (const auto& adapter : project.Adapters()) RenumberAdapter(*adapter, mark_changed);
}

void ProjectWorkspace::RenumberAdapterPositions(ProjectNode& project) {
  int pos = 0;
  for (const auto& adapter : project.Adapters()) adapter->SetPositionNumber(++pos);
}

ProjectNode* ProjectWorkspace::FindByPath(const std::filesystem::path& path) const {
  for (const auto& p : projects_) {
    if (SameFilePath(p->FilePath(), path)) return p.get();
  }
  return nullptr;
}

// Comparison ignores case, and the first match in list order wins.
ProjectNode* ProjectWorkspace::FindByName(std::string_view name) const {
  for (const auto& p : projects_) {
    if (EqualsNoCase(p->GetName(), name)) return p.get();
  }
  return nullptr;
}

int ProjectWorkspace::IndexOf(const ProjectNode* project) const {
  for (size_t i = 0; i < projects_.size(); ++i) {
    if (projects_[i].get() == project) return static_cast<int>(i);
  }
  return -1;
}

// A project not in the workspace yields null and changes nothing; otherwise the later projects
// move down one index.
std::unique_ptr<ProjectNode> ProjectWorkspace::TakeProject(const ProjectNode* project) {
  const int index = IndexOf(project);
  if (index < 0) return nullptr;
  std::unique_ptr<ProjectNode> taken = std::move(projects_[static_cast<size_t>(index)]);
  projects_.erase(projects_.begin() + index);
  return taken;
}

bool ProjectWorkspace::AnyMonitoring() const {
  return std::any_of(projects_.begin(), projects_.end(), [](const auto& p) { return p->Monitoring(); });
}

}  // namespace kestrion
