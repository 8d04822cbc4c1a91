// The address map export for the PLC programmer: one CSV row per channel of
// every station (or of one), with the addresses exactly as the Address Map tab
// shows them. The map comes from an AddressMapSource (the driver binding in
// the program), the names, data types and units from the project and catalog.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exports/address_map.h"
#include "project/nodes.h"

namespace kestrion {

class Prompter;

struct AddressMapExportRow {
  std::string adapter;      // the adapter's user name
  int slot = 0;             // 0 the adapter; 1, 2, ... the modules in list order
  std::string model;        // the node's model name
  std::string user_name;    // the node's user name
  int channel = 0;          // numbered from 0 per direction
  std::string direction;    // "Input" or "Output"
  std::string word_address; // "0x0001"
  std::string bit;          // "0F": the bit inside the word
  std::string bit_address;  // "0x0010"
  std::string data_type;    // the catalog channel's data type
  std::string unit;         // as the Process Image shows it: under the node's range selector
};

inline constexpr const char* kAddressMapCsvHeader =
    "Adapter,Slot,Model,User Name,Channel,Direction,Word Address,Bit,Bit Address,Data Type,Unit";
inline constexpr const char* kAddressMapDirectionInput = "Input";
inline constexpr const char* kAddressMapDirectionOutput = "Output";
inline constexpr const char* kAddressMapFileFilter = "CSV Files (*.csv)";
inline constexpr const char* kAddressMapFileName = "%s_AddressMap.csv";
inline constexpr const char* kAddressMapExportFailed =
    "The address map could not be taken from the driver, so nothing was written.\nSee below log in detail. File: %s.";

// The rows of one station from its map.
std::vector<AddressMapExportRow> AddressMapRows(const AdapterNode& adapter, const StationAddressMap& map);

// The rows of the adapters in order; nullopt when a map cannot be had (the
// source has logged why).
std::optional<std::vector<AddressMapExportRow>> CollectAddressMap(const std::vector<AdapterNode*>& adapters,
                                                                  AddressMapSource& source);

// The file's bytes: UTF-8 with a byte order mark (so that spreadsheet programs
// read names in any script), the header, then one CRLF-ended line per row.
std::string AddressMapCsv(const std::vector<AddressMapExportRow>& rows);
inline constexpr size_t kUtf8BomLength = 3;

// Writes the file in place of any old one (a failure leaves the old file);
// false after logging and showing why.
bool SaveAddressMapCsv(const std::filesystem::path& file, const std::vector<AddressMapExportRow>& rows,
                       Prompter& prompter);

}  // namespace kestrion
