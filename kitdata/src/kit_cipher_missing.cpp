// Stand-in for builds without the cipher library: the enciphered data cannot be made.
#include "kit_cipher_link.h"

namespace kitdata {

bool LoadKitCipher(const std::string&, BlockEncipher&, std::string& error) {
  error = "kitgen was built without the cipher library";
  return false;
}

}  // namespace kitdata
