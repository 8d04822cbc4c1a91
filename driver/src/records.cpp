/*
 * Builds the C records handed across the library boundary as malloc'd deep copies, and releases
 * them. Each builder starts from calloc, so every pointer and count begins null or zero. It sets a
 * count only once its array exists, and on a throw it passes the half-built record to the matching
 * free function before rethrowing. The free functions therefore accept null at every level and
 * free only as many entries as the counts say.
 */
#include "records.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tidewire {
namespace {

// Copies with malloc so the free functions can release the text with free; failure throws instead
// of returning null.
char* NewText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text, size);
  return copy;
}

// Frees each entry's type name, then the array; a null array does nothing.
void FreeChannels(ChannelAddr* channels, size_t count) {
  if (channels == nullptr) return;
  for (size_t i = 0; i < count; ++i) std::free(channels[i].type_name);
  std::free(channels);
}

// Frees what the record points to, but not the record itself.
void FreeConfigFields(ConfigRecord* record) {
  std::free(record->text);
  std::free(record->address);
  std::free(record->mac);
  std::free(record->mask);
  std::free(record->gateway);
  if (record->modules != nullptr) {
    for (size_t i = 0; i < record->module_count; ++i) std::free(record->modules[i].text);
    std::free(record->modules);
  }
}

}  // namespace

ConfigRecord* NewConfigRecord(const IoConfig& config) {
  auto* record = static_cast<ConfigRecord*>(std::calloc(1, sizeof(ConfigRecord)));
  if (record == nullptr) throw std::bad_alloc();
  try {
    record->product_code = config.adapter;
    // Every text starts empty, so no text field is null on return.
    record->text = NewText("");
    record->address = NewText("");
    record->mac = NewText("");
    record->mask = NewText("");
    record->gateway = NewText("");
    if (!config.modules.empty()) {
      // calloc leaves each module text null until it is set, so a throw in the loop frees only
      // what exists.
      record->modules = static_cast<ModuleId*>(std::calloc(config.modules.size(), sizeof(ModuleId)));
      if (record->modules == nullptr) throw std::bad_alloc();
      record->module_count = config.modules.size();
      for (size_t i = 0; i < config.modules.size(); ++i) {
        record->modules[i].product_code = config.modules[i];
        record->modules[i].text = NewText("");
      }
    }
  } catch (...) {
    FreeConfigRecord(record);
    throw;
  }
  return record;
}

ConfigRecordList* NewConfigRecordList(const std::vector<ScanRecord>& records) {
  auto* list = static_cast<ConfigRecordList*>(std::calloc(1, sizeof(ConfigRecordList)));
  if (list == nullptr) throw std::bad_alloc();
  try {
    if (!records.empty()) {
      list->items = static_cast<ConfigRecord**>(std::calloc(records.size(), sizeof(ConfigRecord*)));
      if (list->items == nullptr) throw std::bad_alloc();
    }
    for (const ScanRecord& found : records) {
      // If this throws, the record has already freed itself and is not in the list.
      ConfigRecord* record = NewConfigRecord(IoConfig{found.product_code, found.modules});
      // The record is listed at once, so a throw below still frees it through the list.
      list->items[list->count++] = record;
      for (auto [field, value] : {std::pair{&record->text, &found.text}, std::pair{&record->address, &found.address},
                                  std::pair{&record->mac, &found.mac}, std::pair{&record->mask, &found.mask},
                                  std::pair{&record->gateway, &found.gateway}}) {
        // The field is nulled between free and NewText, so if NewText throws, the list's free does
        // not free the old text a second time.
        std::free(*field);
        *field = nullptr;
        *field = NewText(value->c_str());
      }
    }
  } catch (...) {
    FreeConfigRecordList(list);
    throw;
  }
  return list;
}

void FreeConfigRecord(ConfigRecord* record) {
  if (record == nullptr) return;
  FreeConfigFields(record);
  std::free(record);
}

