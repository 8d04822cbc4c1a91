/*
 * Parses the command line, locates the demo project and the station simulator, and runs that
 * simulator as a child process. Start launches it and reads its merged output line by line until a
 * ready line appears, the process ends or the deadline passes. On any failure it collects what the
 * simulator printed for the message and stops it. Stop asks for a quiet exit first and forces one
 * only if needed.
 */
#include "demo_plant.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include "core/text.h"
#include "kestrion_help.h"

namespace kestrion {

namespace {

constexpr char kReadyPrefix[] = "serving project ";
constexpr const char* kSimulatorName = "stationsim";

bool IsProjectFile(const QString& argument) { return argument.endsWith(".kpj", Qt::CaseInsensitive); }

}  // namespace

StartOptions ParseStartOptions(const QStringList& arguments) {
  StartOptions options;
  // Index 0 is the program itself.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == "--demo") {
      options.demo = true;
    } else if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (!a.startsWith('-') && IsProjectFile(a)) {
      options.files.emplace_back(a.toStdString());
    } else {
      options.error = StrFormat("kestrion: unexpected argument '%s'\n", a.toStdString().c_str()) + StartUsageText();
      return options;
    }
  }
  return options;
}

std::string StartUsageText() { return kKestrionHelp; }

std::filesystem::path DemoProjectFile(const std::filesystem::path& program_folder) {
  return program_folder / "Samples" / "Demo Plant.kpj";
}

std::optional<std::filesystem::path> FindStationSimulator(const std::filesystem::path& program_dir) {
  const std::filesystem::path beside = program_dir / kSimulatorName;
  std::error_code ec;
  // The error_code form makes an unreadable path count as absent instead of throwing.
  if (std::filesystem::is_regular_file(beside, ec)) return beside;
  const QString found = QStandardPaths::findExecutable(kSimulatorName);
  if (!found.isEmpty()) return std::filesystem::path(found.toStdString());
  return std::nullopt;
}

DemoPlant::~DemoPlant() { Stop(); }

std::optional<std::string> DemoPlant::Start(const std::filesystem::path& simulator,
                                            const std::filesystem::path& project,
                                            std::chrono::milliseconds timeout) {
  // Stopping first means a second Start replaces a running simulator rather than leaving two.
  Stop();
  // --control: the simulator reads our pipe and quits when it closes, so it
  // never outlives the program, however the program ends.
  process_.setProcessChannelMode(QProcess::MergedChannels);
  // --discovery: the stations answer Online > Automatic Scan as real ones do.
  process_.start(QString::fromStdString(simulator.string()),
                 {"--project", QString::fromStdString(project.string()), "--discovery", "8000", "--control"});
  if (!process_.waitForStarted(static_cast<int>(timeout.count()))) {
    return StrFormat(guitext::kDemoNotStarted, process_.errorString().toStdString().c_str());
  }
  QDeadlineTimer deadline(timeout);
  QByteArray output;
  while (!deadline.hasExpired()) {
    // Lines already buffered are read before waiting, and the wait never outlasts the deadline.
    if (process_.canReadLine() || process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      while (process_.canReadLine()) {
        const QByteArray line = process_.readLine();
        // Readiness is the first line starting with "serving project "; every earlier line is kept
        // for the failure text.
        if (line.startsWith(kReadyPrefix)) return std::nullopt;
        output += line;
      }
      continue;
    }
    // A simulator that has exited ends the wait at once instead of running out the deadline.
    if (process_.state() == QProcess::NotRunning) break;
  }
  // This picks up a last line that was never ended with a newline.
  output += process_.readAll();
  const std::string text = output.toStdString();
  std::string said(Trim(text));
  // The timeout text is used only when the simulator said nothing and still runs. A 10000 ms
  // timeout reads as 10 s.
  if (said.empty() && process_.state() != QProcess::NotRunning) {
    said = StrFormat(guitext::kDemoTimedOut, static_cast<int>(timeout.count() / 1000));
  }
  Stop();
  return StrFormat(guitext::kDemoNotStarted, said.c_str());
}

void DemoPlant::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  // Closing its input is the simulator's signal to quit. Terminate and kill follow only if it has
  // not finished within 2 s after each step.
  process_.closeWriteChannel();
  if (process_.waitForFinished(2000)) return;
  process_.terminate();
  if (!process_.waitForFinished(2000)) {
    process_.kill();
    process_.waitForFinished(1000);
  }
}

}  // namespace kestrion
