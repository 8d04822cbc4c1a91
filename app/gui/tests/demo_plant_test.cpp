// The program's start options and the demo plant's simulator.
#include "demo_plant.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/test_support.h"

namespace kestrion {
namespace {

// Each case gives an argument list and the demo flag, help flag, files and refusal text that
// ParseStartOptions should produce; the file names keep their case and order, and each unknown
// argument, even one that follows a valid --demo, is refused.
TEST(StartOptionsTest, DemoFilesHelpAndRefusals) {
  struct Case {
    QStringList arguments;
    bool demo;
    bool help;
    std::vector<std::string> files;
    const char* error;  // part of the refusal; empty when accepted
  };
  const std::vector<Case> cases = {
      {{"kestrion"}, false, false, {}, ""},
      {{"kestrion", "--demo"}, true, false, {}, ""},
      {{"kestrion", "a.kpj", "--demo", "/tmp/B.KPJ"}, true, false, {"a.kpj", "/tmp/B.KPJ"}, ""},
      {{"kestrion", "--help"}, false, true, {}, ""},
      {{"kestrion", "--demo", "--plant"}, true, false, {}, "unexpected argument '--plant'"},
      {{"kestrion", "notes.txt"}, false, false, {}, "unexpected argument 'notes.txt'"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the argument line, so a failing case can be found among the six.
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const StartOptions options = ParseStartOptions(c.arguments);
    EXPECT_EQ(options.demo, c.demo);
    EXPECT_EQ(options.help, c.help);
    std::vector<std::string> files;
    // The paths are turned into strings so that they compare against the case's plain strings.
    for (const auto& f : options.files) files.push_back(f.string());
    EXPECT_EQ(files, c.files);
    // An accepted list must leave the error empty; a refusal must name the bad argument and also
    // carry the usage line.
    if (std::string(c.error).empty()) {
      EXPECT_EQ(options.error, "");
    } else {
      EXPECT_NE(options.error.find(c.error), std::string::npos) << options.error;
      EXPECT_NE(options.error.find("Usage: kestrion [--demo]"), std::string::npos);
    }
  }
}

// An executable simulator stand-in in folder.
std::filesystem::path PutSimulator(const std::filesystem::path& folder) {
  // The file only has to exist and be executable for the search to find it; its script body is
  // never run here.
  const std::filesystem::path file = folder / "stationsim";
  std::ofstream(file) << "#!/bin/sh\n";
  // Without the owner execute bit the search would skip the file, so every permission is given to
  // the owner.
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  return file;
}

// PATH is set to two folders, the first one empty, so the search has to walk past an empty entry
// before it reaches the one with the simulator.
TEST(DemoPlantTest, TheSimulatorIsFoundBesideTheProgramFirstThenOnThePath) {
  test::TempFolder program;
  test::TempFolder empty;
  test::TempFolder on_path;
  const QByteArray path = qgetenv("PATH");
  const QByteArray search = QByteArray::fromStdString(empty.path().string() + ":" + on_path.path().string());
  qputenv("PATH", search);
  // The program folder is searched before PATH, so each step adds a file in a new place and checks
  // which one wins.
  EXPECT_EQ(FindStationSimulator(program.path()), std::nullopt) << "neither place has one";
  const std::filesystem::path path_copy = PutSimulator(on_path.path());
  EXPECT_EQ(FindStationSimulator(program.path()), path_copy) << "only the PATH has one";
  const std::filesystem::path beside = PutSimulator(program.path());
  EXPECT_EQ(FindStationSimulator(program.path()), beside) << "beside the program wins over the PATH";
  // EXPECT rather than ASSERT is used above, so the test always gets here and restores the PATH it
  // started with.
  qputenv("PATH", path);
}

// The demo project on another port, so that a demo running on this computer
// does not get in the way.
class DemoPlantRun : public ::testing::Test {
 protected:
  // Reads the shipped demo project and rewrites each port text ":1502\"" to the given port, e.g.
  // port 40000 gives ":40000\"", then writes the result into the fixture folder.
  std::filesystem::path ProjectOnPort(uint16_t port) {
    std::ifstream in(KESTRION_DEMO_PROJECT, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    const std::string from = ":1502\"";
    const std::string to = ":" + std::to_string(port) + "\"";
    size_t replaced = 0;
    // The next search starts after the inserted text, so a new port that itself contains the
    // searched text is not matched again.
    for (size_t at = content.find(from); at != std::string::npos; at = content.find(from, at + to.size())) {
      content.replace(at, from.size(), to);
      ++replaced;
    }
    // The shipped project is expected to hold exactly three such ports; any other count means the
    // rewritten project does not match the demo.
    EXPECT_EQ(replaced, 3u) << "the demo's three adapters";
    const std::filesystem::path file = folder_.path() / "Demo Plant.kpj";
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

  // A listening socket on 127.0.0.11 at a port the system chose.
  int Listen(uint16_t* port) {
    // The address is zeroed, so its port is 0 and bind lets the system choose a free one, which
    // getsockname then reads back in host order.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.11", &sa.sin_addr);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(listen(s, 1), 0);
    socklen_t len = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return s;
  }

  static bool Connects(uint16_t port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.13", &sa.sin_addr);
    const bool connected = connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    close(s);
    return connected;
  }

  test::TempFolder folder_;
};

TEST_F(DemoPlantRun, ServesUntilStopped) {
  uint16_t port = 0;
  // The system-chosen port is closed at once, so it is very likely still free when the simulator
  // binds it.
  close(Listen(&port));  // a free port
  const std::filesystem::path project = ProjectOnPort(port);
  DemoPlant demo;
  // Start returns nothing on success and a message on failure, so ASSERT stops the test before
  // Stop is called on a plant that never started.
  ASSERT_EQ(demo.Start(STATIONSIM_EXE, project), std::nullopt);
  EXPECT_TRUE(demo.Running());
  EXPECT_TRUE(Connects(port)) << "the third station";
  demo.Stop();
  EXPECT_FALSE(demo.Running());
  // After Stop the same port must refuse connections, which shows that the simulator process has
  // gone.
  EXPECT_FALSE(Connects(port));
}

TEST_F(DemoPlantRun, FailuresAreToldInTheSimulatorsWords) {
  uint16_t port = 0;
  // This socket stays open while Start runs, so the simulator cannot bind the port and has to
  // report why.
  const int taken = Listen(&port);
  DemoPlant demo;
  std::optional<std::string> failed = demo.Start(STATIONSIM_EXE, ProjectOnPort(port));
  // Closed after Start so that the simulator saw the port taken; the checks below only read the
  // returned text.
  close(taken);
  ASSERT_TRUE(failed);
  // rfind at position 0 is a prefix test: the fixed lead line must come first, followed by the
  // simulator's own words.
  EXPECT_EQ(failed->rfind("The station simulator did not start the demo plant:\n", 0), 0u) << *failed;
  EXPECT_NE(failed->find("cannot listen on 127.0.0.11:" + std::to_string(port)), std::string::npos) << *failed;
  EXPECT_NE(failed->find("another program"), std::string::npos) << *failed;
  EXPECT_FALSE(demo.Running());

  // A simulator path that does not exist must still give a failure with the same lead line.
  failed = demo.Start(folder_.path() / "no-such-simulator", ProjectOnPort(port));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->rfind("The station simulator did not start the demo plant:\n", 0), 0u) << *failed;
}

}  // namespace
}  // namespace kestrion
