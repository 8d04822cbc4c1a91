// Black-box tests: libtidewire.so from the program folder, loaded as the program loads it and
// driven through tidewire.h only.
#include <dirent.h>
#include <elf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_modbus_server.h"
#include "messages.h"
#include "online/driver_api.h"
#include "stationsim/station.h"
#include "stationsim/tcp_server.h"
#include "tidewire.h"

namespace {

namespace code = tidewire::code;
using tidewire::test::FakeModbusServer;
using Fault = FakeModbusServer::Fault;

// The library under test, taken from the build's program folder.
const char kLibrary[] = KESTRION_TEST_DIST "/libtidewire.so";

// The 24 names the library must export, no more and no fewer. ExportsExactlyTheApi compares this
// set with the library's dynamic symbol table.
const char* const kApi[] = {
    "drvSetFuncPtr",       "drvSetLogOption",      "drvInitialize",      "drvUninitialize",
    "drvSetChannelProperty", "drvSetDeviceProperty", "drvGetIOConfig",   "drvFreeGetIOConfig",
    "drvSetModuleList",    "drvSetProcessImgMode", "drvGetAddresMap",    "drvFreeGetAddresMap",
    "drvShowAddresMap",    "drvShowProtocolComm",  "drvShowSpecialPara", "drvStartComm",
    "drvRead",             "drvWriteByte",         "drvShowIOMonitor",   "drvSendSpecialCmd",
    "drvStopComm",         "drvRemoveDevice",      "drvStartAutoScan",   "drvFreeAutoScan",
};

// ---- The log callback --------------------------------------------------------------

struct Line {
  int category;
  std::string source;
  std::string message;
};
// g_mutex guards g_lines, because the library calls Record from its monitoring thread as well as
// from the caller's thread.
std::mutex g_mutex;
std::vector<Line> g_lines;

// The log callback installed with drvSetFuncPtr. It copies the C strings into the line at once.
void Record(int category, const char* source, const char* message) {
  std::lock_guard lock(g_mutex);
  g_lines.push_back({category, source, message});
}
// Takes a snapshot under the lock and writes each line as "category:message", leaving out the
// source. This is the form every test compares against.
std::vector<std::string> Lines() {
  std::lock_guard lock(g_mutex);
  std::vector<std::string> out;
  for (const Line& l : g_lines) out.push_back(std::to_string(l.category) + ":" + l.message);
  return out;
}
// Tests clear the log after setup, so that line indexes count only the calls under test.
void ClearLines() {
  std::lock_guard lock(g_mutex);
  g_lines.clear();
}
// Matches a whole line exactly; a part of a line does not count.
bool Logged(const std::string& line) {
  const auto lines = Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- The loaded library ----------------------------------------------------------------

// The library's table, loaded as the program loads it (dlopen, bound by name).
struct Tidewire {
  Tidewire() : table(kestrion::DlopenDriverLoader().Load(kLibrary, &error)) {}
  // Releases the table; the library is unloaded with its last user.
  void Unload() { table.reset(); }
  // Copies the table and visits every entry. The result is true only when the library loaded and
  // no entry is null.
  bool complete() const {
    if (table == nullptr) return false;
    kestrion::DriverApi entries = *table;
    bool all = true;
    kestrion::VisitDriverApi(entries, [&](const char*, auto entry) { all = all && entry != nullptr; });
    return all;
  }
  const kestrion::DriverApi* operator->() const { return table.get(); }

  std::string error;
  std::shared_ptr<const kestrion::DriverApi> table;
};

class ApiTest : public ::testing::Test {
 protected:
  // Each test starts with a complete table, Record installed, all four log switches on and a new
  // instance. The lines logged by initialization are cleared.
  void SetUp() override {
    ASSERT_TRUE(tw_.complete()) << tw_.error;
    tw_->drvSetFuncPtr(&Record);
    tw_->drvSetLogOption(1, 1, 1, 1);
    h_ = tw_->drvInitialize();
    ASSERT_NE(h_, nullptr);
    ClearLines();
  }
  void TearDown() override {
    // A test may unload the table or release the handle itself; both are checked so the instance
    // is never released twice.
    if (h_ != nullptr && tw_.table != nullptr) tw_->drvUninitialize(h_);
  }

  // A TCP channel to the server on port and device 1 with node 5.
  void UseServer(uint16_t port) {
    // A channel property is "TCP", a tab, and seven comma-separated fields;
    // ShortTcpPropertyIsRefusedButSetsTheBusType shows that fewer fields are refused. The 5 in the
    // device property is the unit the servers see in every request below.
    const std::string property = "TCP\t127.0.0.1," + std::to_string(port) + ",250,,,,";
    ASSERT_EQ(tw_->drvSetChannelProperty(h_, "Station 1", property.c_str()), 1);
    ASSERT_EQ(tw_->drvSetDeviceProperty(h_, kDevice, "ZX-3172", "500\t3540,5"), 1);
    ClearLines();
  }

  // With an id above 32 bits, a library that kept only the low 32 bits would mix up ids.
  // UnknownDeviceIds makes an id that matches kDevice only in the low 32 bits.
  static constexpr intptr_t kDevice = 0x7f00deadbeef;  // needs more than 32 bits
  Tidewire tw_;
  TidewireHandle h_ = nullptr;
};

// The defined global symbols of a shared library's dynamic symbol table.
std::set<std::string> ExportedSymbols(const char* path) {
  // Reads the whole file into memory and walks its 64-bit ELF section headers.
  std::ifstream in(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), {});
  std::set<std::string> names;
  // A file shorter than an ELF header gives an empty set, so the comparison fails instead of
  // reading past the data.
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    // The sh_link of the dynamic symbol section names its string table, where st_name is an
    // offset.
    const Elf64_Shdr& strings = sections[sections[i].sh_link];
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
    for (size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k) {
      const Elf64_Sym& s = symbols[k];
      // Leaves out undefined symbols, which are imports, and local ones. Only the symbols the
      // library defines for others remain.
      if (s.st_shndx == SHN_UNDEF || ELF64_ST_BIND(s.st_info) == STB_LOCAL) continue;
      names.insert(image.data() + strings.sh_offset + s.st_name);
    }
  }
  return names;
}

