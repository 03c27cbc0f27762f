// Whole-range positioned reads and writes on the emulator's data files.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace voxbox {

// Opens or creates a regular file for reading and writing; its size goes to `size`. -1 with a
// message in `error` (naming `what`) when it cannot be had.
int OpenDataFile(const std::string& path, const char* what, off_t& size, std::string& error);
// Reads up to `length` bytes at `offset`, retrying short reads; the count read.
std::size_t ReadAt(int fd, std::uint8_t* data, std::size_t length, off_t offset);
// Writes all `length` bytes at `offset`; false when the file refuses them.
bool WriteAt(int fd, const std::uint8_t* data, std::size_t length, off_t offset);

}  // namespace voxbox
