// Replacing the box's application through its boot code: erase, then program and read back
// every 16-byte record of the firmware image.
#pragma once

#include <cstddef>
#include <functional>

#include "box_port.h"
#include "console.h"
#include "firmware.h"

namespace updater {

// The progress line has one dot for every 512 bytes: 48 dots fill its brackets.
inline constexpr std::size_t kBytesPerDot = 512;
inline constexpr std::size_t kProgressDots = kFirmwareSize / kBytesPerDot;

// Erases box addresses 0x2000 to 0x7DFF in six requests, then sends every record of `image`
// deciphered, printing "     Updating[", one dot for every 512 bytes and "]\n".
// Each reply carries the read-back of the record sent before it; a closing FETCH draws out
// the last one. A missing or differing read-back fails the download but does not stop it:
// every record is sent, unless five records in a row get no reply at all (the box is gone;
// the download then ends at once with "]\n"). Returns true when all read-backs matched.
// The box must run its boot code; the image is deciphered with `context`, which must be
// prepared. `record_sent`, when set, is told the bytes sent so far after each record (and after
// the dot that record printed).
bool DownloadFirmware(BoxPort& box, Console& console, const cipher::CipherContext& context,
                      FirmwareImage image,
                      const std::function<void(std::size_t bytes_sent)>& record_sent = {});

}  // namespace updater
