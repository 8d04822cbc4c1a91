/*
 * Works out the program's working folders from the process environment. A portable layout keeps
 * everything under the program folder. An installed layout spreads configuration, log, cache and
 * start-page data over the XDG base folders and reads the documents folder from user-dirs.dirs.
 * FolderEnvironment::FromProcess captures the environment, WorkingFolders::Locate picks the layout
 * through LocateProgram, and ApplyConfig then puts the configured project folder in place. On an
 * installed layout, PrepareUserFolders creates those folders and copies the shipped configuration
 * and start page into them; ViewModeIndex maps a view mode name to its index.
 */
#include "shell/app_config.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "core/paths.h"
#include "core/text.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one both come back as an empty string.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// FromProcess calls this only when HOME is empty; it gives an empty string when the user has no
// entry or the entry has no home folder.
std::string HomeFromPasswordDatabase() {
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are ignored, as on every desktop), else the default under the home folder.
fs::path BaseFolder(const std::string& value, const fs::path& home, const char* fallback) {
  // Example: XDG_CACHE_HOME set to "cache" is relative, so with home /home/u and fallback ".cache"
  // the result is /home/u/.cache.
  if (!value.empty() && value.front() == '/') return value;
  return home / fallback;
}

// XDG_DOCUMENTS_DIR of user-dirs.dirs ("$HOME/Documents" or an absolute path).
fs::path DocumentsFromUserDirs(const fs::path& config_home, const fs::path& home) {
  // A missing or unreadable file yields no lines, so the search falls through to home/Documents.
  std::ifstream in(config_home / "user-dirs.dirs");
  std::string line;
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    std::string_view text = Trim(line);
    if (!text.starts_with(kKey)) continue;
    text.remove_prefix(kKey.size());
    // Strips one pair of surrounding quotes: "$HOME/Docs" becomes $HOME/Docs before the checks
    // below.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    // Example: with home /home/u, $HOME/Docs gives /home/u/Docs; any other form, such as a
    // relative path or another variable, is skipped and the search moves to the next line.
    if (text.starts_with("$HOME/")) return home / std::string(text.substr(6));
    if (!text.empty() && text.front() == '/') return std::string(text);
  }
  return home / "Documents";
}

// The shipped data folders; both layouts put them under the same located folder.
void SetDataFolders(WorkingFolders& f, const fs::path& data) {
  f.program = data;
  f.products = data / "Products";
  f.image = data / "Image";
  f.tools = data / "Tools";
  f.help = data / "Help";
}

}  // namespace

// Names are matched without regard to case. An empty name keeps current, and any unknown name
// gives 0; for example "product view" gives 1.
int ViewModeIndex(std::string_view view_mode, int current) {
  if (view_mode.empty()) return current;
  if (EqualsNoCase(view_mode, "Application View") || EqualsNoCase(view_mode, "Product View")) return 1;
  if (EqualsNoCase(view_mode, "Product, Desc View")) return 2;
  return 0;
}

FolderEnvironment FolderEnvironment::FromProcess() {
  FolderEnvironment env;
  env.executable_folder = ExecutableFolder();
  env.kestrion_home = Environment(kProgramFolderEnv);
  env.home = Environment("HOME");
  if (env.home.empty()) env.home = HomeFromPasswordDatabase();
  env.xdg_config_home = Environment("XDG_CONFIG_HOME");
  env.xdg_state_home = Environment("XDG_STATE_HOME");
  env.xdg_cache_home = Environment("XDG_CACHE_HOME");
  env.xdg_data_home = Environment("XDG_DATA_HOME");
  return env;
}

// Portable layout: every folder lies under program_folder except the default projects, which go to
// documents_folder when one is given.
WorkingFolders WorkingFolders::Derive(const fs::path& program_folder, const fs::path& documents_folder) {
  WorkingFolders f;
  SetDataFolders(f, program_folder);
  f.config = program_folder;
  f.binaries = program_folder;
  f.drivers = program_folder;
  // Installed program folders are seldom writable: projects go to the user's documents.
  f.default_projects =
      documents_folder.empty() ? program_folder / "Projects" : documents_folder / kDefaultProjectFolderName;
  f.projects = f.default_projects;
  f.tmp = program_folder / "~tmp";
  f.startup_offline = program_folder / "StartUpOffline";
  f.log = program_folder / "Log";
  return f;
}

