/*
 * Tidewire: the Modbus TCP/RTU communication driver.
 *
 * This header is the whole contract between a host program and libtidewire.so.
 * The host loads the library at run time, binds the 24 functions below by name
 * and talks to the stations through them.
 *
 * Conventions
 * - Results: 1 success, 0 a logged failure, negative codes for errors (the driver
 *   logs the cause through the host's log callback). Functions that return records
 *   return null on failure.
 * - Strings are UTF-8 and NUL-terminated. Strings the host passes in are copied;
 *   a null string is read as the empty string.
 * - A device id is any value the host chooses (typically the address of its own
 *   adapter object); the driver only uses it as a key.
 * - Records the driver returns are deep copies allocated by the driver. They hold no
 *   pointer into live driver state and are released only by the matching drvFree*
 *   function, which also releases every nested list and string. Every string of a
 *   returned record is non-null.
 * - Records the host passes in (ModuleEntry) stay the host's; the driver copies them.
 * - Every function may be called from any thread. Calls on one instance are
 *   serialised by the instance. The log callback may be entered from the host's
 *   threads and from the driver's monitoring threads at the same time.
 * - The log callback runs while the driver holds no lock: a call's lines are
 *   delivered when the call is done, a monitoring pass's when the pass is done.
 *   From inside the callback the host may call any function, with two
 *   exceptions on the monitoring thread of the instance the line comes from:
 *   drvUninitialize and drvStartComm of that instance are refused there (0 and
 *   a log line), because the thread cannot wait for its own end. drvStopComm
 *   called there returns at once; the thread ends after its current pass.
 * - No function lets an exception or a signal (SIGPIPE) reach the host.
 */
#ifndef TIDEWIRE_H
#define TIDEWIRE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TIDEWIRE_API __attribute__((visibility("default")))
#else
#define TIDEWIRE_API
#endif

/* An instance: one channel (network or serial connection) and its devices. */
typedef struct TidewireInstance* TidewireHandle;

/* Log categories of the host's log. */
enum TidewireLogCategory {
  TIDEWIRE_LOG_ERROR = 0,
  TIDEWIRE_LOG_GENERAL = 1,
  TIDEWIRE_LOG_COMMUNICATION = 2,
  TIDEWIRE_LOG_COMMUNICATION_ERROR = 3,
  TIDEWIRE_LOG_DEVELOPER = 4
};

/* Receives one log line. source is the library's file name ("libtidewire.so").
 * The strings are valid only during the call. */
typedef void (*TidewireLogCallback)(int category, const char* source, const char* message);

/* Bus types of the channel property's first word, in this numbering. */
enum DrvBusType {
  DRV_BUS_TCP = 0,
  DRV_BUS_UDP = 1,
  DRV_BUS_RS232C = 2,
  DRV_BUS_RS422 = 3,
  DRV_BUS_RS485 = 4,
  DRV_BUS_OFFLINE = 5
};

/* Sources of drvRead and targets of drvWriteByte. */
enum DrvArea {
  DRV_AREA_PARA = 0,     /* parameters */
  DRV_AREA_MON_INIT = 1, /* CommInit blocks */
  DRV_AREA_MON_FREQ = 2, /* unused */
  DRV_AREA_INPUT = 3,    /* input image */
  DRV_AREA_OUTPUT = 4,   /* output image */
  DRV_AREA_STATUS = 5    /* device status, read only */
};

/* Module argument of drvRead and drvWriteByte: the adapter, everything, or n > 0
 * for the module with ordinal n. */
#define DRV_MODULE_ADAPTER 0
#define DRV_MODULE_ALL (-1)

/* Bytes drvRead gives for DRV_AREA_STATUS: the device status word (low byte first),
 * then the two bytes of the bus status block. */
#define DRV_STATUS_BYTES 4

/* ---- Records the driver returns ------------------------------------------ */

/* One occupied slot of a station. */
typedef struct ModuleId {
  uint16_t product_code;
  char* text; /* empty */
} ModuleId;

/* A station's configuration (drvGetIOConfig) or a scan result (drvStartAutoScan). */
typedef struct ConfigRecord {
  uint16_t product_code; /* the adapter's product code */
  char* text;            /* empty from drvGetIOConfig; the serial scan's line setting */
  char* address;         /* dotted quad (network scan), COM port number "%d" (serial scan) */
  char* mac;             /* "%02X:%02X:%02X:%02X:%02X:%02X" (network scan), the port's
                            line setting "%d,%d,%s,%d" (serial scan) */
  char* mask;            /* dotted quad (network scan), node address "%d" (serial scan) */
  char* gateway;         /* dotted quad (network scan), empty (serial scan) */
  ModuleId* modules;     /* one per occupied slot, in slot order */
  size_t module_count;
} ConfigRecord;