size_t ThreadCount() {
  size_t count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

bool LibraryMapped() {
  // The library counts as loaded while any line of the process's memory map names its file.
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), {});
  return text.find("libtidewire.so") != std::string::npos;
}

// ---- Tests ----------------------------------------------------------------------

TEST(ApiLibrary, ExportsExactlyTheApi) {
  const std::set<std::string> expected(std::begin(kApi), std::end(kApi));
  EXPECT_EQ(ExportedSymbols(kLibrary), expected);
}

TEST(ApiLibrary, UnloadStopsAndJoinsRunningInstances) {
  std::thread([] {}).join();  // runtimes that start helper threads with the first thread
  const size_t threads_before = ThreadCount();
  {
    Tidewire tw;
    ASSERT_TRUE(tw.complete());
    // Two instances are started on an address that never answers and are never uninitialized.
    // Unloading alone must stop them.
    for (int i = 0; i < 2; ++i) {
      TidewireHandle h = tw->drvInitialize();
      ASSERT_EQ(tw->drvSetChannelProperty(h, "Station", "TCP\t10.0.0.5,,,,,,"), 1);
      ASSERT_EQ(tw->drvStartComm(h), 1);
    }
    // Monitoring loops serve them (one per core, at most one per instance here).
    EXPECT_GT(ThreadCount(), threads_before);
    EXPECT_LE(ThreadCount(), threads_before + 2);
    // This drops the last reference, so the library unloads. Its running instances must be stopped
    // and their threads joined before the code goes away.
    tw.Unload();
  }
  // No thread runs on in the unmapped code.
  EXPECT_FALSE(LibraryMapped());
  // Every thread the library started has ended.
  EXPECT_EQ(ThreadCount(), threads_before);
}

