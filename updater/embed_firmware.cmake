# Turns the kit's enciphered firmware image into a C++ source that defines CarriedFirmware().
# cmake -DINPUT=<image file> -DOUTPUT=<source file> -P embed_firmware.cmake
file(SIZE "${INPUT}" image_size)
if(NOT image_size EQUAL 24576)
  message(FATAL_ERROR "${INPUT}: the firmware image must hold 24576 bytes, not ${image_size}")
endif()
file(READ "${INPUT}" image_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," image_bytes "${image_hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " image_bytes "${image_bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include \"firmware.h\"

namespace updater {
namespace {

const std::uint8_t kCarriedImage[kFirmwareSize] = {
    ${image_bytes}};

}  // namespace

FirmwareImage CarriedFirmware() {
  return FirmwareImage(kCarriedImage, kFirmwareSize);
}

}  // namespace updater
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
