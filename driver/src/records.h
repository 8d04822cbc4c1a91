// The C records that cross the library boundary: deep copies made here, released
// only by the free functions here.
#pragma once

#include <cstddef>
#include <vector>

#include "adapter_image.h"
#include "adapter_map.h"
#include "driver_instance.h"
#include "tidewire.h"

namespace tidewire {

// A new record with empty texts; throws std::bad_alloc (nothing leaks).
ConfigRecord* NewConfigRecord(const IoConfig& config);
void FreeConfigRecord(ConfigRecord* record);
void FreeConfigRecordList(ConfigRecordList* list);
// A new list of scan records; throws std::bad_alloc (nothing leaks).
ConfigRecordList* NewConfigRecordList(const std::vector<ScanRecord>& records);
void FreeAddrMapRecord(AddrMapRecord* record);
// A new record of map; throws std::bad_alloc (nothing leaks).
AddrMapRecord* NewAddrMapRecord(const AddressMap& map);

// Copies the host's module list; null strings become empty.
std::vector<ModuleInfo> CopyModuleEntries(const ModuleEntry* entries, size_t count);

}  // namespace tidewire
