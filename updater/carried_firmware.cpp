/*
 * Hands out the built-in enciphered image; compilation stops if its size or start address
 * disagrees with firmware.h.
 */
#include "firmware.h"
#include "kitdata/firmware_image.h"

namespace updater {

static_assert(kitdata::kFirmwareImageSize == kFirmwareSize);
static_assert(kitdata::kFirmwareImageBoxStart == kFirmwareBase);

FirmwareImage CarriedFirmware() { return FirmwareImage(kitdata::kFirmwareImage, kFirmwareSize); }

}  // namespace updater
