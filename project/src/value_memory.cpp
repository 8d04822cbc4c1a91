// The nodes' value memories: selecting a memory by its tag and handing typed
// values to the one writer and reader of byte images (catalog/value_codec).
#include <algorithm>

#include "core/hex.h"
#include "core/log.h"
#include "core/text.h"
#include "project/messages.h"
#include "project/nodes.h"

namespace kestrion {
namespace {

// Function names passed to log messages and codec options to show where a value was written or
// read.
constexpr const char* kSetFunc = "SetUsrValToPrjMemory";
constexpr const char* kGetFunc = "GetUsrValFromPrjMemory";
constexpr const char* kOnlineFunc = "GetUsrValFromOnlineMemory";
constexpr const char* kLoadFunc = "GetParaIOSetValFromProject";

void LogError(const std::string& line) { LogKestrion(LogCategory::Error, line); }

bool KnownTag(std::string_view tag) {
  // Tags compare case-insensitively, and only these three memories exist.
  return EqualsNoCase(tag, kMemoryPara) || EqualsNoCase(tag, kMemoryOutput) || EqualsNoCase(tag, kMemoryMonInit);
}

}  // namespace

std::vector<uint8_t>* Node::Memory(std::string_view tag) {
  // Reuses the const lookup; the pointer it returns is to this node's own members.
  return const_cast<std::vector<uint8_t>*>(static_cast<const Node*>(this)->Memory(tag));
}

const std::vector<uint8_t>* Node::Memory(std::string_view tag) const {
  const std::vector<uint8_t>* memory = nullptr;
  if (EqualsNoCase(tag, kMemoryPara)) memory = &para_;
  else if (EqualsNoCase(tag, kMemoryOutput)) memory = &output_;
  else if (EqualsNoCase(tag, kMemoryMonInit) && IsType(kTagNA)) memory = &mon_init_;
  // An empty memory is returned as null, so callers treat an unsized memory like a missing one.
  return memory && !memory->empty() ? memory : nullptr;
}

ValueResult Node::WriteValue(std::string_view value, std::string_view tag, const ValueAddress& address,
                             ValueForm form, const LinearMap* conversion) {
  const std::string tag_text(tag);
  if (!KnownTag(tag)) {
    LogError(StrFormat(prjmsg::kInvalidTag, tag_text.c_str(), kSetFunc));
    return ValueResult::Rejected;
  }
  // Monitoring-init on a node of another type returns OutsideMemory without a log line, unlike an
  // unknown tag.
  if (EqualsNoCase(tag, kMemoryMonInit) && !IsType(kTagNA)) return ValueResult::OutsideMemory;
  std::vector<uint8_t>* memory = Memory(tag);
  if (memory == nullptr) {
    LogError(StrFormat(prjmsg::kSourceNull, tag_text.c_str(), kSetFunc));
    return ValueResult::OutsideMemory;
  }
  ValueWriteOptions options;
  options.memory_order = GetMemoryOrder();
  // Raw forms of Float16 apply to output values only; parameters are always
  // written as engineering values.
  options.form = EqualsNoCase(tag, kMemoryOutput) ? form : ValueForm::Normal;
  options.conversion = conversion;
  options.func = kSetFunc;
  return WriteTypedValue(*memory, address, value, options);
}

ValueResult Node::ReadValue(std::string& out, std::string_view tag, std::string_view caller, ValueForm form,
                            const ValueAddress& address, const LinearMap* conversion) const {
  out.clear();
  const std::string tag_text(tag), caller_text(caller);
  if (!KnownTag(tag)) {
    LogError(StrFormat(prjmsg::kInvalidTagRead, tag_text.c_str(), caller_text.c_str(), kGetFunc));
    return ValueResult::Rejected;
  }
  if (EqualsNoCase(tag, kMemoryMonInit) && !IsType(kTagNA)) return ValueResult::OutsideMemory;
  const std::vector<uint8_t>* memory = Memory(tag);
  if (memory == nullptr) {
    LogError(StrFormat(prjmsg::kSourceNullRead, tag_text.c_str(), caller_text.c_str(), kGetFunc));
    return ValueResult::OutsideMemory;
  }
  ValueReadOptions options;
  options.memory_order = GetMemoryOrder();
  // Reads use the requested form for every memory, unlike writes.
  options.form = form;
  options.source = ValueSource::Project;
  options.conversion = conversion;
  options.caller = caller;
  options.func = kGetFunc;
  return ReadTypedValue(*memory, address, out, options);
}

ValueResult ReadValueFromBytes(std::string& out, std::span<const uint8_t> source, std::string_view caller,
                               ValueForm form, const ValueAddress& address, int memory_order,
                               const LinearMap* conversion, std::string_view item_key) {
  out.clear();
  // Online bytes come from the caller rather than a node; an empty buffer is refused before
  // decoding.
  if (source.empty()) {
    LogError(StrFormat(prjmsg::kSourceNullOnline, std::string(caller).c_str(), kOnlineFunc));
    return ValueResult::OutsideMemory;
  }
  ValueReadOptions options;
  options.memory_order = memory_order;
  options.form = form;
  options.source = ValueSource::Online;
  options.conversion = conversion;
  options.caller = caller;
  options.func = kOnlineFunc;
  options.item_key = item_key;
  return ReadTypedValue(source, address, out, options);
}

MemoryLoad Node::LoadMemoryFromHex(std::string_view tag, std::string_view hex_text, int catalog_length,
                                   std::span<const uint8_t> default_image) {
  // Non-device nodes hold no images and are left untouched.
  if (!IsDevice()) return MemoryLoad::NotDevice;
  const std::string_view text = Trim(hex_text);
  const std::string tag_text(tag);
  if (!KnownTag(tag) || (EqualsNoCase(tag, kMemoryMonInit) && !IsType(kTagNA))) {
    LogError(StrFormat(prjmsg::kInvalidTag, tag_text.c_str(), kLoadFunc));
    return MemoryLoad::UnknownTag;
  }
  std::vector<uint8_t>* memory = Memory(tag);
  // Empty text restores defaults. The parameter image takes default_image only when the sizes
  // match exactly, outputs are zeroed, and the monitoring-init image is left as it is. The result
  // is Defaulted even when nothing changed.
  if (text.empty()) {
    if (catalog_length > 0 && memory != nullptr) {
      if (EqualsNoCase(tag, kMemoryPara)) {
        if (default_image.size() == memory->size()) std::copy(default_image.begin(), default_image.end(), memory->begin());
      } else if (EqualsNoCase(tag, kMemoryOutput)) {
        std::fill(memory->begin(), memory->end(), 0);
      }
    }
    return MemoryLoad::Defaulted;
  }
  // The text must hold exactly two hex digits per byte, and the image must already have the
  // catalog length; a 4-byte image needs 8 digits.
  if (catalog_length <= 0 || memory == nullptr ||
      text.size() != 2 * static_cast<size_t>(catalog_length) || memory->size() != static_cast<size_t>(catalog_length)) {
    LogError(StrFormat(prjmsg::kMismatchLength, tag_text.c_str(), kLoadFunc));
    return MemoryLoad::LengthMismatch;
  }
  const size_t n = memory->size();
  // The text lists the last byte first: for a 2-byte image, "A1B2" puts B2 at index 0 and A1 at
  // index 1.
  for (size_t k = 0; k < n; ++k) (*memory)[n - 1 - k] = HexPairToByte(text.substr(2 * k, 2));
  return MemoryLoad::Loaded;
}

std::string Node::HexImageText(std::string_view tag) const {
  if (!IsDevice()) return {};
  const std::vector<uint8_t>* memory = Memory(tag);
  // Gives empty text for a non-device node or a memory that is missing or empty.
  return memory ? BytesToHexLastFirst(*memory) : std::string();
}

}  // namespace kestrion