TEST_F(ApiTest, StartStopAndUninitializeWhileRunning) {
  // The bus type is accepted in lower case too.
  ASSERT_EQ(tw_->drvSetChannelProperty(h_, "Station 1", "tcp\t10.0.0.5,,,,,,"), 1);
  ASSERT_EQ(tw_->drvSetDeviceProperty(h_, kDevice, "ZX-3172", "500\t3540,1"), 1);
  ClearLines();
  ASSERT_EQ(tw_->drvStartComm(h_), 1);
  // A second start on a running instance is refused with kRunning and changes nothing.
  EXPECT_EQ(tw_->drvStartComm(h_), code::kRunning);

  // Refused while running.
  ModuleEntry adapter{0, "NA", "Adapter", 0, "", "", 0, 0, ""};
  EXPECT_EQ(tw_->drvSetChannelProperty(h_, "x", "TCP\t1.2.3.4,,,,,,"), code::kRunning);
  EXPECT_EQ(tw_->drvSetDeviceProperty(h_, kDevice, "M", "100\t3540,1"), code::kRunning);
  EXPECT_EQ(tw_->drvSetModuleList(h_, kDevice, &adapter, 1), code::kRunning);
  EXPECT_EQ(tw_->drvSetProcessImgMode(h_, kDevice, 1, 1), code::kRunning);
  EXPECT_EQ(tw_->drvSendSpecialCmd(h_, kDevice, 0), code::kRunning);
  EXPECT_EQ(tw_->drvRemoveDevice(h_, kDevice), code::kRunning);
  EXPECT_EQ(tw_->drvShowProtocolComm(h_, 1), code::kRunning);
  // This call has no result code, so the refusal shows as null plus the logged line below.
  EXPECT_EQ(tw_->drvGetIOConfig(h_, kDevice), nullptr);
  EXPECT_TRUE(Logged("0:[Station 1]The operation does not work during RUNNING. Func: DASF_GetIOConfig"));
  // The I/O monitor is one of the calls still allowed while running.
  EXPECT_EQ(tw_->drvShowIOMonitor(h_, kDevice, 0), 1);

  // A read of the status area needs room for DRV_STATUS_BYTES. A 2-byte buffer is refused with
  // kBufferTooSmall.
  uint8_t status[DRV_STATUS_BYTES];
  EXPECT_EQ(tw_->drvRead(h_, kDevice, 0, DRV_AREA_STATUS, status, sizeof status), 1);
  EXPECT_EQ(tw_->drvRead(h_, kDevice, 0, DRV_AREA_STATUS, status, 2), code::kBufferTooSmall);

  // Uninitializing a running instance closes the channel, then removes the device, then the
  // channel. The last three lines come in that order.
  EXPECT_EQ(tw_->drvUninitialize(h_), 1);
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "1:[Station 1] Comm. Setting. IP:10.0.0.5, Timeout:250 ms, Reconnect period:10 sec.");
  EXPECT_EQ(lines[1], "1:[Station 1] \xE2\x98\x85 Communication channel is opened successfully");
  EXPECT_EQ(lines[lines.size() - 3], "1:[Station 1] \xE2\x98\x85 Communication channel is closed successfully");
  EXPECT_EQ(lines[lines.size() - 2], "1:[Station 1] Device instance is removed. Name: ZX-3172.");
  EXPECT_EQ(lines[lines.size() - 1], "1:[Station 1]Communication channel instance is removed.");
  {
    std::lock_guard lock(g_mutex);
    // Every line names the library file as its source.
    for (const Line& l : g_lines) EXPECT_EQ(l.source, "libtidewire.so");
  }

  // The handle is gone.
  EXPECT_EQ(tw_->drvStopComm(h_), code::kNoInstance);
  EXPECT_EQ(tw_->drvUninitialize(h_), code::kNoInstance);
  // The handle is already released, so TearDown must not release it again.
  h_ = nullptr;
}

TEST_F(ApiTest, StoppedInstanceRefusesStopAndMonitor) {
  ASSERT_EQ(tw_->drvSetChannelProperty(h_, "Station 1", "TCP\t10.0.0.5,,,,,,"), 1);
  ASSERT_EQ(tw_->drvSetDeviceProperty(h_, kDevice, "ZX-3172", "500\t3540,1"), 1);
  // Before the first start, both stopping and the monitor are refused with kStopped. After one
  // start and stop, stopping is refused again.
  EXPECT_EQ(tw_->drvStopComm(h_), code::kStopped);
  EXPECT_EQ(tw_->drvShowIOMonitor(h_, kDevice, 0), code::kStopped);
  ASSERT_EQ(tw_->drvStartComm(h_), 1);
  ASSERT_EQ(tw_->drvStopComm(h_), 1);
  EXPECT_EQ(tw_->drvStopComm(h_), code::kStopped);
}

TEST_F(ApiTest, ShortTcpPropertyIsRefusedButSetsTheBusType) {
  // The result is 0, yet the channel keeps the TCP bus type. The logged IP is empty, so the
  // address was not taken.
  EXPECT_EQ(tw_->drvSetChannelProperty(h_, "Station 1", "TCP\t10.0.0.5,502"), 0);
  EXPECT_EQ(tw_->drvStartComm(h_), 1);  // TCP, not Offline
  EXPECT_EQ(Lines()[0],
            "0:[Station 1]Parameter count of TcpCommSetting does not 7. Contact the dealer. "
            "CommPara: 10.0.0.5,502.");
  EXPECT_EQ(Lines()[1], "1:[Station 1] Comm. Setting. IP:, Timeout:250 ms, Reconnect period:10 sec.");
}

