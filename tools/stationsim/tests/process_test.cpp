// The stationsim program as tests and users run it: a process on a free port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <regex>

#include "raw_client.h"
#include "stationsim/rtu_line.h"
#include "tiny_catalog.h"

// environ is passed to posix_spawn so the child gets the test's environment.
extern char** environ;

namespace stationsim::test {
namespace {

// A child process with pipes on its standard input and output.
class Child {
 public:
  // STATIONSIM_EXE is spawned with the child's stdin on the read end of one pipe and its stdout on
  // the write end of the other. The pipes are O_CLOEXEC, so after exec the child keeps only its
  // descriptors 0 and 1. If a pipe cannot be made, pid_ stays -1 and Started() is false.
  explicit Child(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    std::string exe = STATIONSIM_EXE;
    argv.push_back(exe.data());
    // argv needs mutable char*, so the strings are copied, and the copy must live until
    // posix_spawn has returned.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends; otherwise reading stdout would never see end of file
    // when the child exits.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Child() {
    // pid_ is positive only while the child is unreaped, because Wait sets it to -1 once it
    // collects the exit. The kill and waitpid therefore run only for a child still running.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdin_ >= 0) close(stdin_);
    if (stdout_ >= 0) close(stdout_);
  }

  bool Started() const { return pid_ > 0; }

  void Write(const std::string& text) { [[maybe_unused]] ssize_t n = write(stdin_, text.data(), text.size()); }

  // The next line of standard output, or nullopt after the timeout or at the end.
  std::optional<std::string> Line(int timeout_ms = 5000) {
    // One deadline covers all the reads for a line. Bytes after the newline stay in buffer_ for
    // the next call.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      pollfd p{stdout_, POLLIN, 0};
      // On timeout or end of stream a partial line stays buffered and nullopt is returned.
      if (left <= 0 || poll(&p, 1, left) <= 0) return std::nullopt;
      char buf[4096];
      ssize_t n = read(stdout_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }

  // The exit code, waiting at most timeout_ms; -1 when it did not end.
  int Wait(int timeout_ms = 5000) {
    // The child is checked every 10 ms. A child ended by a signal gives 128 plus the signal
    // number, so SIGKILL (9) gives 137.
    for (int waited = 0; waited < timeout_ms; waited += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffer_;
};

// --help prints to stdout and exits 0, an unknown option exits 2, and an adapter model not in the
// catalog exits 1.
TEST(StationsimProgram, HelpAndUsageErrors) {
  Child help({"--help"});
  ASSERT_TRUE(help.Started());
  std::string text;
  while (std::optional<std::string> line = help.Line()) text += *line + "\n";
  EXPECT_EQ(help.Wait(), 0);
  EXPECT_NE(text.find("--drop-after N"), std::string::npos);
  EXPECT_NE(text.find("Control commands"), std::string::npos);

  Child bad({"--adapter", "ZX-3179", "--bogus"});
  EXPECT_EQ(bad.Wait(), 2);

  TinyCatalog files;
  Child unknown({"--products", files.Products().string(), "--adapter", "ZX-0000", "--listen", "127.0.0.1:0"});
  EXPECT_EQ(unknown.Wait(), 1);
}

// --count 2 starts two stations from one description, each on its own port picked by the system.
// "--log -" logs requests to stdout, and --control reads commands from stdin.
TEST(StationsimProgram, ServesLogsAndTakesControlCommands) {
  TinyCatalog files;
  Child sim({"--products", files.Products().string(), "--adapter", "ZX-3179", "--io", "ZX-1104,ZX-2108", "--listen",
             "127.0.0.1:0", "--count", "2", "--log", "-", "--control", "--inputs", "fixed", "--input", "1=0A"});
  ASSERT_TRUE(sim.Started());
  std::vector<uint16_t> ports;
  // Each ready line gives the station number and the port it actually bound.
  const std::regex ready(R"(station (\d) ZX-3179 listening on 127\.0\.0\.1:(\d+))");
  for (int i = 0; i < 2; ++i) {
    std::optional<std::string> line = sim.Line();
    ASSERT_TRUE(line);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(*line, m, ready)) << *line;
    EXPECT_EQ(m[1], std::to_string(i + 1));
    ports.push_back(static_cast<uint16_t>(std::stoi(m[2])));
  }
  EXPECT_NE(ports[0], ports[1]);

  RawClient client;
  ASSERT_EQ(client.Connect(ports[1]), 0);
  std::optional<TcpFrame> f = client.Transact(1, ReadPdu(4, 0x1113, 3));
  ASSERT_TRUE(f);
  // 0x1113 reads the adapter's product code followed by the I/O modules' codes in --io order.
  EXPECT_EQ(RegistersOf(f->pdu), (std::vector<uint16_t>{0x3179, 0x1104, 0x2108}));
  f = client.Transact(1, ReadPdu(4, 0x0000, 1));
  ASSERT_TRUE(f);
  // "--input 1=0A" fixes slot 1's input byte, which shows as register 0's low byte.
  EXPECT_EQ(RegistersOf(f->pdu), (std::vector<uint16_t>{0x000A}));
  f = client.Transact(1, ReadPdu(4, 0x1600, 2));
  ASSERT_TRUE(f);
  EXPECT_EQ(RegistersOf(f->pdu), (std::vector<uint16_t>{0x007F, 0x0100})) << "the listen address";

  const std::regex logged(R"(127\.0\.0\.1:(\d+) \d\d:\d\d:\d\d\.\d\d\d unit=1 fc=4 addr=0x1113 qty=3 data= reply=ok)");
  std::optional<std::string> line = sim.Line();
  ASSERT_TRUE(line);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(*line, m, logged)) << *line;
  // The log line is prefixed with the listen address of the station that served the request. The
  // two Line calls after it take the log lines of the other two requests.
  EXPECT_EQ(m[1], std::to_string(ports[1]));
  ASSERT_TRUE(sim.Line());
  ASSERT_TRUE(sim.Line());

  // "@2" sends the command to station 2, and "ok" acknowledges it. The silenced station still logs
  // the request, with reply=none.
  sim.Write("@2 silence on\n");
  EXPECT_EQ(sim.Line(), "ok");
  client.Send(1, ReadPdu(4, 0x1110, 1));
  EXPECT_FALSE(client.ReceiveFrame(300));
  line = sim.Line();
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("reply=none"), std::string::npos) << *line;

