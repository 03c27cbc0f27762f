// The kit cipher as the generator uses it: loads the key file the tools will read and hands
// out the encipher direction. Built only when the cipher library is part of the build.
#pragma once

#include <string>

#include "block_cipher.h"

namespace kitdata {

// Loads the key table and mask from key_path and prepares the schedules. Returns false with a
// message when the key file is missing or malformed.
bool LoadKitCipher(const std::string& key_path, BlockEncipher& encipher, std::string& error);

}  // namespace kitdata