TEST_F(ApiTest, UnknownDeviceIds) {
  ASSERT_EQ(tw_->drvSetChannelProperty(h_, "Station 1", "TCP\t10.0.0.5,,,,,,"), 1);
  ASSERT_EQ(tw_->drvSetDeviceProperty(h_, kDevice, "ZX-3172", "500\t3540,1"), 1);
  const intptr_t unknown = kDevice + 0x100000000;  // differs only above 32 bits
  uint8_t buffer[8] = {};
  int16_t in = 0, out = 0;
  ModuleEntry adapter{0, "NA", "Adapter", 0, "", "", 0, 0, ""};
  // Each result is computed while the array is initialized. Braced initializers run in order, so
  // log line i belongs to case i.
  struct Case {
    const char* name;
    int result;
    int expected;
    std::string line;
  };
  auto not_exist = [](const char* call) {
    return std::string("0:[Station 1] The device does not exist. Call function: ") + call + ".";
  };
  // Clearing here leaves exactly one line per case in the log.
  ClearLines();
  const Case cases[] = {
      {"SetModuleList", tw_->drvSetModuleList(h_, unknown, &adapter, 1), -7101, not_exist("SetModuleList")},
      {"SetProcessImgMode", tw_->drvSetProcessImgMode(h_, unknown, 0, 0), -7101,
       not_exist("SetProcessImgMode")},
      {"ShowAddresMap", tw_->drvShowAddresMap(h_, unknown, 0, &in, &out, 0), -7101,
       not_exist("ShowAddresMap")},
      {"ShowSpecialPara", tw_->drvShowSpecialPara(h_, unknown, "", 0), 0, not_exist("ShowSpecialPara")},
      {"Read", tw_->drvRead(h_, unknown, 0, 0, buffer, sizeof buffer), -7101,
       "0:[Station 1]Device index argument is invalid.. Func: DASF_Read"},
      {"WriteByte", tw_->drvWriteByte(h_, unknown, 0, 0, buffer, 0, 2), -7101, not_exist("WriteByte")},
      {"SendSpecialCmd", tw_->drvSendSpecialCmd(h_, unknown, 0), -7101, not_exist("SendSpecialCmd")},
      {"RemoveDevice", tw_->drvRemoveDevice(h_, unknown), 1,
       "0:[Station 1] Cannot search device instance in DASF_RemovedDevice."},
      {"GetIOConfig", tw_->drvGetIOConfig(h_, unknown) == nullptr ? -1 : 1, -1,
       "0:[Station 1]Device index argument is invalid.. Func: DASF_GetIOConfig"},
      {"GetAddresMap", tw_->drvGetAddresMap(h_, unknown, 0) == nullptr ? -1 : 1, -1,
       not_exist("GetAddresMap")},
  };
  const auto lines = Lines();
  // Every call on the unknown id logs one line, including RemoveDevice, which still returns 1.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(cases[i].result, cases[i].expected);
    EXPECT_EQ(lines[i], cases[i].line);
  }
  // While running, the monitor for the unknown id gives -7101, and the special parameters of the
  // known device give 1.
  ASSERT_EQ(tw_->drvStartComm(h_), 1);
  EXPECT_EQ(tw_->drvShowIOMonitor(h_, unknown, 0), -7101);
  EXPECT_EQ(tw_->drvShowSpecialPara(h_, kDevice, "", 0), 1);
}

// The callback enters the library again: on the caller's thread (lines of
// drvStartComm) and on the monitoring thread (a channel that cannot open).
struct Reentry {
  Tidewire* tw = nullptr;
  TidewireHandle h = nullptr;
  intptr_t device = 0;
  std::mutex mutex;
  std::map<std::string, int> results;  // call -> result, from the first line that made it
  // The first line from the monitoring thread sets this. The test waits on it.
  std::promise<void> monitor_done;
  // The monitoring thread's line can come more than once. Setting the promise a second time would
  // throw std::future_error, so only the first line sets it.
  bool monitor_seen = false;
};
// The callback is a plain function pointer with no user data, so it finds its state through this
// global.
Reentry* g_reentry = nullptr;

