// The 24 entry points of the driver library (tidewire.h), listed once. The
// function table (DriverApi), its visitor and the fake driver are generated
// from this list, and a test holds it against the library's version script,
// so an entry point cannot be added in one place and forgotten in another.
//
// KESTRION_DRIVER_FUNCTIONS(X) calls X(name) for each, in binding order.
#pragma once

#define KESTRION_DRIVER_FUNCTIONS(X) \
  X(drvSetFuncPtr)                   \
  X(drvSetLogOption)                 \
  X(drvInitialize)                   \
  X(drvStartAutoScan)                \
  X(drvFreeAutoScan)                 \
  X(drvGetIOConfig)                  \
  X(drvFreeGetIOConfig)              \
  X(drvSetChannelProperty)           \
  X(drvSetDeviceProperty)            \
  X(drvSetModuleList)                \
  X(drvSetProcessImgMode)            \
  X(drvGetAddresMap)                 \
  X(drvFreeGetAddresMap)             \
  X(drvShowAddresMap)                \
  X(drvShowProtocolComm)             \
  X(drvShowSpecialPara)              \
  X(drvStartComm)                    \
  X(drvRead)                         \
  X(drvWriteByte)                    \
  X(drvShowIOMonitor)                \
  X(drvSendSpecialCmd)               \
  X(drvStopComm)                     \
  X(drvRemoveDevice)                 \
  X(drvUninitialize)
