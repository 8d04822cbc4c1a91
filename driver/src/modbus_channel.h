// The Modbus engine every driver operation talks to. It builds the requests,
// runs the attempt loop and validates the replies; a Transport per channel kind
// (TCP now, serial beside it) carries "unit + PDU" over its own framing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log_sink.h"
#include "modbus_pdu.h"

namespace tidewire {

// Pings host with up to echoes echo requests of timeout_ms each: 1 answered at the
// first echo, 2 at a later one, otherwise a failure code.
using PingFn = std::function<int(const std::string& host, int timeout_ms, int echoes)>;

// The operations a channel kind provides to the engine.
class Transport {
 public:
  virtual ~Transport() = default;
  // The channel's name in log lines ("ModbusTCP").
  virtual const char* Name() const = 0;
  // Where the transport writes its lines (the channel's log).
  void AttachLog(LogFn log) { log_ = std::move(log); }

  // Opens the connection with the settings the transport was made with.
  // drain/commissioning: read and discard what is waiting on datagram links.
  virtual int Open(int drain, int commissioning) = 0;
  // Sends request (unit + PDU) and receives the matching reply (unit + PDU)
  // within the response timeout: 1, 0 or a negative transport code.
  virtual int Exchange(std::span<const uint8_t> request, std::vector<uint8_t>& reply) = 0;
  // Closes the connection: 1, or -7102 without a link.
  virtual int Close() = 0;
  virtual void DestroyLink() = 0;
  virtual bool HasLink() const = 0;
  virtual bool IsConnected() const = 0;
  // 1 reconnected, 2 not yet due, 3 connected, or a negative code.
  virtual int Reconnect(const PingFn& ping) = 0;
  // Whether several stations answer on this connection (a multi-drop serial
  // line): a reply naming another unit or function then belongs to someone else
  // and fails only its request; on a connection of its own it means the stream
  // is out of step and the connection closes.
  virtual bool SharedLine() const { return false; }
  // Text of a code the engine does not know.
  virtual std::string ErrorText(int code) const = 0;

  // Set by the engine before each Exchange: the kind of request and the length
  // of a normal reply (unit + PDU). Framings without a length field need it.
  void ExpectReply(ReplyKind kind, size_t unit_pdu_length) {
    expected_kind_ = kind;
    expected_length_ = unit_pdu_length;
  }

 protected:
  void Log(int category, const std::string& message) const {
    if (log_) log_(category, message);
  }
  ReplyKind expected_kind_ = ReplyKind::Generic;
  size_t expected_length_ = 0;

 private:
  LogFn log_;
};

class ModbusChannel {
 public:
  // owner_log: the instance's log; absent for channels without an owner.
  ModbusChannel(std::unique_ptr<Transport> transport, LogFn owner_log);
  ModbusChannel(const ModbusChannel&) = delete;
  ModbusChannel& operator=(const ModbusChannel&) = delete;

  const char* name() const { return transport_->Name(); }
  Transport& transport() { return *transport_; }

  int OpenConnection(int drain, int commissioning);
  int Close() { return transport_->Close(); }
  void DestroyLink() { transport_->DestroyLink(); }
  bool IsConnected() const { return transport_->HasLink() && transport_->IsConnected(); }
  int Reconnect() { return transport_->Reconnect(ping_); }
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
  // Any request: mode 0 the six-byte header; mode 1 unit, function, address and
  // data (functions 5 and 6); mode 2 the header, a byte count and data (15, 16).
  // Copies byte_count reply bytes from after the function and byte count (mode
  // 0) or after the function and address (modes 1 and 2).
  int Generic(uint8_t unit, uint8_t function, uint16_t address, uint16_t value, int mode,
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
  PingFn ping_;
  uint16_t attempts_ = 1;
  std::array<uint8_t, kMaxUnitPdu> request_{};
  std::vector<uint8_t> reply_;
};

}  // namespace tidewire
