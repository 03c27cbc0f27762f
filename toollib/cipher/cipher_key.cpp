#include "cipher/cipher.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "toolio/hex_text.h"

namespace cipher {
namespace {

// Compares characters directly, so the result does not depend on the locale and negative char
// values need no cast.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Guards against reading a huge or endless file (a device node, say) as a key.
constexpr std::uintmax_t kMaxKeyFileSize = 64 * 1024;

}  // namespace

bool ParseCipherKey(std::string_view text, CipherKey& key, std::string& error_text) {
  constexpr std::size_t kTotal = kKeyTableSize + kKeyMaskSize;
  // Bytes gather here first, so a failed parse leaves the caller's key unchanged.
  std::uint8_t bytes[kTotal];
  std::size_t count = 0;
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n')
      ++line;
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (c == '#') {
      // Stops on the newline without consuming it, so the main loop still counts the line.
      while (i < text.size() && text[i] != '\n')
        ++i;
      continue;
    }
    std::size_t token_end = i;
    // '#' also ends a token, so "3C#note" yields 0x3C and then a comment.
    while (token_end < text.size() && !IsBlank(text[token_end]) && text[token_end] != '#')
      ++token_end;
    std::string_view token = text.substr(i, token_end - i);
    if (token.size() != 2 || toolio::HexDigit(token[0]) < 0 || toolio::HexDigit(token[1]) < 0) {
      error_text = "line " + std::to_string(line) + ": '" + std::string(token.substr(0, 16)) +
                   "' is not a two-digit hexadecimal byte";
      return false;
    }
    // Checked before the store, so that a 265th byte is not written past the array.
    if (count == kTotal) {
      error_text = "more than " + std::to_string(kTotal) + " bytes";
      return false;
    }
    bytes[count++] =
        static_cast<std::uint8_t>(toolio::HexDigit(token[0]) * 16 + toolio::HexDigit(token[1]));
    i = token_end;
  }
  if (count != kTotal) {
    error_text = "holds " + std::to_string(count) + " bytes, expected " + std::to_string(kTotal) +
                 " (256 key table bytes and 8 mask bytes)";
    return false;
  }
  std::copy(bytes, bytes + kKeyTableSize, key.table.begin());
  std::copy(bytes + kKeyTableSize, bytes + kTotal, key.mask.begin());
  return true;
}

std::string DefaultCipherKeyPath() {
  // A path named by the variable is returned as it is; if no file is there, loading fails instead
  // of falling back to the executable's folder.
  const char* named = std::getenv(kKeyFileVariable);
  if (named != nullptr && named[0] != '\0')
    return named;
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    return {};
  return (exe.parent_path() / kKeyFileName).string();
}

bool LoadCipherKey(const std::string& path, CipherKey& loaded, std::string& error_text) {
  std::string key_path = path.empty() ? DefaultCipherKeyPath() : path;
  if (key_path.empty()) {
    error_text = "cipher key file not found (set " + std::string(kKeyFileVariable) + ")";
    return false;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(key_path, error)) {
    error_text = "cipher key file <" + key_path + "> is missing";
    return false;
  }
  if (std::filesystem::file_size(key_path, error) > kMaxKeyFileSize || error) {
    error_text = "cipher key file <" + key_path + "> is too large";
    return false;
  }
  std::ifstream in(key_path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    error_text = "cipher key file <" + key_path + "> cannot be read";
    return false;
  }
  CipherKey key;
  std::string reason;
  if (!ParseCipherKey(text.str(), key, reason)) {
    error_text = "cipher key file <" + key_path + "> is malformed: " + reason;
    return false;
  }
  loaded = key;
  return true;
}

bool LoadCipherContext(const std::string& path, CipherContext& context, std::string& error_text) {
  CipherKey key;
  if (!LoadCipherKey(path, key, error_text))
    return false;
  prepare_keys(context, key);
  return true;
}

}  // namespace cipher
