#include "chip_socket.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "file_io.h"

namespace voxbox {
namespace {

constexpr ChipKind kChipKinds[] = {
    {"_Nzz10", 0xFF, 0x10, 0x8000},   {"_Nzz21", 0x00, 0x21, 0x10000},
    {"_Nzz42", 0x18, 0x42, 0x20000},  {"_Nzz85", 0x28, 0x85, 0x40000},
    {"_Nzz170", 0x4A, 0x70, 0x80000}, {"_Nzz341", 0x8C, 0x41, 0x100000},
};

constexpr std::uint8_t kFirstChipCommandId = 0x80;
constexpr std::uint8_t kLastChipCommandId = 0x86;

}  // namespace

const ChipKind* FindChipKind(const std::string& family_code) {
  for (const ChipKind& kind : kChipKinds) {
    if (family_code == kind.family_code)
      return &kind;
  }
  return nullptr;
}

bool IsChipCommandId(std::uint8_t command_id) {
  return command_id >= kFirstChipCommandId && command_id <= kLastChipCommandId;
}

ChipSocket::~ChipSocket() {
  if (fd_ >= 0)
    close(fd_);
}

bool ChipSocket::Insert(const std::string& family_code, const std::string& memory_file,
                        std::string& error) {
  if (family_code == "none")
    return true;
  const ChipKind* kind = FindChipKind(family_code);
  if (kind == nullptr) {
    error = "unknown chip family code: " + family_code;
    return false;
  }
  off_t size = 0;
  int fd = OpenDataFile(memory_file, "chip file", size, error);
  if (fd < 0)
    return false;
  // A new or short file is completed with blank bytes; a longer one keeps its tail untouched.
  if (size < static_cast<off_t>(kind->size)) {
    std::vector<std::uint8_t> blank(kind->size - static_cast<std::size_t>(size), 0xFF);
    if (!WriteAt(fd, blank.data(), blank.size(), size)) {
      error = "cannot write the chip file " + memory_file + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
  }
  kind_ = kind;
  fd_ = fd;
  return true;
}

bool ChipSocket::Read(std::uint32_t address, std::uint8_t* data, int length) const {
  std::fill(data, data + length, 0xFF);
  if (kind_ == nullptr || address >= kind_->size)
    return true;
  std::size_t inside =
      std::min<std::size_t>(static_cast<std::size_t>(length), kind_->size - address);
  return ReadAt(fd_, data, inside, address) == inside;
}

bool ChipSocket::Program(std::uint32_t address, const std::uint8_t* data, int length) {
  if (kind_ == nullptr || address >= kind_->size)
    return true;
  std::size_t inside =
      std::min<std::size_t>(static_cast<std::size_t>(length), kind_->size - address);
  std::uint8_t stored[64];
  if (inside > sizeof stored || ReadAt(fd_, stored, inside, address) != inside)
    return false;
  for (std::size_t i = 0; i < inside; ++i)
    stored[i] &= data[i];
  return WriteAt(fd_, stored, inside, address);
}

}  // namespace voxbox
