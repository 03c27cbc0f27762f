#include "kit_cipher_link.h"

#include <memory>

#include "cipher/cipher.h"

namespace kitdata {

bool LoadKitCipher(const std::string& key_path, BlockEncipher& encipher, std::string& error) {
  // An empty path would fall back to the environment; the data must match the shipped key.
  if (key_path.empty()) {
    error = "no cipher key file given";
    return false;
  }
  auto context = std::make_shared<cipher::CipherContext>();
  if (!cipher::LoadCipherContext(key_path, *context, error))
    return false;
  encipher = [context](const std::uint8_t* plain, std::uint8_t* out, std::int32_t position) {
    cipher::encipher_block(*context, plain, out, position);
  };
  return true;
}

}  // namespace kitdata
