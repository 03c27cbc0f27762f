// The device catalogue: chip models described by setup.ini sections Z0..Z9,
// the trigger-mode names of section PackName, and the device folders
// bin/<n>x<p>/ with their description files. The only device knowledge held in
// code is the chip family table and the parameter table of Z4 and Z6.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini_file.h"

namespace workbench {

// One filled device entry (TInfo) with the choices its section offers.
struct DeviceEntry {
  std::string symbol;   // display name of the chip model
  std::string section;  // "Z0".."Z9"
  int32_t size = 0;     // chip memory in bytes
  int32_t vout = 0;     // number of PWM voice output levels
  bool cout = false;    // DAC current output offered
  int32_t pack = 0;     // trigger-mode bits (1, 2, 16, 128)
};

class DeviceCatalogue {
 public:
  static constexpr int kMaxDevices = 10;

  // Fills entries in section order Z0..Z9, skipping sections without Symbol.
  void Load(const IniFile& setup);

  const std::vector<DeviceEntry>& Entries() const { return entries_; }
  const DeviceEntry* EntryOf(std::string_view symbol) const;

  // Exact text comparisons over the filled entries; the first match wins.
  int DeviceIndexOf(std::string_view symbol) const;
  std::string DeviceSectionOf(std::string_view symbol) const;
  std::string DeviceSymbolOf(std::string_view section) const;
  int32_t DeviceSizeOf(std::string_view section) const;  // -1 when unknown

  // Symbols joined by "/ " as the About page lists them.
  std::string SupportedList() const;

 private:
  std::vector<DeviceEntry> entries_;
};

// Chip family code of a device section ("_Nzz10" for Z1 ...), or empty text.
std::string FamilyOfSection(std::string_view section);
// Device section of a text that begins with a chip family code, or empty text.
std::string SectionOfFamily(std::string_view text);

// Trigger modes a device offers, as shown in the mode list, in bit order
// Pack01, Pack02, Pack05, Pack08 (missing PackName entries show their names).
std::vector<std::string> TriggerModesOf(const DeviceEntry& entry, const IniFile& setup);
// What a change of the device to `entry` sets: the trigger mode named as `mode_before` (without
// regard to case, as setup.ini's names are read) when the device offers it, else its first; and
// its first voice output. Empty texts where the device offers none.
struct DeviceChangeSetting {
  std::string trigger_mode;
  std::string voice_output;
};
DeviceChangeSetting SettingAfterDeviceChange(const DeviceEntry& entry, const IniFile& setup,
                                             std::string_view mode_before);

// "1", "2", "5", "8" for the mode list text, or empty text when no PackName
// value equals it.
std::string PackNumber(const IniFile& setup, std::string_view mode_text);
// A voice output: the PWM output at one of its levels, or the DAC current output.
struct VoiceOutput {
  enum class Kind { kPwm, kDac };
  Kind kind = Kind::kPwm;
  int level = 1;  // of kPwm: 1 up to the device's Vout

  bool operator==(const VoiceOutput&) const = default;
};

// The text the output list shows and project files hold: "VOUT[PWM] - Level 2", "COUT[DAC]".
std::string VoiceOutputText(const VoiceOutput& output);
// The output a text names exactly, or nullopt.
std::optional<VoiceOutput> VoiceOutputOfText(std::string_view text);

// Voice outputs a device offers: the PWM levels 1 up to Vout, then the DAC output.
std::vector<VoiceOutput> VoiceOutputChoicesOf(const DeviceEntry& entry);
// Their texts, in the same order.
std::vector<std::string> VoiceOutputsOf(const DeviceEntry& entry);

// The 32 parameter bytes written just below the device's Offset; all 0xFF for an output that
// is none (nullopt).
std::array<uint8_t, 32> FillParameterTable(std::string_view section,
                                           const std::optional<VoiceOutput>& voice_output);

// Device folder relative to the program folder: "bin/1x1/" for Z1, pack 1.
std::string DeviceFolder(std::string_view section, std::string_view pack_number);
std::string DescriptionFileName(std::string_view section, std::string_view pack_number);
std::string ApplicationNoteName(std::string_view section, std::string_view pack_number);
// compression_code is "2" (4-bit ADPCM) or "7" (5-bit u-Law).
std::string ProgramFileName(std::string_view section, std::string_view compression_code,
                            std::string_view pack_number);

// What a device description file says.
struct DeviceDescription {
  std::string offset_text;  // Global/Offset exactly as read; empty when missing
  int32_t fixed_rows = 1;   // header rows of the pin table
  int32_t group_count = 1;  // Global/MaxSec, at least 1
  std::array<std::array<std::string, 11>, 2> pins;  // Line0/Line1, Cell00..Cell10
};

DeviceDescription ReadDeviceDescription(const IniFile& description);
// Reads <program_folder>/bin/<n>x<p>/<n>x<p>.ini; a missing file gives defaults.
DeviceDescription ReadDeviceDescription(const std::string& program_folder, std::string_view section,
                                        std::string_view pack_number);

}  // namespace workbench
