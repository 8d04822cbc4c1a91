#include "send_command.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "core/numbers.h"
#include "core/text.h"
#include "messenger.h"

namespace kestrion {
namespace {

using tidewire::MessengerForm;
using tidewire::MessengerProtocol;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kUsageLine =
    "usage: send --tcp IP[:PORT] | --rtu COM [--serial \"9600, 8, NOPARITY, 1\"] --unit N --fc F --address HEX\n"
    "            [--quantity Q] [--data HEX] [--format wordhex|...|float32-dcba] [--swap] [--trim N]";

struct Options {
  MessengerForm form;
  tidewire::DisplayFormat format = tidewire::DisplayFormat::WordHex;
  bool swap = false;
  int trim = 0;
};

// The function list entry of a function code, or -1.
int FunctionIndex(std::string_view code) {
  const std::optional<int64_t> fc = ParseInt(code);
  for (int i = 0; fc && i < tidewire::kMessengerFunctionCount; ++i) {
    if (tidewire::kMessengerFunctions[i].code == *fc) return i;
  }
  return -1;
}

std::optional<Options> ParseOptions(const std::vector<std::string_view>& args) {
  Options o;
  o.form.function_index = -1;
  bool address_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--swap") {
      o.swap = true;
      continue;
    }
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string value(args[++i]);
    if (a == "--tcp") {
      o.form.protocol = MessengerProtocol::Tcp;
      o.form.ip_address = value;
      address_given = true;
    } else if (a == "--rtu") {
      o.form.protocol = MessengerProtocol::Rtu;
      o.form.com_port = StartsWithNoCase(value, "COM") ? value.substr(3) : value;
      address_given = true;
    } else if (a == "--serial") {
      o.form.serial_setting = value;
    } else if (a == "--unit") {
      o.form.slave_id = value;
    } else if (a == "--fc") {
      o.form.function_index = FunctionIndex(value);
      if (o.form.function_index < 0) return std::nullopt;
    } else if (a == "--address") {
      o.form.address = value;
    } else if (a == "--quantity") {
      o.form.quantity = value;
    } else if (a == "--data") {
      o.form.send_data = value;
    } else if (a == "--format") {
      const std::optional<tidewire::DisplayFormat> format = tidewire::DisplayFormatByName(value);
      if (!format) return std::nullopt;
      o.format = *format;
    } else if (a == "--trim") {
      const std::optional<int64_t> n = ParseInt(value);
      if (!n || *n < 0 || *n > static_cast<int64_t>(tidewire::kMessengerReceiveArea)) return std::nullopt;
      o.trim = static_cast<int>(*n);
    } else {
      return std::nullopt;
    }
  }
  if (!address_given || o.form.function_index < 0) return std::nullopt;
  return o;
}

}  // namespace

int RunSendCommand(const std::vector<std::string_view>& args) {
  const std::optional<Options> options = ParseOptions(args);
  if (!options) {
    std::cerr << kUsageLine << '\n';
    return kExitUsage;
  }
  const tidewire::MessengerCheck check = tidewire::BuildMessengerRequest(options->form);
  if (!check.request) {
    std::cerr << check.refusal->text << '\n';
    return kExitUsage;
  }
  tidewire::MessengerSender sender = tidewire::SystemMessengerSender();
  const tidewire::MessengerResult result = sender.Send(*check.request);
  std::cerr << "Log:" << result.log_line << '\n';
  if (result.code != 1) return kExitFailure;
  std::printf("%s\n", tidewire::FormatResponse(result.response, options->format, options->swap, options->trim).c_str());
  return kExitOk;
}

}  // namespace kestrion
