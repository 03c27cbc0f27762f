#include "tool/otp_image_file.h"

#include <array>

#include "cipher/cipher.h"
#include "image/image_format.h"
#include "kitfiles/chip_table.h"

namespace writer {
namespace {

// How much of the header text is searched for the family code.
constexpr size_t kFamilyTextLimit = 512;

// The family code leads the header text, which may begin with other words.
std::string FamilyOfHeaderText(const std::string& text) {
  size_t start = text.find("_Nzz");
  if (start == std::string::npos)
    start = 0;
  const kitfiles::Chip* family = kitfiles::FamilyAtStartOf(std::string_view(text).substr(start));
  return family != nullptr ? std::string(family->family_code) : std::string();
}

}  // namespace

OtpImageFile::~OtpImageFile() {
  if (file_ != nullptr)
    std::fclose(file_);
}

bool OtpImageFile::Open(const std::string& path) {
  // Opening again on the same object would otherwise leak the earlier handle.
  Close();
  file_ = std::fopen(path.c_str(), "rb+");
  return file_ != nullptr;
}

void OtpImageFile::Close() {
  if (file_ == nullptr)
    return;
  std::fclose(file_);
  file_ = nullptr;
}

bool OtpImageFile::ReadHeader() {
  image::ImageHeader header;
  if (file_ == nullptr || !image::ReadImageHeader(file_, header))
    return false;
  image_base_ = header.image_base;
  cipher_start_ = header.cipher_start;
  cipher_end_ = header.cipher_end;
  if (std::fseek(file_, 0, SEEK_END) != 0)
    return false;
  const long file_length = std::ftell(file_);
  // Without a word at ROM address 0 there is neither L nor anything to program.
  if (file_length < image_base_ + 2)
    return false;
  // With a base of 32 and a file of 1056 bytes the last address is 1023.
  last_rom_address_ = static_cast<uint32_t>(file_length - image_base_ - 1);
  std::array<uint8_t, 2> first_word{};
  // A negative base can get past the length test above but fails here, as fseek cannot go before
  // the start of the file.
  if (!SeekRom(0) || std::fread(first_word.data(), 1, 2, file_) != 2)
    return false;
  // The low 14 bits of the little-endian word, doubled: bytes 08 C0 give C008h, masked 0008h, so L
  // is 16.
  system_info_length_ = 2 * ((first_word[0] | first_word[1] << 8) & 0x3FFF);
  family_code_ = FamilyOfHeaderText(image::ReadHeaderText(file_, kFamilyTextLimit));
  return SeekRom(0);
}

bool OtpImageFile::SeekRom(uint32_t rom_address) {
  return file_ != nullptr &&
         std::fseek(file_, static_cast<long>(image_base_) + static_cast<long>(rom_address),
                    SEEK_SET) == 0;
}

bool OtpImageFile::LoadCipherKey(const std::string& path, std::string& error) {
  return cipher::LoadCipherContext(path, cipher_, error);
}

int OtpImageFile::Read(uint8_t* destination, int count, int32_t& started_at) {
  if (file_ == nullptr || count <= 0)
    return 0;
  return static_cast<int>(cipher::read_image_bytes(cipher_, destination, static_cast<size_t>(count),
                                                   file_, image_base_, cipher_start_, cipher_end_,
                                                   &started_at));
}

}  // namespace writer