WorkingFolders WorkingFolders::Locate(const FolderEnvironment& env, const fs::path& documents_folder) {
  const ProgramLocation location = LocateProgram(env.kestrion_home, env.executable_folder);
  // A portable program takes Derive's folders and ignores every XDG variable.
  if (!location.installed) return Derive(location.folder, documents_folder);

  const fs::path home = env.home;
  const fs::path config_home = BaseFolder(env.xdg_config_home, home, ".config");
  WorkingFolders f;
  f.layout = FolderLayout::Installed;
  SetDataFolders(f, location.folder);
  // Binaries and drivers follow the executable's folder, not the located data folder.
  f.binaries = env.executable_folder;
  f.drivers = InstalledDriverFolder(env.executable_folder);
  f.config = config_home / "kestrion";
  // Example: with XDG_STATE_HOME unset and home /home/u, log becomes
  // /home/u/.local/state/kestrion/Log.
  f.log = BaseFolder(env.xdg_state_home, home, ".local/state") / "kestrion" / "Log";
  f.tmp = BaseFolder(env.xdg_cache_home, home, ".cache") / "kestrion" / "tmp";
  f.startup_offline = BaseFolder(env.xdg_data_home, home, ".local/share") / "kestrion" / "StartUpOffline";
  // A documents folder given by the caller wins over user-dirs.dirs.
  const fs::path documents = documents_folder.empty() ? DocumentsFromUserDirs(config_home, home) : documents_folder;
  f.default_projects = documents / kDefaultProjectFolderName;
  f.projects = f.default_projects;
  return f;
}

void WorkingFolders::ApplyConfig(const AppConfig& config) {
  std::string_view folder = Trim(config.prj_usr_folder);
  // A blank or all-space prj_usr_folder restores the default; any other value is used trimmed.
  projects = folder.empty() ? default_projects : std::filesystem::path(std::string(folder));
}

std::string PrepareUserFolders(const WorkingFolders& folders) {
  // A portable layout needs nothing prepared and reports success with an empty string.
  if (folders.layout != FolderLayout::Installed) return {};
  std::error_code ec;
  // log.parent_path() is created rather than Log itself, and create_directories succeeds on
  // folders that already exist; the first failure stops the loop and returns its message.
  for (const fs::path& folder : {folders.config, folders.log.parent_path(), folders.tmp, folders.startup_offline}) {
    fs::create_directories(folder, ec);
    if (ec) return StrFormat("Cannot create the folder %s (%s). Check that it is writable.", folder.c_str(),
                             ec.message().c_str());
  }
  // Shares ec with the loop; fs::copy sets it on every call, so an earlier result cannot carry
  // over.
  const auto seed = [&](const fs::path& shipped, const fs::path& copy, fs::copy_options how) -> std::string {
    fs::copy(shipped, copy, how, ec);
    if (!ec) return {};
    return StrFormat("Cannot copy %s to %s (%s). Check that the folder is writable.", shipped.c_str(),
                     copy.c_str(), ec.message().c_str());
  };
  const fs::path shipped_page = folders.program / "StartUpOffline";
  // The configuration and online.js are copied only when missing, so the user's copies survive,
  // while the htm folder is copied over what is there on every call; each copy runs only when the
  // one before succeeded.
  std::string failed = seed(folders.program / "Kestrion.xml", folders.ConfigFile(), fs::copy_options::skip_existing);
  if (failed.empty()) {
    failed = seed(shipped_page / "htm", folders.startup_offline / "htm",
                  fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  if (failed.empty()) {
    failed = seed(shipped_page / "online.js", folders.startup_offline / "online.js", fs::copy_options::skip_existing);
  }
  return failed;
}

}  // namespace kestrion
