/* Reads a station's configuration through the installed driver library:
 *   tidewire_probe HOST PORT
 * prints "adapter 0xCODE" and one "slot N 0xCODE" line per module; exit 1
 * when the station cannot be read. */
#include <stdint.h>
#include <stdio.h>
#include <tidewire.h>

static void print_log(int category, const char* source, const char* message) {
  fprintf(stderr, "[%d] %s: %s\n", category, source, message);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: tidewire_probe HOST PORT\n");
    return 2;
  }
  drvSetFuncPtr(print_log);
  drvSetLogOption(0, 1, 0, 0);
  TidewireHandle handle = drvInitialize();
  if (handle == NULL) return 1;
  char channel[128];
  snprintf(channel, sizeof channel, "TCP\t%s,%s,1000,,,,", argv[1], argv[2]);
  const intptr_t device = 1;
  int status = 1;
  if (drvSetChannelProperty(handle, "probe", channel) == 1 &&
      drvSetDeviceProperty(handle, device, "ZX-3140", "500\t0x3140,1") == 1) {
    ConfigRecord* record = drvGetIOConfig(handle, device);
    if (record != NULL) {
      printf("adapter 0x%04X\n", record->product_code);
      for (size_t i = 0; i < record->module_count; ++i) {
        printf("slot %zu 0x%04X\n", i + 1, record->modules[i].product_code);
      }
      drvFreeGetIOConfig(handle, record);
      status = 0;
    }
  }
  drvUninitialize(handle);
  return status;
}
