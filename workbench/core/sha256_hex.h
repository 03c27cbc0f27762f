// SHA-256 (nettle's, wrapped here alone) of the bytes fed in, as lower-case hexadecimal: the
// names of the workbench's cache files.
#pragma once

#include <nettle/sha2.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace workbench {

class Sha256Hex {
 public:
  Sha256Hex() { sha256_init(&context_); }
  void Update(const void* bytes, std::size_t size);
  void Update(std::string_view text) { Update(text.data(), text.size()); }
  // The digest of everything fed in; the hasher then starts again.
  std::string Digest();

 private:
  sha256_ctx context_;
};

// The digest of one text.
std::string Sha256HexOf(std::string_view text);

}  // namespace workbench
