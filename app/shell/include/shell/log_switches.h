// Which log categories go to the window and to the file, and how many rows a tab keeps.
#pragma once

namespace kestrion {

struct LogSwitches {
  bool wnd_general = true;
  bool wnd_error = true;
  bool wnd_communication = false;
  bool wnd_developer = false;
  bool file_general = true;
  bool file_error = true;
  bool file_communication = false;
  bool file_developer = false;
  int max_wnd_display = 1000;

  bool operator==(const LogSwitches&) const = default;
};

}  // namespace kestrion