/* The result list of drvStartAutoScan. */
typedef struct ConfigRecordList {
  ConfigRecord** items;
  size_t count;
} ConfigRecordList;

/* One I/O channel's Modbus address. */
typedef struct ChannelAddr {
  uint16_t width_bits;      /* channel width in bits */
  int32_t register_address; /* word or byte address, as the word-mode flag says */
  int32_t bit;              /* bit number inside that word or byte */
  int32_t bit_address;      /* absolute bit address */
  char* type_name;
} ChannelAddr;

/* One station member of an address map. */
typedef struct SlotMap {
  int32_t ordinal; /* 0 the adapter; 1, 2, ... the modules in list order */
  int32_t number;  /* 1 for the adapter; the module value of its ModuleEntry */
  char* name;
  char* model; /* "NA" for the adapter */
  ChannelAddr* inputs;
  size_t input_count;
  ChannelAddr* outputs;
  size_t output_count;
} SlotMap;

/* The address map of a station or of one module (drvGetAddresMap). */
typedef struct AddrMapRecord {
  int16_t word_mode;   /* 1: addresses count 16-bit words; 0: bytes */
  int16_t input_mode;  /* 0 to 3 */
  int16_t output_mode; /* 0 or 1 */
  char* input_mode_text;
  char* output_mode_text;
  SlotMap* slot_maps;
  size_t slot_count;
} AddrMapRecord;

/* ---- Records the host passes in ---------------------------------------- */

/* One station member for drvSetModuleList: the first entry describes the adapter,
 * the following ones the modules in slot order. */
typedef struct ModuleEntry {
  int16_t slot;                 /* 0 for the adapter */
  const char* kind;             /* "NA" marks the adapter entry */
  const char* name;             /* the node's display name */
  uint16_t para_bytes;          /* size of the node's parameter data */
  const char* init_comm_blocks; /* adapter only: the CommBlock list to monitor */
  const char* freq_comm_blocks; /* not used by the driver */
  uint16_t input_bytes;
  uint16_t output_bytes;
  const char* description; /* modules: "%s,%s,%d,%d,%d,%d,%d,%s,%d"; empty for the adapter */
} ModuleEntry;

/* ---- The 24 functions --------------------------------------------------- */

/* Sets the log callback of the library (null: no log). Returns 1. */
TIDEWIRE_API int drvSetFuncPtr(TidewireLogCallback callback);

/* Category switches (0 off, non-zero on): general enables category 1, error
 * category 0, communication categories 2 and 3, developer category 4. Lines of
 * category 50 and above are always delivered. Returns 1. */
TIDEWIRE_API int drvSetLogOption(int general, int error, int communication, int developer);

/* Creates an instance; null on failure. */
TIDEWIRE_API TidewireHandle drvInitialize(void);

/* Stops the instance when it runs, removes its devices and destroys it. Returns 1. */
TIDEWIRE_API int drvUninitialize(TidewireHandle handle);

/* Names the channel and sets its property: the bus type word ("TCP", "UDP",
 * "RS232C", "RS422", "RS485", "Offline"), a TAB, then the comma-separated
 * parameters. 1, 0 (refused, logged), -7007 while running. */
TIDEWIRE_API int drvSetChannelProperty(TidewireHandle handle, const char* name,
                                       const char* property);

/* Creates or updates a device: "<period ms>\t<communication id>,<node>".
 * 1, 0 (refused, logged), -7007 while running. */
TIDEWIRE_API int drvSetDeviceProperty(TidewireHandle handle, intptr_t device, const char* model,
                                      const char* property);

/* Reads the station's configuration over a private connection. Null on failure
 * and while running. Release with drvFreeGetIOConfig. */
TIDEWIRE_API ConfigRecord* drvGetIOConfig(TidewireHandle handle, intptr_t device);

/* Releases a record of drvGetIOConfig; null is accepted. Returns 1. */
TIDEWIRE_API int drvFreeGetIOConfig(TidewireHandle handle, ConfigRecord* record);

