// Global settings of a compile (set by `.Global` statements in pass 1) and the device table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv7 {

struct GlobalSettings {
  bool ramp_enabled = true;
  int32_t sbt_max = 0;
  int32_t rck = 0;              // clock in Hz; 0 when never set
  int32_t offset = 0;           // ROM address of the output file's first byte
  int32_t max_size = 10000000;  // becomes the effective limit at the layout
  int32_t grp_adr = 3;          // address/length field width of group entries, 1..4
  int32_t device_size = 10000000;
  int32_t encoder_bits = 0;  // 5 with an EQ01 encoder
  bool eq01_configured = false;
  int32_t eq01_parameter = 0;  // companding parameter mu
  int32_t search_states = 0;   // ADPCM search: states kept per sample; 0 the standard encoder
};

// ROM size for the text of a `$CPU` string (opening quote included): the first device whose
// name prefixes the text after its first character, ignoring case.
std::optional<int32_t> LookupDeviceSize(std::string_view quoted_text);

// "\"Yes\"" -> true, "\"No\"" -> false (quotes included, any case); nullopt otherwise.
std::optional<bool> ParseYesNo(std::string_view quoted_text);

}  // namespace qv7
