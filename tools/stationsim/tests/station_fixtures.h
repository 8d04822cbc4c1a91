// Station configurations shared by the tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "raw_client.h"
#include "stationsim/station.h"

namespace stationsim::test {

// Fills a ModuleConfig in argument order. The bytes are the space the module takes in an image and
// the bits its width in it; for example, 1 byte holds 4 bits. A module with communicating false,
// like the power feed in slot 3 below, gets no parameter ordinal.
inline ModuleConfig Module(std::string model, uint16_t code, std::string category, std::string priority,
                           uint16_t in_bytes, uint16_t in_bits, uint16_t out_bytes, uint16_t out_bits,
                           uint16_t param_bytes = 0, Bytes params = {}, bool communicating = true) {
  ModuleConfig m;
  m.model = std::move(model);
  m.product_code = code;
  m.category = std::move(category);
  m.priority = std::move(priority);
  m.input_bytes = in_bytes;
  m.input_bits = in_bits;
  m.output_bytes = out_bytes;
  m.output_bits = out_bits;
  m.param_bytes = param_bytes;
  m.param_defaults = std::move(params);
  m.communicating = communicating;
  return m;
}

// A standard-family adapter (group A) with eight slots:
//   1 DI 4 bits (params 11 22)   2 DI 4 bits            3 power feed, no data, not communicating
//   4 DI 8 bits (params 05)      5 AI 2 x 16 bits (params 2 bytes)
//   6 DO 4 bits                  7 DO 8 bits            8 AO 2 x 16 bits
// Parameter ordinals: slot 1 -> 1, 2 -> 2, 4 -> 3, 5 -> 4, 6 -> 5, 7 -> 6, 8 -> 7.
inline StationConfig StandardConfig() {
  // The other StationConfig fields keep their defaults; tests change unit, modes or filter
  // afterwards.
  StationConfig c;
  c.adapter_model = "ZX-3301";
  c.product_code = 0x3301;
  c.param_bytes = 4;
  // Stored low byte first per register, these read at 0x2811 as 0x0001 and 0x03E8.
  c.param_defaults = {0x01, 0x00, 0xE8, 0x03};
  // With live inputs off, the images hold only what SetFixedInputs wrote, so reads are repeatable.
  c.live_inputs = false;
  c.modules = {
      Module("ZX-1104", 0x1104, "SDI", "A", 1, 4, 0, 0, 2, {0x11, 0x22}),
      Module("ZX-1105", 0x1105, "SDI", "B", 1, 4, 0, 0),
      Module("ZX-7001", 0x7001, "SPW", "A", 0, 0, 0, 0, 0, {}, false),
      Module("ZX-1108", 0x1108, "SDI", "8", 1, 8, 0, 0, 1, {0x05}),
      Module("ZX-3102", 0x3102, "SAI", "16", 4, 32, 0, 0, 2, {0x00, 0x03}),
      Module("ZX-2104", 0x2104, "SDO", "A", 0, 0, 1, 4),
      Module("ZX-2108", 0x2108, "SDO", "8", 0, 0, 1, 8),
      Module("ZX-4102", 0x4102, "SAO", "16", 0, 0, 4, 32),
  };
  return c;
}

// A failed Create is reported with its error text, but the test goes on with the returned pointer,
// which may be null.
inline std::shared_ptr<Station> MakeStation(const StationConfig& config) {
  std::string error;
  std::shared_ptr<Station> s = Station::Create(config, &error);
  EXPECT_TRUE(s) << error;
  return s;
}

// Gives 0 when there was no reply, when the PDU is not two bytes, or when the function's high bit
// is clear. For example, {0x84, 2} gives 2.
inline uint8_t ExceptionOf(const Reply& r) { return r.send && r.pdu.size() == 2 && (r.pdu[0] & 0x80) ? r.pdu[1] : 0; }

// Registers of a read that must succeed.
inline std::vector<uint16_t> Read(Station& s, uint8_t function, uint16_t address, uint16_t count) {
  // The request goes to unit 1, which StandardConfig's default unit filter answers.
  Reply r = s.Handle(1, ReadPdu(function, address, count));
  EXPECT_TRUE(r.send);
  EXPECT_EQ(r.pdu.size(), 2u + 2u * count) << "fc " << int(function) << " at 0x" << std::hex << address
                                           << " answered with exception " << int(ExceptionOf(r));
  // Returning early keeps the checks below from indexing into an exception PDU.
  if (r.pdu.size() != 2u + 2u * count) return {};
  EXPECT_EQ(r.pdu[0], function);
  // A normal reply's byte count is two per register.
  EXPECT_EQ(r.pdu[1], 2 * count);
  return RegistersOf(r.pdu);
}

}  // namespace stationsim::test