  sim.Write("@2 frobnicate\n");
  line = sim.Line();
  ASSERT_TRUE(line);
  // An unknown command gets a line starting with "error: ".
  EXPECT_EQ(line->rfind("error: ", 0), 0u) << *line;

  RawClient first;
  ASSERT_EQ(first.Connect(ports[0]), 0);
  // Silence is kept per station, so station 1 still replies.
  EXPECT_TRUE(first.Transact(1, ReadPdu(4, 0x1110, 1))) << "the other station still answers";

  sim.Write("quit\n");
  EXPECT_EQ(sim.Wait(), 0);
}

TEST(StationsimProgram, EndsCleanlyOnTerminate) {
  TinyCatalog files;
  Child sim({"--products", files.Products().string(), "--adapter", "ZX-3179", "--listen", "127.0.0.1:0"});
  ASSERT_TRUE(sim.Started());
  ASSERT_TRUE(sim.Line());
  // SIGTERM must give a normal exit 0, not 128 + 15.
  kill(sim.pid(), SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
}

// --rtu opens a pseudo-terminal line. "--count 2" from unit 3 makes nodes 3 and 4, and --station
// adds a third station at node 9 whose replies carry a bad CRC.
TEST(StationsimProgram, ServesAnRtuLine) {
  TinyCatalog files;
  Child sim({"--products", files.Products().string(), "--rtu", "--adapter", "ZX-3179", "--unit", "3", "--count",
             "2", "--station", "--adapter", "ZX-3179", "--unit", "9", "--bad-crc", "--control"});
  ASSERT_TRUE(sim.Started());
  const std::optional<std::string> first = sim.Line();
  ASSERT_TRUE(first);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(*first, m, std::regex("rtu line (/dev/pts/[0-9]+)"))) << *first;
  const std::string path = m[1];
  EXPECT_EQ(sim.Line(), "station 1 ZX-3179 on node 3");
  EXPECT_EQ(sim.Line(), "station 2 ZX-3179 on node 4");
  EXPECT_EQ(sim.Line(), "station 3 ZX-3179 on node 9");
  // The slave side is set raw so the terminal layer does not alter or hold back the binary frame
  // bytes.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios raw{};
  tcgetattr(fd, &raw);
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
  auto ask = [&](uint8_t node) {
    // The request is function 3 for one register at 0x1002, with the CRC appended low byte first.
    Bytes frame = {node, 0x03, 0x10, 0x02, 0x00, 0x01};
    const uint16_t crc = RtuCrc(frame);
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    EXPECT_EQ(write(fd, frame.data(), frame.size()), 8);
    Bytes got;
    pollfd p{fd, POLLIN, 0};
    // Bytes are collected until the line has been quiet for 200 ms.
    while (poll(&p, 1, 200) > 0) {
      uint8_t buffer[64];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  };
  const Bytes four = ask(4);
  // The 7 bytes are node, function, byte count, two data bytes and the CRC.
  ASSERT_EQ(four.size(), 7u);
  EXPECT_EQ(four[0], 4);
  EXPECT_EQ(RtuCrc(four), 0);  // a frame with its CRC sums to zero
  // No station sits at node 5, so nothing answers.
  EXPECT_TRUE(ask(5).empty());
  const Bytes nine = ask(9);
  ASSERT_EQ(nine.size(), 7u);
  // Node 9's reply keeps its length but fails the CRC check until "@3 bad-crc off" clears the
  // switch.
  EXPECT_NE(RtuCrc(nine), 0);
  sim.Write("@3 bad-crc off\n");
  EXPECT_EQ(sim.Line(), "ok");
  EXPECT_EQ(RtuCrc(ask(9)), 0);
  close(fd);
  sim.Write("quit\n");
  EXPECT_EQ(sim.Wait(), 0);
}

}  // namespace
}  // namespace stationsim::test
