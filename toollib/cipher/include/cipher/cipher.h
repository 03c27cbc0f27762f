// The image cipher: single DES (nettle) on independent 8-byte blocks, each block's key chosen
// from 31 of 32 keys by its position, plus a byte swap and XOR on the DES output; and the
// region-aware reader that deciphers an OTP image's enciphered region on the fly.
//
// Key material is a setting, not code: the 256-byte key table and the 8-byte key mask live in
// a key file (text, see cipher_key.txt in the sources; the build copies it to
// <kit>/bin/cipher.key). A tool loads it (LoadCipherKey), builds a CipherContext from it
// (prepare_keys) and hands that context to every block operation and read, as a DES library's
// context (nettle's des_ctx) is handed around. The library keeps no state of its own: contexts
// of different keys can be used side by side, and a context is only read once it is built.
// Nothing in this library prints or ends the process.
#pragma once

#include <nettle/des.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace cipher {

inline constexpr std::size_t kKeyTableSize = 256;
inline constexpr std::size_t kKeyMaskSize = 8;
inline constexpr std::size_t kBlockSize = 8;
// Name of the key file beside the tool's executable, and the variable that may name another.
inline constexpr const char* kKeyFileName = "cipher.key";
inline constexpr const char* kKeyFileVariable = "VOX_CIPHER_KEY";

struct CipherKey {
  std::array<std::uint8_t, kKeyTableSize> table{};  // 32 rows of 8 bytes
  std::array<std::uint8_t, kKeyMaskSize> mask{};    // XORed onto byte j of every key
};

// Parses key-file text: exactly 264 hexadecimal byte values (two digits each) separated by
// white space, the 256 table bytes first, then the 8 mask bytes; '#' starts a comment that
// runs to the end of the line. Returns false with a reason in error_text on anything else.
bool ParseCipherKey(std::string_view text, CipherKey& key, std::string& error_text);

// The key file a tool uses: $VOX_CIPHER_KEY when set and not empty, else cipher.key in the
// folder of the running executable (/proc/self/exe). Empty when neither can be found.
std::string DefaultCipherKeyPath();

// Reads and parses the key file at path (the default path when path is empty) into key. On
// failure returns false, leaves key as it was and sets error_text to one line naming the file
// and the reason (missing, unreadable, malformed).
bool LoadCipherKey(const std::string& path, CipherKey& key, std::string& error_text);

inline constexpr int kKeyCount = 32;

// The DES schedules of one cipher key. Owned by the caller; `prepared` is false until
// prepare_keys has built it, and a context that is not prepared deciphers nothing.
struct CipherContext {
  // nettle's schedule serves both directions; one per key.
  des_ctx schedules[kKeyCount]{};
  bool prepared = false;
};

// Key choice: ((position / 8) XOR 2) mod 31 in signed 32-bit arithmetic. A negative remainder
// (only for negative positions, never produced by a valid image) is moved into 0..30 by adding
// 31, so every position selects a key that exists.
int key_index(std::int32_t position);

// Builds the 32 DES schedules of key into context (key i byte j = table[8i+j] ^ mask[j]) and
// marks it prepared. Calling it again rebuilds them.
void prepare_keys(CipherContext& context, const CipherKey& key);

// LoadCipherKey, then prepare_keys; false as LoadCipherKey, leaving context as it was.
bool LoadCipherContext(const std::string& path, CipherContext& context, std::string& error_text);

// DES-encrypts input with key key_index(position), then swaps output bytes 5 and 6 and sets
// output[0] ^= output[1]. The context must be prepared.
void encipher_block(const CipherContext& context, const std::uint8_t input[8],
                    std::uint8_t output[8], std::int32_t position);

// Exact inverse of encipher_block. The input block is used as scratch and is changed: callers
// pass a copy. input and output may be the same block. The context must be prepared.
void decipher_block(const CipherContext& context, std::uint8_t input[8], std::uint8_t output[8],
                    std::int32_t position);

// Reads up to count bytes from file's current position into destination, deciphering what
// lies in the enciphered region [start, end) (ROM addresses; ROM address 0 is file offset
// base). Returns the number of bytes delivered (0..count):
//  - 0 without reading when end - start is not a multiple of 8, or when context is not
//    prepared;
//  - fewer than count at end of file, or when the read stops inside the region with 1..7
//    bytes still asked for (blocks are always read whole, framed from start);
//  - a block cut short by the end of file is deciphered with its missing bytes taken as 0xFF
//    and only the bytes actually read are delivered.
// The file position advances by exactly the bytes consumed. started_at, when given, receives
// the ROM address where the read began (file position - base).
std::size_t read_image_bytes(const CipherContext& context, std::uint8_t* destination,
                             std::size_t count, std::FILE* file, std::int32_t base,
                             std::int32_t start, std::int32_t end,
                             std::int32_t* started_at = nullptr);

}  // namespace cipher
