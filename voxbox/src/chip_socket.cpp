#include "chip_socket.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "file_io.h"

namespace voxbox {

bool IsChipCommandId(std::uint8_t command_id) {
  return std::any_of(
      kitfiles::kChips.begin(), kitfiles::kChips.end(),
      [command_id](const kitfiles::Chip& chip) { return chip.command_id == command_id; });
}

ChipSocket::~ChipSocket() { Empty(); }

void ChipSocket::Empty() {
  if (fd_ >= 0)
    close(fd_);
  fd_ = -1;
  kind_ = nullptr;
  detection_byte_.reset();
}

std::uint8_t ChipSocket::DetectionByte() const {
  if (kind_ == nullptr)
    return 0;
  return detection_byte_.value_or(kind_->detection_byte.value_or(0));
}

bool ChipSocket::Insert(const std::string& family_code, const std::string& memory_file,
                        std::string& error, std::optional<std::uint8_t> detection_byte) {
  if (family_code == "none") {
    Empty();
    return true;
  }
  const ChipKind* kind = kitfiles::ChipOfFamilyCode(family_code);
  if (kind == nullptr) {
    error = "unknown chip family code: " + family_code;
    return false;
  }
  off_t size = 0;
  int fd = OpenDataFile(memory_file, "chip file", size, error);
  if (fd < 0)
    return false;
  // A new or short file is completed with blank bytes; a longer one keeps its tail untouched.
  if (size < static_cast<off_t>(kind->Size())) {
    std::vector<std::uint8_t> blank(kind->Size() - static_cast<std::size_t>(size), 0xFF);
    if (!WriteAt(fd, blank.data(), blank.size(), size)) {
      error = "cannot write the chip file " + memory_file + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
  }
  Empty();
  kind_ = kind;
  last_kind_ = kind;
  detection_byte_ = detection_byte;
  fd_ = fd;
  return true;
}

bool ChipSocket::Read(std::uint32_t address, std::uint8_t* data, int length) const {
  std::fill(data, data + length, 0xFF);
  if (kind_ == nullptr || address >= kind_->Size())
    return true;
  // Four bytes asked for at 0x7FFE of a 0x8000-byte chip leave 2 inside; the other two keep the
  // 0xFF filled in above.
  std::size_t inside =
      std::min<std::size_t>(static_cast<std::size_t>(length), kind_->Size() - address);
  return ReadAt(fd_, data, inside, address) == inside;
}

bool ChipSocket::Program(std::uint32_t address, const std::uint8_t* data, int length) {
  if (kind_ == nullptr || address >= kind_->Size())
    return true;
  std::size_t inside =
      std::min<std::size_t>(static_cast<std::size_t>(length), kind_->Size() - address);
  std::uint8_t stored[64];
  if (inside > sizeof stored || ReadAt(fd_, stored, inside, address) != inside)
    return false;
  // Programming can only clear bits: 0x0F stored and 0xF3 sent leave 0x03.
  for (std::size_t i = 0; i < inside; ++i)
    stored[i] &= data[i];
  return WriteAt(fd_, stored, inside, address);
}

}  // namespace voxbox
