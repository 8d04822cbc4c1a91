/*
 * Turns the send arguments into one messenger form, checks it, sends it through the system sender
 * and prints the response. ParseOptions fills Options and rejects unknown flags, a missing --tcp
 * or --rtu, an unknown function code and --values given together with --data. RunSendCommand then
 * turns --values into send data, resolves a counted quantity, builds the request and sends it.
 * Parse errors, values that do not fit and a refused request end with the usage code. A failed
 * quantity resolution or a result code other than 1 ends with the failure code. Log lines go to
 * standard error and only the formatted response goes to standard output.
 */
#include "send_command.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "exit_codes.h"
#include "core/numbers.h"
#include "core/text.h"
#include "messenger.h"

namespace kestrion {
namespace {

using tidewire::MessengerForm;
using tidewire::MessengerProtocol;

constexpr const char* kUsageLine =
    "usage: send --tcp IP[:PORT] | --rtu COM [--serial \"9600, 8, NOPARITY, 1\"] --unit N --fc F --address HEX\n"
    "            [--quantity Q|[HHHH]+K] [--data HEX | --values V,V,...] [--format wordhex|...|float32-dcba]\n"
    "            [--raw-order] [--trim N]";

struct Options {
  MessengerForm form;
  tidewire::DisplayFormat format = tidewire::DisplayFormat::WordHex;
  bool swap = true;  // registers as the station holds them; --raw-order turns it off
  int trim = 0;
  std::string values;  // --values, in wire order
};

// The function list entry of a function code, or -1.
int FunctionIndex(std::string_view code) {
  // Only an exact match of the parsed number counts; text that ParseInt rejects leaves fc empty,
  // so the loop never runs and -1 comes back.
  const std::optional<int64_t> fc = ParseInt(code);
  for (int i = 0; fc && i < tidewire::kMessengerFunctionCount; ++i) {
    if (tidewire::kMessengerFunctions[i].code == *fc) return i;
  }
  return -1;
}

std::optional<Options> ParseOptions(const std::vector<std::string_view>& args) {
  Options o;
  // -1 marks that no --fc was given yet, so the check after the loop can require it.
  o.form.function_index = -1;
  bool address_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // These two flags take no value, so they are handled before the value is fetched below; the
    // last of them on the line wins.
    if (a == "--swap" || a == "--raw-order") {
      o.swap = a == "--swap";  // --swap is the default, kept for scripts
      continue;
    }
    // Every other flag needs a value after it; such a flag as the last argument is a usage error.
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string value(args[++i]);
    if (a == "--tcp") {
      o.form.protocol = MessengerProtocol::Tcp;
      o.form.ip_address = value;
      address_given = true;
    } else if (a == "--rtu") {
      o.form.protocol = MessengerProtocol::Rtu;
      // A leading COM in any letter case is cut off, so COM3 and 3 both give the port text 3.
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
    } else if (a == "--values") {
      o.values = value;
    } else if (a == "--format") {
      const std::optional<tidewire::DisplayFormat> format = tidewire::DisplayFormatByName(value);
      if (!format) return std::nullopt;
      o.format = *format;
    } else if (a == "--trim") {
      const std::optional<int64_t> n = ParseInt(value);
      // Trim must lie in 0 to kMessengerReceiveArea; a negative or larger number is refused, not
      // clamped.
      if (!n || *n < 0 || *n > static_cast<int64_t>(tidewire::kMessengerReceiveArea)) return std::nullopt;
      o.trim = static_cast<int>(*n);
    } else {
      return std::nullopt;
    }
  }
  if (!address_given || o.form.function_index < 0) return std::nullopt;
  // --values is turned into send data later, so giving both would leave two sources for the same
  // bytes.
  if (!o.values.empty() && !o.form.send_data.empty()) return std::nullopt;
  return o;
}

}  // namespace

int RunSendCommand(const std::vector<std::string_view>& args) {
  const std::optional<Options> options = ParseOptions(args);
  if (!options) {
    std::cerr << kUsageLine << '\n';
    return kExitUsage;
  }
  MessengerForm form = options->form;
  if (!options->values.empty()) {
    const std::optional<std::string> data = tidewire::SendDataFromValues(form.function_index, options->values);
    if (!data) {
      std::cerr << "The values do not fit function " << static_cast<int>(tidewire::kMessengerFunctions[form.function_index].code)
                << ": give registers as 0 to 65535 (decimal or 0x hex), coils as 0 or 1, separated by commas.\n";
      return kExitUsage;
    }
    form.send_data = *data;
    // Functions 15 and 16 write as many registers or coils as values were given.
    if (form.quantity.empty()) form.quantity = std::to_string(kestrion::SplitFields(options->values, ',').size());
  }
  tidewire::MessengerSender sender = tidewire::SystemMessengerSender();
  // The sender is passed in, and a result comes back only on failure; its log line is printed.
  if (const std::optional<tidewire::MessengerResult> failed = tidewire::ResolveCountedQuantity(form, sender)) {
    std::cerr << "Log:" << failed->log_line << '\n';
    return kExitFailure;
  }
  const tidewire::MessengerCheck check = tidewire::BuildMessengerRequest(form);
  // Without a request the check carries a refusal, whose text is printed; nothing was sent, so
  // this counts as a usage error.
  if (!check.request) {
    std::cerr << check.refusal->text << '\n';
    return kExitUsage;
  }
  const tidewire::MessengerResult result = sender.Send(*check.request);
  std::cerr << "Log:" << result.log_line << '\n';
  // The log line is printed before the check, whatever the outcome; only result code 1 counts as
  // success.
  if (result.code != 1) return kExitFailure;
  // The response is shaped by the chosen display format, register order and trim.
  std::printf("%s\n", tidewire::FormatResponse(result.response, options->format, options->swap, options->trim).c_str());
  return kExitOk;
}

}  // namespace kestrion
