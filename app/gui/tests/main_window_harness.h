// A main window over the shipped catalog, started on the build's program
// folder, for the tests of commands that live in the main window. A fixture
// derives from it and reaches the window and its session objects directly.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "core/clock.h"
#include "core/log.h"
#include "main_window.h"
#include "project_window.h"
#include "testing/test_support.h"

namespace kestrion {

class MainWindowHarness {
 protected:
  explicit MainWindowHarness(const char* language = "Eng")
      : hub_(clock_), log_file_(clock_), router_(panel_, log_file_), session_(prompter_, hub_, log_file_) {
    InstallLogWriter(&hub_);
    window_ = std::make_unique<MainWindow>(session_, hub_, panel_, router_, log_file_, prompter_);
    session_.InitializeFramework(KESTRION_TEST_DIST, *window_);
    session_.Config().language = language;
    catalog_.LoadAll(KESTRION_TEST_DIST, language);
    window_->AttachCatalog(catalog_);
  }
  ~MainWindowHarness() {
    window_.reset();
    InstallLogWriter(nullptr);
  }

  void Select(const Node* node) { window_->ProjectTree()->Select(node); }
  bool Enabled(CommandId id) { return window_->Action(id)->isEnabled(); }

  // Keeps a window on screen for a look under a real display (KESTRION_SHOW_MS).
  static void ShowForALook(QWidget& widget) {
    if (!qEnvironmentVariableIsSet("KESTRION_SHOW_MS")) return;
    widget.show();
    QEventLoop loop;
    QTimer::singleShot(qEnvironmentVariableIntValue("KESTRION_SHOW_MS"), &loop, &QEventLoop::quit);
    loop.exec();
  }

  test::TempFolder folder_;
  SystemClock clock_;
  ScriptedPrompter prompter_;
  LogHub hub_;
  LogFile log_file_;
  LogPanel panel_;
  LogRouter router_;
  ShellSession session_;
  Catalog catalog_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace kestrion
