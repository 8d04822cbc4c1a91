/*
 * Stands in for the driver library in tests. Load hands out a function table whose entries record
 * each call into the active FakeDriver, with handles and numbers turned into text, and then return
 * scripted results. The entry functions reach that fake only through g_active, so a FakeDriver
 * must exist before any entry is called. Nested fakes must be destroyed in reverse order to
 * restore the previous one. Running handles and the live instance and table counts let tests check
 * start, stop and teardown order, and Names and CallsOf query the log.
 */
#include "online_testing/fake_driver.h"

#include <algorithm>
#include <cstring>

namespace kestrion::test {
namespace {

// Set by the FakeDriver constructor and restored by its destructor; every entry function assumes
// it is set.
FakeDriver* g_active = nullptr;

std::string Text(const char* text) { return text ? text : ""; }
std::string Num(int64_t value) { return std::to_string(value); }

void Record(std::string function, std::vector<std::string> args) {
  g_active->calls.push_back({std::move(function), std::move(args)});
}

// A handle appears in the log as "h" plus its integer value, so handle 3 prints as "h3".
std::string H(TidewireHandle handle) { return g_active->HandleText(handle); }

// --- the table's functions, named as the entry points they stand for ---

namespace entry {

int drvSetFuncPtr(TidewireLogCallback) {
  Record(__func__, {});
  return g_active->Result(__func__);
}
int drvSetLogOption(int a, int b, int c, int d) {
  Record(__func__, {Num(a), Num(b), Num(c), Num(d)});
  return g_active->Result(__func__);
}
TidewireHandle drvInitialize() {
  Record(__func__, {});
  // A scripted result of 0 makes initialization return a null handle without counting an instance.
  if (g_active->Result(__func__) == 0) return nullptr;
  ++g_active->live_instances;
  return g_active->NewHandle();
}
int drvUninitialize(TidewireHandle h) {
  Record(__func__, {H(h)});
  // A running handle cannot be uninitialized, and neither outcome here consults the scripted
  // results.
  if (g_active->running(h)) return -7007;
  --g_active->live_instances;
  return 1;
}
int drvSetChannelProperty(TidewireHandle h, const char* name, const char* property) {
  Record(__func__, {H(h), Text(name), Text(property)});
  return g_active->Result(__func__);
}
int drvSetDeviceProperty(TidewireHandle h, intptr_t device, const char* model, const char* property) {
  Record(__func__, {H(h), Num(device), Text(model), Text(property)});
  return g_active->Result(__func__);
}
ConfigRecord* drvGetIOConfig(TidewireHandle h, intptr_t device) {
  Record(__func__, {H(h), Num(device)});
  if (!g_active->station) return nullptr;
  // The text fields all point at one static buffer, so drvFreeGetIOConfig deletes only the module
  // array and the record.
  static char empty[] = "";
  auto* record = new ConfigRecord{};
  record->product_code = g_active->station->adapter;
  record->text = record->address = record->mac = record->mask = record->gateway = empty;
  record->module_count = g_active->station->modules.size();
  // Allocates one slot beyond module_count, and only the first module_count slots are filled.
  record->modules = new ModuleId[record->module_count + 1];
  for (size_t i = 0; i < record->module_count; ++i) record->modules[i] = {g_active->station->modules[i], empty};
  return record;
}
int drvFreeGetIOConfig(TidewireHandle h, ConfigRecord* record) {
  Record(__func__, {H(h)});
  if (record) delete[] record->modules;
  delete record;
  return 1;
}
int drvSetModuleList(TidewireHandle h, intptr_t device, const ModuleEntry* entries, size_t count) {
  Record(__func__, {H(h), Num(device), Num(static_cast<int64_t>(count))});
  g_active->module_lists.emplace_back(entries, entries + count);
  std::vector<std::string> names;
  // Each name and description is copied into a string joined with "|", so tests can read them
  // after the call returns.
  for (size_t i = 0; i < count; ++i) names.push_back(Text(entries[i].name) + "|" + Text(entries[i].description));
  g_active->module_names.push_back(names);
  return g_active->Result(__func__);
}
int drvSetProcessImgMode(TidewireHandle h, intptr_t device, int input_mode, int output_mode) {
  Record(__func__, {H(h), Num(device), Num(input_mode), Num(output_mode)});
  return g_active->Result(__func__);
}
AddrMapRecord* drvGetAddresMap(TidewireHandle h, intptr_t device, int slot) {
  Record(__func__, {H(h), Num(device), Num(slot)});
  return g_active->on_address_map ? g_active->on_address_map(device, slot) : nullptr;
}
int drvFreeGetAddresMap(TidewireHandle h, AddrMapRecord* record) {
  Record(__func__, {H(h)});
  if (g_active->on_free_address_map) g_active->on_free_address_map(record);
  return 1;
}
int drvShowAddresMap(TidewireHandle h, intptr_t device, int slot, int16_t*, int16_t*, int) {
  Record(__func__, {H(h), Num(device), Num(slot)});
  return 1;
}
int drvShowProtocolComm(TidewireHandle h, int) {
  Record(__func__, {H(h)});
  return 1;
}
int drvShowSpecialPara(TidewireHandle h, intptr_t device, const char*, int) {
  Record(__func__, {H(h), Num(device)});
  return 1;
}
int drvStartComm(TidewireHandle h) {
  Record(__func__, {H(h)});
  const int result = g_active->Result(__func__);
  // Only a result of exactly 1 marks the handle running, and drvUninitialize, drvRemoveDevice and
  // drvStopComm check that mark.
  if (result == 1) g_active->running_.insert(h);
  return result;
}
int drvRead(TidewireHandle h, intptr_t device, int module, int source, uint8_t* destination, size_t length) {
  Record(__func__, {H(h), Num(device), Num(module), Num(source), Num(static_cast<int64_t>(length))});
  // An on_read hook replaces both the zero fill and the scripted result.
  if (g_active->on_read) return g_active->on_read(device, module, source, destination, length);
  std::memset(destination, 0, length);
  return g_active->Result(__func__);
}
int drvWriteByte(TidewireHandle h, intptr_t device, int module, int target, const uint8_t* data, int, int length) {
  Record(__func__, {H(h), Num(device), Num(module), Num(target), Num(length)});
  // A negative length records an empty payload.
  g_active->writes.push_back({module, target, std::vector<uint8_t>(data, data + std::max(length, 0))});
  if (g_active->on_write) return g_active->on_write(module, target);
  return g_active->Result(__func__);
}
int drvShowIOMonitor(TidewireHandle h, intptr_t device, int) {
  Record(__func__, {H(h), Num(device)});
  return 1;
}
int drvSendSpecialCmd(TidewireHandle h, intptr_t device, int command) {
  Record(__func__, {H(h), Num(device), Num(command)});
  return g_active->Result(__func__);
}
int drvStopComm(TidewireHandle h) {
  Record(__func__, {H(h)});
  // Stopping a handle that is not running fails without consulting the scripted result. After a
  // successful erase, the scripted result is returned.
  if (g_active->running_.erase(h) == 0) return -7008;
  return g_active->Result(__func__);
}
int drvRemoveDevice(TidewireHandle h, intptr_t device) {
  Record(__func__, {H(h), Num(device)});
  return g_active->running(h) ? -7007 : 1;
}
ConfigRecordList* drvStartAutoScan(TidewireHandle h, int, int kind, int time, const char* parameters, const char* host) {
  Record(__func__, {H(h), Num(kind), Num(time), parameters ? parameters : "", host ? host : ""});
  return g_active->scan_result;
}
int drvFreeAutoScan(TidewireHandle h, ConfigRecordList* list) {
  // Logs whether the list being freed is the one drvStartAutoScan handed out.
  Record(__func__, {H(h), list == g_active->scan_result ? "result" : "other"});
  return 1;
}

}  // namespace entry

struct FakeTable : DriverApi {
  FakeDriver* owner = nullptr;
  // Decrements only while its owner is still the active fake. A table released after its fake
  // stops being active changes no count.
  ~FakeTable() {
    if (g_active == owner) --owner->live_tables;
  }
};

}  // namespace

// Saves the previously active fake so that fakes can nest.
FakeDriver::FakeDriver() : previous_(g_active) { g_active = this; }
FakeDriver::~FakeDriver() { g_active = previous_; }

FakeDriver* FakeDriver::Active() { return g_active; }

int FakeDriver::Result(std::string_view function, int fallback) const {
  auto it = results.find(function);
  return it == results.end() ? fallback : it->second;
}

std::string FakeDriver::HandleText(TidewireHandle handle) const {
  return "h" + std::to_string(reinterpret_cast<intptr_t>(handle));
}

TidewireHandle FakeDriver::NewHandle() { return reinterpret_cast<TidewireHandle>(next_handle_++); }

std::shared_ptr<const DriverApi> FakeDriver::Load(const std::filesystem::path& path, std::string* error) {
  loads.push_back(path);
  // Matching is by file name only, so that name fails to load from any directory.
  if (unloadable.count(path.filename().string())) {
    if (error) *error = "cannot open " + path.string();
    return nullptr;
  }
  auto table = std::make_shared<FakeTable>();
  table->owner = this;
// Fills each table field with the recording function of the same name.
#define KESTRION_FAKE_ENTRY(name) table->name = &entry::name;
  KESTRION_DRIVER_FUNCTIONS(KESTRION_FAKE_ENTRY)
#undef KESTRION_FAKE_ENTRY
  // The missing entry points, as dlsym would leave them.
  VisitDriverApi(*table, [&](const char* name, auto& entry) {
    if (missing.count(name)) entry = nullptr;
  });
  // live_tables rises once per loaded table and falls in the FakeTable destructor.
  table->file_name = path.filename().string();
  ++live_tables;
  return table;
}

std::vector<std::string> FakeDriver::Names(std::string_view handle) const {
  std::vector<std::string> names;
  for (const DriverCall& call : calls) {
    // Matches on the first argument, which is the handle text for calls that take a handle. An
    // empty handle returns every call's name.
    if (handle.empty() || (!call.args.empty() && call.args[0] == handle)) names.push_back(call.function);
  }
  return names;
}

std::vector<DriverCall> FakeDriver::CallsOf(std::string_view function) const {
  std::vector<DriverCall> out;
  for (const DriverCall& call : calls) {
    if (call.function == function) out.push_back(call);
  }
  return out;
}

}  // namespace kestrion::test
