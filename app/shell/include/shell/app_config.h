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

// The working folders, fixed at start-up.
struct WorkingFolders {
  std::filesystem::path program;
  std::filesystem::path products;
  std::filesystem::path projects;   // PrjUsrFolder when set, else default_projects
  // The project folder of a blank PrjUsrFolder: "<documents>/Kestrion Projects",
  // or <program>/Projects when the documents folder is unknown.
  std::filesystem::path default_projects;
  std::filesystem::path tmp;        // <program>/~tmp
  std::filesystem::path image;
  std::filesystem::path startup_offline;
  std::filesystem::path log;
  std::filesystem::path tools;
  std::filesystem::path help;

  static WorkingFolders Derive(const std::filesystem::path& program_folder,
                               const std::filesystem::path& documents_folder = {});
  // Applies the project-folder rule of the configuration: a blank folder means the default.
  void ApplyConfig(const AppConfig& config);

  std::filesystem::path ConfigFile() const { return program / "Kestrion.xml"; }
  std::filesystem::path StartPage() const { return startup_offline / "htm" / "main.htm"; }
};

}  // namespace kestrion
