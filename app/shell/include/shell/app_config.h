// The application configuration and the folders derived from the program folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/log_switches.h"

namespace kestrion {

inline constexpr const char* kViewModeNames[3] = {"User View", "Product View", "Product, Desc View"};
inline constexpr const char* kDefaultStartUpPath = "https://www.ostrand.example/";
inline constexpr const char* kDefaultProjectFolderName = "Kestrion Projects";

struct AppConfig {
  std::string copyright = "Copyright (C) Ostrand. All rights reserved.";
  std::string language = "Eng";
  std::string startup_title = "Ostrand Homepage";
  std::string startup_path = kDefaultStartUpPath;
  std::string view_mode = "User View";
  std::string prj_usr_folder;
  LogSwitches log;
  int max_log_file_size = 5;        // megabytes
  int erase_old_log_file_days = 14;

  bool operator==(const AppConfig&) const = default;
};

// Limits the dialog enforces; values read from the file outside them fall back
// to the default.
inline constexpr int kMaxWndDisplayMin = 1, kMaxWndDisplayMax = 65535;
inline constexpr int kMaxLogFileSizeMin = 1, kMaxLogFileSizeMax = 100;
inline constexpr int kEraseDaysMin = 1, kEraseDaysMax = 100;

// View mode rule: "Application View" or "Product View" -> 1, "Product, Desc View"
// -> 2 (any case), anything else -> 0; an empty text keeps current.
int ViewModeIndex(std::string_view view_mode, int current);

// Run from a program folder (the build's dist/, a copied folder, KESTRION_HOME)
// everything lives in that folder. Installed from the package the shipped data
// are read-only and what the programs write goes to the user's folders.
enum class FolderLayout { Portable, Installed };

// What decides the folders of a run, read once from the process (tests fill it in).
struct FolderEnvironment {
  std::filesystem::path executable_folder;
  std::string kestrion_home;      // KESTRION_HOME
  std::string home;               // HOME (the password database when unset)
  std::string xdg_config_home, xdg_state_home, xdg_cache_home, xdg_data_home;

  static FolderEnvironment FromProcess();
};

// The working folders, fixed at start-up.
struct WorkingFolders {
  FolderLayout layout = FolderLayout::Portable;
  // Portable: the program folder. Installed: the shipped data (<prefix>/share/kestrion).
  std::filesystem::path program;
  std::filesystem::path config;     // holds Kestrion.xml
  std::filesystem::path binaries;   // the programs: pagewright, stationsim
  std::filesystem::path drivers;    // the communication driver libraries
  std::filesystem::path products;
  std::filesystem::path projects;   // PrjUsrFolder when set, else default_projects
  // The project folder of a blank PrjUsrFolder: "<documents>/Kestrion Projects",
  // or <program>/Projects when the documents folder is unknown.
  std::filesystem::path default_projects;
  std::filesystem::path tmp;        // <program>/~tmp, installed <cache>/kestrion/tmp
  std::filesystem::path image;
  // The start page; installed, a copy in <data home>/kestrion, since the
  // configuration rewrites its online.js.
  std::filesystem::path startup_offline;
  std::filesystem::path log;        // <program>/Log, installed <state>/kestrion/Log
  std::filesystem::path tools;
  std::filesystem::path help;

  // The portable layout rooted at program_folder.
  static WorkingFolders Derive(const std::filesystem::path& program_folder,
                               const std::filesystem::path& documents_folder = {});
  // The folders of this run: KESTRION_HOME when set; the installed layout when
  // the executable sits in the installation's bin folder beside its shared
  // data; otherwise the executable's folder. documents_folder empty: the XDG
  // documents folder of the user (installed) or <program>/Projects (portable).
  static WorkingFolders Locate(const FolderEnvironment& env, const std::filesystem::path& documents_folder = {});

  // Applies the project-folder rule of the configuration: a blank folder means the default.
  void ApplyConfig(const AppConfig& config);

  std::filesystem::path ConfigFile() const { return config / "Kestrion.xml"; }
  std::filesystem::path StartPage() const { return startup_offline / "htm" / "main.htm"; }
};

// Installed layout: creates the user's folders, copies the shipped Kestrion.xml
// on the first start and refreshes the user's copy of the start page (its
// online.js only when missing). Portable folders are left as they are. Returns
// an empty text, or what failed and the folder to check.
std::string PrepareUserFolders(const WorkingFolders& folders);

}  // namespace kestrion
