// The OTP image a writer run programs or verifies against: opened for reading and updating
// (a read-only file counts as one that cannot be opened), its header checked, and its ROM
// content served through the cipher library's reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "cipher/cipher.h"
#include "transfer/pipelined_transfer.h"

namespace writer {

class OtpImageFile : public ImageSource {
 public:
  OtpImageFile() = default;
  ~OtpImageFile() override;
  OtpImageFile(const OtpImageFile&) = delete;
  OtpImageFile& operator=(const OtpImageFile&) = delete;

  // Opens `path` with mode "rb+"; false when that is refused.
  bool Open(const std::string& path);
  // Reads the 32-byte header and the ROM facts. False when the file is not an OTP image:
  // short header, wrong magic, a region length that is not a multiple of 8, or a header that
  // places ROM address 0 outside the file (no ROM byte to read, or a negative base).
  bool ReadHeader();
  bool IsOpen() const { return file_ != nullptr; }
  void Close();

  // Last ROM address the file holds, and L of its system-information block (valid after
  // ReadHeader).
  uint32_t LastRomAddress() const { return last_rom_address_; }
  int SystemInfoLength() const { return system_info_length_; }
  // The chip family code the header text begins with ("_Nzz21"), or empty text when the header
  // text names no family the kit builds images for.
  const std::string& FamilyCode() const { return family_code_; }

  // Loads the cipher key that Read deciphers with (the kit's default key file when `path` is
  // empty); false with a reason naming the file. Without one Read delivers nothing.
  bool LoadCipherKey(const std::string& path, std::string& error);

  // Positions the file at ROM address `rom_address`.
  bool SeekRom(uint32_t rom_address);
  int Read(uint8_t* destination, int count, int32_t& started_at) override;

 private:
  std::FILE* file_ = nullptr;
  int32_t image_base_ = 0;
  int32_t cipher_start_ = 0;
  int32_t cipher_end_ = 0;
  uint32_t last_rom_address_ = 0;
  int system_info_length_ = 0;
  std::string family_code_;
  cipher::CipherContext cipher_;
};

}  // namespace writer