void ReenteringCallback(int category, const char* source, const char* message) {
  Record(category, source, message);
  Reentry& r = *g_reentry;
  // emplace keeps the first result for each call and ignores later ones.
  auto note = [&](const std::string& call, int result) {
    std::lock_guard lock(r.mutex);
    r.results.emplace(call, result);
  };
  const std::string line = message;
  uint8_t buffer[DRV_STATUS_BYTES];
  const uint8_t data[1] = {0};
  // drvStartComm logs this line on the caller's thread.
  if (line.find("Comm. Setting") != std::string::npos) {
    note("caller drvRead", (*r.tw)->drvRead(r.h, r.device, 0, DRV_AREA_STATUS, buffer, sizeof buffer));
    note("caller drvShowIOMonitor", (*r.tw)->drvShowIOMonitor(r.h, r.device, 0));
  } else if (line.find("Channel cannot communicate") != std::string::npos) {
    note("monitor drvRead", (*r.tw)->drvRead(r.h, r.device, 0, DRV_AREA_STATUS, buffer, sizeof buffer));
    note("monitor drvWriteByte", (*r.tw)->drvWriteByte(r.h, r.device, 4, DRV_AREA_OUTPUT, data, 0, 1));
    AddrMapRecord* map = (*r.tw)->drvGetAddresMap(r.h, r.device, 0);
    note("monitor drvGetAddresMap", map != nullptr);
    note("monitor drvFreeGetAddresMap", (*r.tw)->drvFreeGetAddresMap(r.h, map));
    note("monitor drvSetLogOption", (*r.tw)->drvSetLogOption(1, 1, 1, 1));
    // The calls run in a fixed order. Uninitialize is refused on this thread, then stop ends the
    // monitoring, so the start after it is refused too.
    note("monitor drvUninitialize", (*r.tw)->drvUninitialize(r.h));
    note("monitor drvStopComm", (*r.tw)->drvStopComm(r.h));
    note("monitor drvStartComm", (*r.tw)->drvStartComm(r.h));
    bool first = false;
    {
      std::lock_guard lock(r.mutex);
      first = !r.monitor_seen;
      r.monitor_seen = true;
    }
    // The promise is set outside the lock.
    if (first) r.monitor_done.set_value();
  }
}

