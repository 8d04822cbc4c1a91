// The adapter's register map: model rules, the named register blocks, the
// module records and their process image layout, and the address map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapter_image.h"
#include "log_sink.h"

namespace tidewire {

// Fixed registers.
namespace reg {
inline constexpr uint16_t kSlotCount = 0x1110;
inline constexpr uint16_t kProductCodes = 0x1113;
inline constexpr uint16_t kCommand = 0x111A;
inline constexpr uint16_t kAdapterParameters = 0x2811;
inline constexpr uint16_t kModuleParametersBase = 0x1FF1;  // + 0x20 x ordinal
inline constexpr uint16_t kCommandParaBegin = 0x0400;
inline constexpr uint16_t kCommandParaEnd = 0x0100;
// Registers some adapters lack (answered by the driver for them).
inline constexpr uint16_t kWatchdogTime = 0x1020;
inline constexpr uint16_t kIoUpdateTime = 0x1028;
inline constexpr uint16_t kInputMode = 0x1114;
inline constexpr uint16_t kOutputMode = 0x1115;
}  // namespace reg

// The most slots a station can report.
inline constexpr int kMaxSlots = 124;
// The communication id whose parameter writes are bracketed by the command register.
inline constexpr uint16_t kBracketedCommId = 13632;

inline uint16_t ModuleParameterRegister(int ordinal) {
  return static_cast<uint16_t>(reg::kModuleParametersBase + 0x20 * ordinal);
}

// Model rules. The product number is the four characters after the first '-',
// the family letters the two characters before it.
std::string ProductNumber(std::string_view model);
std::string FamilyLetters(std::string_view model);
bool HasBuiltInIo(std::string_view model);
bool IsModularFamily(std::string_view model);
bool FakesMissingRegisters(std::string_view model);

// Sets the defaults of a model: bases, built-in I/O, the register blocks.
void ApplyModel(AdapterImage& image, const std::string& model);

// Builds the module records, the Init-CommBlock selection, the layout, the image
// sizes and the buffers from the host's list. Result 1.
int BuildModuleList(AdapterImage& image, const std::vector<ModuleInfo>& list,
                    const std::string& label, const LogFn& log);

// Why a module list cannot be used, or empty when it can: every module entry
// needs its own ordinal, positive, or -1 for a module without data.
std::string ModuleListProblem(const std::vector<ModuleInfo>& list);

// Selects the blocks of an Init-CommBlock text; false at the first bad entry.
bool SelectCommBlocks(AdapterImage& image, const std::string& text);

// Image modes and their texts.
const char* InputModeText(int mode);
const char* OutputModeText(int mode);
inline bool HasStatusWord(int input_mode) { return input_mode == 0 || input_mode == 1; }

// The position of a module in the image of the given mode (plain positions in
// byte mode); invalid for an unknown mode.
std::optional<ImagePos> InputPosition(const AdapterImage& image, const ModuleRecord& m, int mode);
std::optional<ImagePos> OutputPosition(const AdapterImage& image, const ModuleRecord& m, int mode);

// The bases of one operation on module m: the stored bases, or for the modular
// family the pair its type digit selects. Null for a module without a category.
std::optional<ImageBases> OperationBases(const AdapterImage& image, const ModuleRecord* m);

struct SlotAddressMap {
  int ordinal = 0;
  int number = 0;
  std::string name;
  std::string model;
  std::vector<ChannelAddress> inputs, outputs;
};
struct AddressMap {
  int word_mode = 1;
  int input_mode = 0;
  int output_mode = 0;
  std::vector<SlotAddressMap> members;
};

// The address map for slot (below 1: the adapter and every module) in the given
// modes; null with a log line for an unknown mode.
std::optional<AddressMap> BuildAddressMap(const AdapterImage& image, int slot, int input_mode,
                                          int output_mode, const std::string& label,
                                          const LogFn& log);

// Copies bit_count bits starting at bit `from` of src (bit 0 of byte 0 first)
// into dst starting at its bit 0; the bytes of dst it does not reach stay as they are.
void CopyBits(const uint8_t* src, size_t src_size, size_t from, size_t bit_count, uint8_t* dst,
              size_t dst_size);

}  // namespace tidewire
