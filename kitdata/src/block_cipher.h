// How the data generator enciphers: one 8-byte block at a block position, the kit cipher's
// encipher direction. Kept as a function so the image builders need no key at all and tests
// can check layouts with a stand-in.
#pragma once

#include <cstdint>
#include <functional>

namespace kitdata {

using BlockEncipher =
    std::function<void(const std::uint8_t* plain, std::uint8_t* out, std::int32_t position)>;

}  // namespace kitdata
