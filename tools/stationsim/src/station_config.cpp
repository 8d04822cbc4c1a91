/*
 * Derives adapter traits from a model string, normalises module categories, checks priorities and
 * validates a whole station configuration. TraitsForModel splits the model at its first dash and
 * matches the parts and the model prefix against fixed tables. ValidateConfig builds on those
 * traits and returns the first rule the configuration breaks as a message, or nothing when every
 * check passes.
 */
#include "stationsim/station_config.h"

#include <array>
#include <span>

#include "core/text.h"

namespace stationsim {

namespace {

constexpr std::array<std::string_view, 10> kGroupBProducts = {"3179", "3171", "3172", "3173", "3281",
                                                              "3282", "3283", "3771", "3772", "3773"};
constexpr std::array<std::string_view, 5> kModularModels = {"ZX-3185", "ZR-3185", "ZG-3185", "ZX-3101", "ZG-3101"};
constexpr std::array<std::string_view, 3> kWithoutModeRegisters = {"ZX-3171", "ZX-3172", "ZX-3173"};

bool StartsWithAny(std::string_view model, std::span<const std::string_view> prefixes) {
  for (std::string_view prefix : prefixes) {
    if (kestrion::StartsWithNoCase(model, prefix)) return true;
  }
  return false;
}

}  // namespace

AdapterTraits TraitsForModel(std::string_view model) {
  AdapterTraits traits;
  // Only the first dash counts. For "ZX-3281" the product number is "3281" and the family letters
  // are "ZX". For "X-3281" the letters are just "X". Without a dash both keep their defaults, so
  // the model can never be group B.
  size_t dash = model.find('-');
  if (dash != std::string_view::npos) {
    traits.product_number = std::string(model.substr(dash + 1, 4));
    traits.family_letters = std::string(model.substr(dash >= 2 ? dash - 2 : 0, dash >= 2 ? 2 : dash));
  }
  for (std::string_view p : kGroupBProducts) {
    if (traits.product_number == p) traits.group_b = true;
  }
  traits.family = StartsWithAny(model, kModularModels) ? AdapterFamily::Modular : AdapterFamily::Standard;
  traits.has_mode_registers = !StartsWithAny(model, kWithoutModeRegisters);
  // Example: "ZX-3171" is group B but has no serial method, while a "3281" product gets both the
  // serial method and EtherCAT.
  traits.has_serial_method = traits.group_b && traits.product_number != "3171";
  traits.has_ethercat = traits.group_b && (traits.product_number == "3281" || traits.product_number == "3282" ||
                                           traits.product_number == "3283");
  return traits;
}

std::string ModuleClass(std::string_view category) {
  // A category longer than two characters loses its first character: "8DI" and "DI" both give
  // "DI", and "XDIX" gives nothing. The spelling from the list is returned, not the caller's.
  std::string_view rest = category.size() > 2 ? category.substr(1) : category;
  for (std::string_view c : {"DI", "DO", "AI", "AO"}) {
    if (kestrion::EqualsNoCase(rest, c)) return std::string(c);
  }
  return {};
}

bool IsValidPriority(std::string_view priority) {
  // Surrounding whitespace is ignored; any other value outside this set is invalid.
  for (std::string_view p : {"A", "B", "8", "16", "4", "2"}) {
    if (kestrion::EqualsNoCase(kestrion::Trim(priority), p)) return true;
  }
  return false;
}

// Checks run in this order and only the first failure is reported, so modes are range-checked
// before the fixed-mode rule applies.
std::optional<std::string> ValidateConfig(const StationConfig& config) {
  AdapterTraits traits = TraitsForModel(config.adapter_model);
  if (config.input_mode < 0 || config.input_mode > 3) {
    return kestrion::StrFormat("input image mode %d is not 0 to 3", config.input_mode);
  }
  if (config.output_mode < 0 || config.output_mode > 1) {
    return kestrion::StrFormat("output image mode %d is not 0 or 1", config.output_mode);
  }
  if (!traits.has_mode_registers && (config.input_mode != 2 || config.output_mode != 0)) {
    return kestrion::StrFormat("%s has fixed image modes (input 2, output 0)", config.adapter_model.c_str());
  }
  if (traits.family == AdapterFamily::Modular && (config.own_input_bytes || config.own_output_bytes)) {
    return kestrion::StrFormat("%s: built-in I/O is not supported for the modular adapter family",
                               config.adapter_model.c_str());
  }
  if (config.modules.size() > 124) {
    return kestrion::StrFormat("%zu modules; a station holds at most 124", config.modules.size());
  }
  if (config.memory_order < 0 || config.memory_order > 2) {
    return kestrion::StrFormat("memory order %d is not 0, 1 or 2", config.memory_order);
  }
  if (config.live_step_ms == 0) return std::string("the live step must be at least 1 ms");
  // Parameter areas are 32 registers apart; the adapter's lies above the last.
  int ordinal = 0;
  const ModuleConfig* previous = nullptr;  // the communicating module before this one
  // Only communicating modules own 64-byte parameter areas. A module with more than 64 bytes
  // spills into the next communicating module's area. That is an error only if the next module has
  // parameters: 80 then 10 bytes fails, while 80 then 0 passes. Slots in messages count from 1.
  for (size_t i = 0; i < config.modules.size(); ++i) {
    const ModuleConfig& m = config.modules[i];
    if (m.communicating) {
      ++ordinal;
      if (previous && previous->param_bytes > 64 && m.param_bytes > 0) {
        return kestrion::StrFormat("%s: %u parameter bytes overlap the parameters of slot %zu", previous->model.c_str(),
                                   static_cast<unsigned>(previous->param_bytes), i + 1);
      }
      previous = &m;
    }
    // The size and image-bit checks cover every module, communicating or not.
    if (m.param_bytes > 246) {
      return kestrion::StrFormat("slot %zu (%s): %u parameter bytes; at most 246", i + 1, m.model.c_str(),
                                 static_cast<unsigned>(m.param_bytes));
    }
    if (m.InputBits() > m.input_bytes * 8 || m.OutputBits() > m.output_bytes * 8) {
      return kestrion::StrFormat("slot %zu (%s): more image bits than data bytes", i + 1, m.model.c_str());
    }
  }
  if (ordinal > 64) return kestrion::StrFormat("%d communicating modules; at most 64", ordinal);
  if (config.param_bytes > 246) {
    return kestrion::StrFormat("%u adapter parameter bytes; at most 246", static_cast<unsigned>(config.param_bytes));
  }
  return std::nullopt;
}

}  // namespace stationsim
