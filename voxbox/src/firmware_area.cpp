/*
 * Keeps the application firmware as one byte vector and copies each changed range to a file when
 * one is open. Box addresses are first clipped to the area and turned into offsets, which serve
 * for both the vector and the file. Load sets the starting contents; Erase and Program then change
 * memory first and call Persist, while Read and the two queries look at memory alone.
 */
#include "firmware_area.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "file_io.h"
#include "protocol/box_commands.h"

namespace voxbox {
namespace {

constexpr std::size_t kAreaSize = box::kFirmwareEnd - box::kFirmwareStart;

// The area's part of [address, address + length): offset and length inside the area.
bool Clip(std::uint32_t address, std::uint64_t length, std::size_t& offset, std::size_t& count) {
  // The sum is taken in 64 bits so that an address near the top of the 32-bit range cannot wrap.
  // For address 0x1FF0 and length 0x20, begin is 0x2000 and end 0x2010, which gives offset 0 and
  // count 0x10.
  std::uint64_t begin = std::max<std::uint64_t>(address, box::kFirmwareStart);
  std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{address} + length, box::kFirmwareEnd);
  if (begin >= end)
    return false;
  offset = static_cast<std::size_t>(begin - box::kFirmwareStart);
  count = static_cast<std::size_t>(end - begin);
  return true;
}

}  // namespace

FirmwareArea::FirmwareArea() : bytes_(kAreaSize, 0xFF) {}

FirmwareArea::~FirmwareArea() {
  if (fd_ >= 0)
    close(fd_);
}

bool FirmwareArea::Load(const std::string& file, Version factory_version, std::string& error) {
  // The factory application: the release tag and version, then code bytes.
  std::fill(bytes_.begin(), bytes_.end(), 0x00);
  std::copy(box::kFirmwareReleaseTag.begin(), box::kFirmwareReleaseTag.end(), bytes_.begin());
  bytes_[box::kFirmwareReleaseAddress - box::kFirmwareStart] = factory_version.major;
  bytes_[box::kFirmwareReleaseAddress - box::kFirmwareStart + 1] = factory_version.minor;
  if (file.empty())
    return true;

  off_t size = 0;
  fd_ = OpenDataFile(file, "firmware file", size, error);
  if (fd_ < 0)
    return false;
  // An empty file, just created or not, receives the factory image built above. With any other
  // size that image is dropped and the file's bytes take its place.
  if (size == 0) {
    Persist(0, kAreaSize);
    return true;
  }
  // An existing file of another size is read as far as it goes; the rest is blank.
  std::fill(bytes_.begin(), bytes_.end(), 0xFF);
  ReadAt(fd_, bytes_.data(), kAreaSize, 0);
  return true;
}

void FirmwareArea::Persist(std::size_t offset, std::size_t length) {
  if (fd_ >= 0)
    WriteAt(fd_, bytes_.data() + offset, length, static_cast<off_t>(offset));
}

void FirmwareArea::Erase(std::uint32_t address, std::uint32_t length) {
  std::size_t offset = 0;
  std::size_t count = 0;
  if (!Clip(address, length, offset, count))
    return;
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, 0xFF);
  Persist(offset, count);
}

void FirmwareArea::Program(std::uint32_t address, const std::uint8_t* data, int length) {
  std::size_t offset = 0;
  std::size_t count = 0;
  if (length <= 0 || !Clip(address, static_cast<std::uint32_t>(length), offset, count))
    return;
  // Counts the leading bytes that lie below the area: data for 0x1FF0 has 0x10 of them, so copying
  // starts at data + 0x10.
  std::size_t skipped = box::kFirmwareStart + offset - address;
  std::copy_n(data + skipped, count, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  Persist(offset, count);
}

void FirmwareArea::Read(std::uint32_t address, std::uint8_t* data, int length) const {
  // The whole buffer is blanked first, so the parts outside the area need no handling after the
  // copy. A negative length fills nothing.
  std::fill(data, data + std::max(length, 0), 0xFF);
  std::size_t offset = 0;
  std::size_t count = 0;
  if (length <= 0 || !Clip(address, static_cast<std::uint32_t>(length), offset, count))
    return;
  std::size_t skipped = box::kFirmwareStart + offset - address;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, data + skipped);
}

bool FirmwareArea::HoldsApplication() const {
  return !std::all_of(bytes_.begin(), bytes_.begin() + box::kFirmwareRecordSize,
                      [](std::uint8_t byte) { return byte == 0xFF; });
}

// Tries the two known layouts in turn, and gives no release when neither marker stands at the
// start, as in an erased area.
std::optional<Version> FirmwareArea::StatedRelease() const {
  if (std::equal(box::kFirmwareReleaseTag.begin(), box::kFirmwareReleaseTag.end(), bytes_.begin())) {
    std::size_t at = box::kFirmwareReleaseAddress - box::kFirmwareStart;
    return Version{bytes_[at], bytes_[at + 1]};
  }
  // The firmware the kit's updater downloads (kitdata/firmware_image.h): an identity record
  // "VOXBOX-APP", then a record that begins with major and minor.
  static constexpr std::string_view kKitIdentity = "VOXBOX-APP";
  constexpr std::size_t kKitReleaseOffset = 0x10;
  if (std::equal(kKitIdentity.begin(), kKitIdentity.end(), bytes_.begin()))
    return Version{bytes_[kKitReleaseOffset], bytes_[kKitReleaseOffset + 1]};
  return std::nullopt;
}

}  // namespace voxbox