void FreeConfigRecordList(ConfigRecordList* list) {
  if (list == nullptr) return;
  if (list->items != nullptr) {
    // Frees the count records listed; slots past it were never filled.
    for (size_t i = 0; i < list->count; ++i) FreeConfigRecord(list->items[i]);
    std::free(list->items);
  }
  std::free(list);
}

void FreeAddrMapRecord(AddrMapRecord* record) {
  if (record == nullptr) return;
  std::free(record->input_mode_text);
  std::free(record->output_mode_text);
  if (record->slot_maps != nullptr) {
    for (size_t i = 0; i < record->slot_count; ++i) {
      SlotMap& slot = record->slot_maps[i];
      std::free(slot.name);
      std::free(slot.model);
      FreeChannels(slot.inputs, slot.input_count);
      FreeChannels(slot.outputs, slot.output_count);
    }
    std::free(record->slot_maps);
  }
  std::free(record);
}

namespace {

ChannelAddr* NewChannels(const std::vector<ChannelAddress>& list) {
  // Empty input gives null, matching a count of zero.
  if (list.empty()) return nullptr;
  auto* channels = static_cast<ChannelAddr*>(std::calloc(list.size(), sizeof(ChannelAddr)));
  if (channels == nullptr) throw std::bad_alloc();
  try {
    for (size_t i = 0; i < list.size(); ++i) {
      channels[i].width_bits = static_cast<uint16_t>(list[i].width);
      channels[i].register_address = list[i].register_address;
      channels[i].bit = list[i].bit;
      channels[i].bit_address = list[i].bit_address;
      channels[i].type_name = NewText(list[i].type.c_str());
    }
  } catch (...) {
    // Frees all list.size() entries; those not yet reached are still null from calloc.
    FreeChannels(channels, list.size());
    throw;
  }
  return channels;
}

}  // namespace

AddrMapRecord* NewAddrMapRecord(const AddressMap& map) {
  auto* record = static_cast<AddrMapRecord*>(std::calloc(1, sizeof(AddrMapRecord)));
  if (record == nullptr) throw std::bad_alloc();
  try {
    record->word_mode = static_cast<int16_t>(map.word_mode);
    record->input_mode = static_cast<int16_t>(map.input_mode);
    record->output_mode = static_cast<int16_t>(map.output_mode);
    record->input_mode_text = NewText(InputModeText(map.input_mode));
    record->output_mode_text = NewText(OutputModeText(map.output_mode));
    if (!map.members.empty()) {
      record->slot_maps = static_cast<SlotMap*>(std::calloc(map.members.size(), sizeof(SlotMap)));
      if (record->slot_maps == nullptr) throw std::bad_alloc();
      // Set before the loop, so a throw frees every slot; the ones not yet reached are all zero.
      record->slot_count = map.members.size();
      for (size_t i = 0; i < map.members.size(); ++i) {
        const SlotAddressMap& from = map.members[i];
        SlotMap& to = record->slot_maps[i];
        to.ordinal = from.ordinal;
        to.number = from.number;
        to.name = NewText(from.name.c_str());
        to.model = NewText(from.model.c_str());
        // If NewChannels throws, inputs stays null and its count stays zero, which the free
        // function skips.
        to.inputs = NewChannels(from.inputs);
        to.input_count = from.inputs.size();
        to.outputs = NewChannels(from.outputs);
        to.output_count = from.outputs.size();
      }
    }
  } catch (...) {
    FreeAddrMapRecord(record);
    throw;
  }
  return record;
}

std::vector<ModuleInfo> CopyModuleEntries(const ModuleEntry* entries, size_t count) {
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  std::vector<ModuleInfo> copy;
  // Null entries give an empty list, whatever count says.
  if (entries == nullptr) return copy;
  copy.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const ModuleEntry& e = entries[i];
    copy.push_back({e.slot, text(e.kind), text(e.name), e.para_bytes, text(e.init_comm_blocks),
                    text(e.freq_comm_blocks), e.input_bytes, e.output_bytes, text(e.description)});
  }
  return copy;
}

}  // namespace tidewire
