// Kestrion.xml from outside: read it as at start-up; what was read must
// survive being written and read again unchanged.
#include <cstdlib>

#include "core/prompter.h"
#include "fuzz_support.h"
#include "shell/app_config.h"
#include "shell/config_file.h"

using namespace kestrion;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  ScriptedPrompter prompter;
  AppConfig config;
  if (ParseConfigFile(fuzz::WriteScratch("Kestrion.xml", fuzz::AsText(data, size)), config, prompter) != 1) return 0;
  const std::filesystem::path folder = fuzz::ScratchFolder() / "saved";
  std::filesystem::create_directories(folder);
  if (SaveConfig(folder, config, prompter) != 1) return 0;
  const std::filesystem::path saved = folder / "Kestrion.xml";
  AppConfig again;
  if (ParseConfigFile(saved, again, prompter) != 1 || !(again == config)) std::abort();
  return 0;
}
