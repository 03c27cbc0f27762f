/*
 * Builds INI texts in memory and leaves writing them to the caller. SetupIniText appends the
 * catalogue's trigger modes and devices to the normalised template, while DescriptionText renders
 * one device folder from its offset, limits and mode's pin rows. Both end their own lines with
 * explicit CR LF, so just the template needs WithCrLf there.
 */
#include "kit_text.h"

#include <cstdio>

namespace kitdata {

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      // A CR LF pair counts as one line end, so "a\r\nb" keeps a single break; without the skip
      // the LF would add a blank line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      continue;
    }
    out += text[i];
  }
  // Empty input stays empty, while "a" becomes "a\r\n".
  if (!out.empty() && out.back() != '\n')
    out += "\r\n";
  return out;
}

std::string SetupIniText(std::string_view system_template, const DeviceTable& table) {
  std::string text = WithCrLf(system_template);
  text += "\r\n[PackName]\r\n";
  for (const TriggerMode& mode : table.modes)
    text += mode.entry + "=" + mode.name + "\r\n";
  for (const Device& device : table.devices) {
    text += "\r\n[" + device.section + "]\r\nSymbol=" + device.symbol +
            "\r\nSize=" + std::to_string(device.size) + "\r\nVout=" + std::to_string(device.vout) +
            "\r\nCout=" + std::to_string(device.cout) + "\r\nPack=" + std::to_string(device.pack) +
            "\r\n";
  }
  return text;
}

std::string DescriptionText(const DeviceFolder& folder) {
  char offset[16];
  // %X gives upper-case digits, which the comparison with 'A' below relies on.
  std::snprintf(offset, sizeof offset, "0%X", folder.offset);
  // A leading zero keeps A00h a number in the voice script rather than a name; 800 stays 800.
  const char* digits = offset[1] >= 'A' ? offset : offset + 1;
  std::string text = "[Global]\r\nOffset=" + std::string(digits) +
                     "\r\nFixed=" + std::to_string(folder.mode->fixed_rows) +
                     "\r\nMaxSec=" + std::to_string(folder.max_sec) + "\r\n";
  const PinRow* rows[] = {&folder.mode->line0, &folder.mode->line1};
  for (int row = 0; row < 2; ++row) {
    text += "\r\n[Line" + std::to_string(row) + "]\r\n";
    for (int column = 0; column < kPinColumns; ++column) {
      char name[8];
      std::snprintf(name, sizeof name, "Cell%02d", column);
      text += std::string(name) + "=" + (*rows[row])[column] + "\r\n";
    }
  }
  return text;
}

}  // namespace kitdata
