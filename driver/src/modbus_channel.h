// The Modbus engine every driver operation talks to. It builds the requests,
// runs the attempt loop, validates the replies and re-establishes lost links;
// a Transport per channel kind (TCP, serial RTU) carries "unit + PDU" over its
// own framing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log_sink.h"
#include "modbus_pdu.h"
#include "mono_clock.h"
#include "reconnect.h"

namespace tidewire {

// Pings host with up to echoes echo requests of timeout_ms each: 1 answered at the
// first echo, 2 at a later one, otherwise a failure code.
using PingFn = std::function<int(const std::string& host, int timeout_ms, int echoes)>;

// How a channel opens its transport. The monitoring thread drains datagram
// links of what is waiting; a commissioning open keeps reading until they are quiet.
enum class OpenMode { Plain, Drain, DrainCommissioning };

// Mode of a generic request (the Modbus messenger's raw requests).
enum class GenericMode {
  Header,                // unit, function, address, quantity
  AddressAndData,        // unit, function, address, then the data (functions 5 and 6)
  HeaderCountAndData,    // the header, a byte count and the data (functions 15 and 16)
};

// A channel kind's transport: it moves "unit + PDU" over its own framing and
// checks the framing's integrity. What a reply means, and when a lost link is
// tried again, is the engine's business above it.
class Transport {
 public:
  virtual ~Transport() = default;
  // The channel's name in log lines ("ModbusTCP").
  virtual const char* Name() const = 0;
  // Where the transport writes its lines (the channel's log).
  void AttachLog(LogFn log) { log_ = std::move(log); }

  // Opens (or opens again) the connection with the settings the transport was
  // made with: 1 or a negative code.
  virtual int Open(OpenMode mode) = 0;
  // Closes the connection: 1, or -7102 when it was never opened.
  virtual int Close() = 0;
  virtual bool IsOpen() const = 0;
  // Sends request (unit + PDU) and receives the reply (unit + PDU) within the
  // response timeout. expected_length is the length of a normal reply to it,
  // for framings that have no length field of their own. 1 or a negative code.
  virtual int Exchange(std::span<const uint8_t> request, size_t expected_length,
                       std::vector<uint8_t>& reply) = 0;

  // Whether several stations answer on this connection (a multi-drop serial
  // line): a reply naming another unit or function then belongs to someone else
  // and fails only its request; on a connection of its own it means the stream
  // is out of step and the connection closes.
  virtual bool SharedLine() const { return false; }
  // How this kind of link is re-established.
  virtual ReconnectRule Reconnection() const = 0;
  // The host the reconnect step pings (network links).
  virtual std::string PingHost() const { return {}; }
  // Text of a code the engine does not know.
  virtual std::string ErrorText(int code) const = 0;

 protected:
  void Log(int category, const std::string& message) const {
    if (log_) log_(category, message);
  }

 private:
  LogFn log_;
};

class ModbusChannel {
 public:
  // owner_log: the instance's log; absent for channels without an owner.
  // clock: what the reconnect timer measures.
  ModbusChannel(std::unique_ptr<Transport> transport, LogFn owner_log,
                MonoClock& clock = SteadyClock());
  ModbusChannel(const ModbusChannel&) = delete;
  ModbusChannel& operator=(const ModbusChannel&) = delete;

  const char* name() const { return transport_->Name(); }
  Transport& transport() { return *transport_; }

  int OpenConnection(OpenMode mode);
  int Close() { return transport_->Close(); }
  bool IsConnected() const { return transport_->IsOpen(); }
  // The reconnect step of the monitoring thread: connected, waiting for the
  // timer, or an attempt that reconnected or failed.
  ReconnectOutcome Reconnect();
  void set_ping(PingFn ping) { ping_ = std::move(ping); }

  // Reads byte_count bytes of register or bit data (as on the wire) into dest.
  int Read(uint8_t unit, uint8_t function, uint16_t address, uint16_t quantity, uint8_t* dest,
           size_t byte_count);
  // Writes quantity registers or coils from data (byte_count bytes, at most 246).
  int Write(uint8_t unit, uint8_t function, uint16_t address, uint16_t quantity,
            const uint8_t* data, size_t byte_count);
  // Function 8, return query data 0xAB 0xCD; any two echoed bytes pass.
  int EchoTest(uint8_t unit);
  // Function 8: command 0 restarts communications, 1 clears the counters; any
  // other command sends nothing and gives 0.
  int DiagCommand(uint8_t unit, int command);
  // Any request in one of the generic modes. Copies byte_count reply bytes from
  // after the function and byte count (Header) or after the function and
  // address (the modes with data).
  int Generic(uint8_t unit, uint8_t function, uint16_t address, uint16_t value, GenericMode mode,
              uint8_t* dest, size_t byte_count, const uint8_t* data, size_t data_length);

  // The engine's texts, then the transport's.
  std::string ErrorText(int code) const;

  // " [name] message" through the owner.
  void Log(int category, const std::string& message) const;

 private:
  // What a mismatching reply does to the connection.
  enum class CloseOn { Nothing, Unit, UnitOrFunction };
  int Transact(size_t request_size, ReplyKind kind, uint8_t* dest, size_t byte_count,
               size_t generic_offset, CloseOn close_on);
  int TransactOnce(size_t request_size, ReplyKind kind, uint8_t* dest, size_t byte_count,
                   size_t generic_offset, CloseOn close_on);

  std::unique_ptr<Transport> transport_;
  LogFn owner_log_;
  MonoClock& clock_;
  ReconnectTimer reconnect_timer_;
  PingFn ping_;
  uint16_t attempts_ = 1;
  std::array<uint8_t, kMaxUnitPdu> request_{};
  std::vector<uint8_t> reply_;
};

}  // namespace tidewire