TEST_F(ApiTest, TheLogCallbackMayCallTheLibrary) {
  Reentry reentry;
  reentry.tw = &tw_;
  reentry.h = h_;
  reentry.device = kDevice;
  g_reentry = &reentry;
  // Nothing listens on the port: the monitoring thread cannot open the channel.
  FakeModbusServer closed;
  // The port is taken from a server that is then stopped, so every connect to it is refused.
  const std::string property = "TCP\t127.0.0.1," + std::to_string(closed.port()) + ",250,,,,";
  closed.Stop();
  ASSERT_EQ(tw_->drvSetChannelProperty(h_, "Station 1", property.c_str()), 1);
  ASSERT_EQ(tw_->drvSetDeviceProperty(h_, kDevice, "ZX-3172", "100\t3540,5"), 1);
  ModuleEntry adapter{0, "NA", "Adapter", 0, "", "", 0, 0, ""};
  ASSERT_EQ(tw_->drvSetModuleList(h_, kDevice, &adapter, 1), 1);
  // The reentering callback goes in only after the configuration is done, so only lines from
  // drvStartComm onward call the library back.
  tw_->drvSetFuncPtr(&ReenteringCallback);
  ASSERT_EQ(tw_->drvStartComm(h_), 1);
  // Waits up to 10 s for the monitoring thread's first line.
  ASSERT_EQ(reentry.monitor_done.get_future().wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
  tw_->drvSetFuncPtr(&Record);
  // The stop from the callback ended the monitoring; the instance stays usable.
  EXPECT_EQ(tw_->drvStopComm(h_), code::kStopped);
  EXPECT_EQ(tw_->drvStartComm(h_), 1);
  EXPECT_EQ(tw_->drvStopComm(h_), 1);
  g_reentry = nullptr;

  // The lock keeps the reads of results in step with the callback's writes.
  std::lock_guard lock(reentry.mutex);
  const std::map<std::string, int> expected = {
      {"caller drvRead", 1},                  // the status while running
      {"caller drvShowIOMonitor", 1},
      {"monitor drvRead", 1},
      {"monitor drvWriteByte", 0},            // the device does not communicate
      {"monitor drvGetAddresMap", 1},
      {"monitor drvFreeGetAddresMap", 1},
      {"monitor drvSetLogOption", 1},
      {"monitor drvUninitialize", 0},         // refused: the thread cannot join itself
      {"monitor drvStopComm", 1},
      {"monitor drvStartComm", 0},            // refused on the thread that is ending
  };
  EXPECT_EQ(reentry.results, expected);
  // The refused uninitialize logs its reason as a category 0 line.
  EXPECT_TRUE(Logged("0:[Station 1]The operation cannot be called from the log callback of the "
                     "instance's monitoring thread.. Func: DASF_Uninitialize"));
}

TEST_F(ApiTest, RefusedModuleListsKeepThePreviousOne) {
  ASSERT_EQ(tw_->drvSetChannelProperty(h_, "Station 1", "TCP\t10.0.0.5,,,,,,"), 1);
  ASSERT_EQ(tw_->drvSetDeviceProperty(h_, kDevice, "ZX-3172", "500\t3540,1"), 1);
  const ModuleEntry good[] = {
      {0, "NA", "Adapter", 0, "", "", 0, 0, ""},
      {1, "IO", "01: DI", 0, "", "", 2, 0, "SDI,A,1,0,16,0,10,DI,1"},
      {2, "IO", "02: DO", 0, "", "", 0, 1, "SDO,8,0,1,0,8,11,DO,2"},
      {3, "IO", "03: PS", 0, "", "", 0, 0, "SPS,X,0,0,0,0,12,PS,-1"},
  };
  // This good list, with its four slots, must stay in place through every refused list below.
  ASSERT_EQ(tw_->drvSetModuleList(h_, kDevice, good, std::size(good)), 1);
  // Two modules with one ordinal: a read of that module would copy both into
  // room for one.
  const ModuleEntry twice[] = {good[0], good[1], {2, "IO", "02: DI", 0, "", "", 4, 0, "SDI,A,1,0,32,0,11,DI,1"}};
  // These lists differ from the good ones only in the last field of a module string. The reasons
  // show 0 and -2 refused as ordinals, while the good list's -1 is accepted.
  const ModuleEntry zero[] = {good[0], {1, "IO", "01: DI", 0, "", "", 2, 0, "SDI,A,1,0,16,0,10,DI,0"}};
  const ModuleEntry below[] = {good[0], {1, "IO", "01: DI", 0, "", "", 2, 0, "SDI,A,1,0,16,0,10,DI,-2"}};
  struct Case {
    const ModuleEntry* entries;
    size_t count;
    const char* reason;
  };
  // A null entry pointer with a nonzero count is refused before any entry is read.
  const Case cases[] = {
      {nullptr, 3, "No entries were given."},
      {twice, std::size(twice), "Two modules have the ordinal 1."},
      {zero, std::size(zero), "The module in slot 1 has the ordinal 0."},
      {below, std::size(below), "The module in slot 1 has the ordinal -2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ClearLines();
    // Each refused list returns -7106 and logs exactly one line with its reason. The address map
    // still shows the four slots of the good list.
    EXPECT_EQ(tw_->drvSetModuleList(h_, kDevice, c.entries, c.count), -7106);
    EXPECT_EQ(Lines(), std::vector<std::string>{std::string("0:[Station 1] Module list is invalid. ") +
                                                c.reason + " Func: DASF_SetModuleList."});
    AddrMapRecord* map = tw_->drvGetAddresMap(h_, kDevice, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->slot_count, 4u);  // the adapter and the three modules of the good list
    tw_->drvFreeGetAddresMap(h_, map);
  }
  EXPECT_EQ(tw_->drvSetModuleList(h_, kDevice, nullptr, 0), 1);  // an empty list is a list
}

TEST_F(ApiTest, LogSwitchesSelectCategories) {
  // The log switches are global, not tied to an instance; the next SetUp turns all four on again.
  // With only the second switch on, category 1 lines are dropped.
  tw_->drvSetLogOption(0, 1, 0, 0);
  ASSERT_EQ(tw_->drvSetChannelProperty(h_, "Station 1", "TCP\t10.0.0.5,,,,,,"), 1);
  ASSERT_EQ(tw_->drvStartComm(h_), 1);           // category 1 lines
  // Device 1 was never set, yet the result is kRunning. The running check comes before the device
  // lookup.
  EXPECT_EQ(tw_->drvSetProcessImgMode(h_, 1, 0, 0), code::kRunning);  // category 0
  ASSERT_EQ(tw_->drvStopComm(h_), 1);
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "0:[Station 1]The operation does not work during RUNNING. Func: "
                         "DASF_SetProcessImgMode"});
}