/* Hands over the station's members (count entries, copied). 1, 0, -7101 unknown
 * device, -7007, or -7106 with a log line when the list is refused: entries is
 * null while count is not 0, or two modules carry the same ordinal, or an
 * ordinal is neither positive nor -1 (a module without data). A refused list
 * leaves the previous one in place. */
TIDEWIRE_API int drvSetModuleList(TidewireHandle handle, intptr_t device,
                                  const ModuleEntry* entries, size_t count);

/* Stores the process image modes (low 16 bits). 1, -7101, -7007. */
TIDEWIRE_API int drvSetProcessImgMode(TidewireHandle handle, intptr_t device, int input_mode,
                                      int output_mode);

/* The address map: slot below 1 gives the adapter and all modules, slot n the n-th
 * module. Null on failure. Release with drvFreeGetAddresMap. */
TIDEWIRE_API AddrMapRecord* drvGetAddresMap(TidewireHandle handle, intptr_t device, int slot);

/* Releases a record of drvGetAddresMap; null is accepted. Returns 1. */
TIDEWIRE_API int drvFreeGetAddresMap(TidewireHandle handle, AddrMapRecord* record);

/* Stores the two modes and shows the address map window of the slot. */
TIDEWIRE_API int drvShowAddresMap(TidewireHandle handle, intptr_t device, int slot,
                                  int16_t* input_mode, int16_t* output_mode, int unused);

/* Shows the Modbus communication window. -7007 while running. */
TIDEWIRE_API int drvShowProtocolComm(TidewireHandle handle, int unused);

/* Does nothing more than check the device: 1 when it exists, else 0. */
TIDEWIRE_API int drvShowSpecialPara(TidewireHandle handle, intptr_t device, const char* text,
                                    int number);

/* Starts monitoring: one thread polls every device. 1 started, 0 failed, -7007. */
TIDEWIRE_API int drvStartComm(TidewireHandle handle);

/* Copies a source of the device into destination (destination_length bytes).
 * Stopped: reads the station; running: copies the monitoring buffers. 1 on
 * success; 0, -7101 or an error code on failure (-7105 when the destination is
 * smaller than the source). */
TIDEWIRE_API int drvRead(TidewireHandle handle, intptr_t device, int module, int source,
                         uint8_t* destination, size_t destination_length);

/* Writes length bytes of data to a target of the device (reserved: pass 0).
 * The driver reads exactly length bytes from data and cannot check that data
 * holds that many: the host must make sure it does.
 * Stopped: writes at once; running: queues. 1 on success or when queued; 0 or an
 * error code on failure (-7105 when length does not cover what is sent). */
TIDEWIRE_API int drvWriteByte(TidewireHandle handle, intptr_t device, int module, int target,
                              const uint8_t* data, int reserved, int length);

/* Does nothing in this library. 1, -7101, -7008 while stopped. */
TIDEWIRE_API int drvShowIOMonitor(TidewireHandle handle, intptr_t device, int number);

/* Modbus diagnostics over a private connection: command 0 restarts communications,
 * 1 clears counters. Modbus result: 1, an error code, or 0. -7007 while running. */
TIDEWIRE_API int drvSendSpecialCmd(TidewireHandle handle, intptr_t device, int command);

/* Stops monitoring and joins the thread. 1, -7008 while stopped. */
TIDEWIRE_API int drvStopComm(TidewireHandle handle);

/* Removes a device. 1 (also for an unknown device), -7007 while running. */
TIDEWIRE_API int drvRemoveDevice(TidewireHandle handle, intptr_t device);

/* Scans for stations and reads each one's slot list. channel_type 0 or 1: a
 * network scan that broadcasts one search datagram from host_address and
 * listens listen_time ms for answers; 2 (RS232C), 3 (RS422), 4 (RS485): a serial
 * scan over parameters "firstPort,lastPort:firstNode,lastNode:baud,bits,parity,stop"
 * (RS232C stops at the first node that answers on a port). The list is empty
 * when nothing answered; null for another channel type, a malformed serial
 * parameter text or a channel that cannot be created. Release with drvFreeAutoScan. */
TIDEWIRE_API ConfigRecordList* drvStartAutoScan(TidewireHandle handle, int unused,
                                                int channel_type, int listen_time,
                                                const char* parameters,
                                                const char* host_address);

/* Releases a list of drvStartAutoScan and every record in it; null is accepted.
 * Returns 1. */
TIDEWIRE_API int drvFreeAutoScan(TidewireHandle handle, ConfigRecordList* list);

#ifdef __cplusplus
}
#endif

#endif /* TIDEWIRE_H */
