#include "kit_cipher_link.h"

#include "cipher/cipher.h"

namespace kitdata {

bool LoadKitCipher(const std::string& key_path, BlockEncipher& encipher, std::string& error) {
  // An empty path would fall back to the environment; the data must match the shipped key.
  if (key_path.empty()) {
    error = "no cipher key file given";
    return false;
  }
  if (!cipher::LoadCipherKey(key_path, error))
    return false;
  cipher::prepare_keys();
  if (!cipher::KeysPrepared()) {
    error = "cipher keys could not be prepared from " + key_path;
    return false;
  }
  encipher = [](const std::uint8_t* plain, std::uint8_t* out, std::int32_t position) {
    cipher::encipher_block(plain, out, position);
  };
  return true;
}

}  // namespace kitdata