TEST_F(ApiTest, ScanGivesAListOrNullWithTheReason) {
  // An unknown comm type gives null, and so does a property with the wrong field count. Each logs
  // one category 0 line.
  EXPECT_EQ(tw_->drvStartAutoScan(h_, 0, 9, 100, "", ""), nullptr);
  EXPECT_EQ(tw_->drvStartAutoScan(h_, 0, DRV_BUS_RS485, 0, "1,1:1,3", ""), nullptr);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "0:[Bug] Invalid Comm Type. enCommType: 9. Func: DASF_StartAutoScan",
                         "0:[Bug] Parameter count of communication does not 3. Contact the dealer. CommPara: 1,1:1,3."}));
  // Nobody answers on a private port: an empty list, never null.
  setenv("TIDEWIRE_SCAN_NET", "discovery=9;local=0;broadcast=127.255.255.255", 1);
  ConfigRecordList* list = tw_->drvStartAutoScan(h_, 0, DRV_BUS_TCP, 200, "", "127.0.0.1");
  // The variable is removed at once, so it cannot reach later scans.
  unsetenv("TIDEWIRE_SCAN_NET");
  ASSERT_NE(list, nullptr);
  // With no answers the scan gives an empty list, not null. It is freed through drvFreeAutoScan,
  // which returns 1.
  EXPECT_EQ(list->count, 0u);
  EXPECT_EQ(tw_->drvFreeAutoScan(h_, list), 1);
  EXPECT_EQ(Lines().back(),
            "1:[Warning] Scan result is none. You must first set IP address of network adapters. Func: ScanTCPNA");
}

TEST_F(ApiTest, FreeFunctionsAcceptNullAndStaleHandles) {
  EXPECT_EQ(tw_->drvFreeGetIOConfig(h_, nullptr), 1);
  EXPECT_EQ(tw_->drvFreeGetAddresMap(h_, nullptr), 1);
  EXPECT_EQ(tw_->drvFreeAutoScan(nullptr, nullptr), 1);
  int not_an_instance = 0;
  // A handle made from a local int's address must be recognized as no instance. The int must not
  // be written through it.
  auto* stale = reinterpret_cast<TidewireHandle>(&not_an_instance);
  EXPECT_EQ(tw_->drvStartComm(stale), code::kNoInstance);
  EXPECT_EQ(tw_->drvGetIOConfig(stale, 1), nullptr);
  EXPECT_EQ(not_an_instance, 0);
}

TEST_F(ApiTest, SpecialCommandsAgainstAStation) {
  FakeModbusServer server;
  UseServer(server.port());
  EXPECT_EQ(tw_->drvSendSpecialCmd(h_, kDevice, 0), 1);
  EXPECT_EQ(tw_->drvSendSpecialCmd(h_, kDevice, 1), 1);
  // Command 2 returns 0 and sends no request, which leaves two requests in the log.
  EXPECT_EQ(tw_->drvSendSpecialCmd(h_, kDevice, 2), 0);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.unit, 5);
    // Both requests use function 8 and unit 5, the node from the device property.
    EXPECT_EQ(r.function, 8);
  }
  EXPECT_EQ(requests[0].data, (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00}));
  EXPECT_EQ(requests[1].data, (std::vector<uint8_t>{0x00, 0x0A, 0x00, 0x00}));
  // Every command opens its own connection and closes it again.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Three calls give three connections, and command 2 opened one too. The sleep gives the server
  // time to count the last one.
  EXPECT_EQ(server.connections(), 3);
}

