// Runs a program of the test machine and collects what it printed.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace kestrion::report::testing {

struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

inline ToolRun RunTool(const QString& program, const QStringList& arguments, int timeout_ms = 60000) {
  QProcess process;
  process.start(program, arguments);
  ToolRun run;
  if (!process.waitForStarted(timeout_ms) || !process.waitForFinished(timeout_ms)) {
    run.err = "could not run " + program.toStdString();
    return run;
  }
  run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

inline QString Pagewright() { return QStringLiteral(KESTRION_TEST_DIST "/pagewright"); }

// The distribution's own Python, where the install script puts openpyxl.
inline QString SystemPython() { return QStringLiteral("/usr/bin/python3"); }

}  // namespace kestrion::report::testing
