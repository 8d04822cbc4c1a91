#include "shell/app_config.h"

#include "core/text.h"

namespace kestrion {

int ViewModeIndex(std::string_view view_mode, int current) {
  if (view_mode.empty()) return current;
  if (EqualsNoCase(view_mode, "Application View") || EqualsNoCase(view_mode, "Product View")) return 1;
  if (EqualsNoCase(view_mode, "Product, Desc View")) return 2;
  return 0;
}

WorkingFolders WorkingFolders::Derive(const std::filesystem::path& program_folder,
                                     const std::filesystem::path& documents_folder) {
  WorkingFolders f;
  f.program = program_folder;
  f.products = program_folder / "Products";
  // Installed program folders are seldom writable: projects go to the user's documents.
  f.default_projects =
      documents_folder.empty() ? program_folder / "Projects" : documents_folder / kDefaultProjectFolderName;
  f.projects = f.default_projects;
  f.tmp = program_folder / "~tmp";
  f.image = program_folder / "Image";
  f.startup_offline = program_folder / "StartUpOffline";
  f.log = program_folder / "Log";
  f.tools = program_folder / "Tools";
  f.help = program_folder / "Help";
  return f;
}

void WorkingFolders::ApplyConfig(const AppConfig& config) {
  std::string_view folder = Trim(config.prj_usr_folder);
  projects = folder.empty() ? default_projects : std::filesystem::path(std::string(folder));
}

}  // namespace kestrion