TEST_F(ApiTest, SpecialCommandFaults) {
  FakeModbusServer server;
  UseServer(server.port());
  struct Case {
    Fault fault;
    uint8_t exception;
    int expected;
    const char* description;  // the ErrDesc of the log line, null for success
  };
  // Split and stale answers still succeed and log nothing. Exception codes 1 to 6 become -8001 to
  // -8006, and a wrong unit becomes -8007.
  const Case cases[] = {
      {Fault::Split, 0, 1, nullptr},
      {Fault::Stale, 0, 1, nullptr},
      {Fault::Exception, 1, -8001, tidewire::text::kIllegalFunction},
      {Fault::Exception, 2, -8002, tidewire::text::kIllegalDataAddress},
      {Fault::Exception, 3, -8003, tidewire::text::kIllegalDataValue},
      {Fault::Exception, 4, -8004, tidewire::text::kAdapterFailure},
      {Fault::Exception, 5, -8005, tidewire::text::kAcknowledge},
      {Fault::Exception, 6, -8006, tidewire::text::kAdapterBusy},
      {Fault::WrongUnit, 0, -8007, tidewire::text::kUnitMismatch},
      {Fault::Close, 0, 0, "Ethernet Error. Code: 0. Desc: Undefined."},
      {Fault::Silence, 0, -9103, "Ethernet Error. Code: -9103. Desc: Operation timeout."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The fault applies to the requests that follow, until it is set again.
    server.SetFault(c.fault, c.exception);
    ClearLines();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tw_->drvSendSpecialCmd(h_, kDevice, 0), c.expected);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // A silent server costs the channel's 250 ms response timeout, less a small margin, and less
    // than a second.
    if (c.fault == Fault::Silence) {
      EXPECT_GE(elapsed, std::chrono::milliseconds(245));
      EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
    }
    if (c.description == nullptr) {
      EXPECT_TRUE(Lines().empty());
    } else {
      EXPECT_EQ(Lines(), std::vector<std::string>{"0:[Station 1] DiagCmd is fail. ErrCode: " +
                                                  std::to_string(c.expected) +
                                                  ". ErrDesc: " + c.description});
    }
  }
  server.Stop();
  ClearLines();
  // With the server stopped, the connect is refused. The call returns 0 and logs the -10061 error.
  EXPECT_EQ(tw_->drvSendSpecialCmd(h_, kDevice, 0), 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "0:[Station 1] Open connection is failed. Because Ethernet Error. Code: "
                         "-10061. Desc: Connection is refused. Func: DASF_SendSpecialCmd"});
}

// A simulated station with three modules, served in this process.
TEST_F(ApiTest, ReadsTheStationConfiguration) {
  stationsim::StationConfig config;
  config.adapter_model = "ZX-3172";
  config.product_code = 0x3540;
  // The station's inputs are not live.
  config.live_inputs = false;
  for (const uint16_t code : {0x1111, 0x2222, 0x3333}) {
    stationsim::ModuleConfig module;
    module.model = "ZX-" + std::to_string(code);
    module.product_code = code;
    module.category = "SDI";
    module.priority = "A";
    module.input_bytes = 1;
    config.modules.push_back(module);
  }
  std::string error;
  const std::shared_ptr<stationsim::Station> station = stationsim::Station::Create(config, &error);
  ASSERT_TRUE(station) << error;
  stationsim::TcpServer server;
  // AddStation and Start return an error text only on failure. Port 0 lets the server pick a free
  // port, and Port(0) reads it back.
  ASSERT_FALSE(server.AddStation(station, "127.0.0.1", 0).has_value());
  ASSERT_FALSE(server.Start().has_value());
  UseServer(server.Port(0));
  // GetIOConfig makes two function-4 reads: one register at 0x1110, then four at 0x1113.
  ConfigRecord* record = tw_->drvGetIOConfig(h_, kDevice);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->product_code, 0x3540);
  ASSERT_EQ(record->module_count, 3u);
  EXPECT_EQ(record->modules[0].product_code, 0x1111);
  EXPECT_EQ(record->modules[2].product_code, 0x3333);
  // Text fields the station does not fill come back as empty strings, never null.
  for (const char* text : {record->text, record->address, record->mac, record->mask, record->gateway,
                           record->modules[1].text}) {
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }
  EXPECT_EQ(tw_->drvFreeGetIOConfig(h_, record), 1);
  const std::vector<stationsim::RequestRecord> requests = station->RequestLog();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.unit, 5);
    EXPECT_EQ(r.function, 4);
  }
  EXPECT_EQ(requests[0].address, 0x1110);
  EXPECT_EQ(requests[0].quantity, 1);
  EXPECT_EQ(requests[1].address, 0x1113);
  EXPECT_EQ(requests[1].quantity, 4) << "the product codes: the adapter's and one per module";

  // After this fault, the next read fails with -8002. GetIOConfig then gives null and logs one
  // line with the code.
  ASSERT_EQ(station->ApplyFault("exception", "4:0x1110:2"), std::nullopt);
  EXPECT_EQ(tw_->drvGetIOConfig(h_, kDevice), nullptr);
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         std::string("0:[Station 1] Cannot read. GetIOConfig. ErrCode: -8002. Desc: ") +
                         tidewire::text::kIllegalDataAddress});
}

}  // namespace
