// The encodings the chip sound tests render with: plain PCM, ADPCM from the standard and from
// the search encoder, and 5-bit u-Law.
#pragma once

#include "chipsound/chip_render.h"

namespace workbench {

inline constexpr ChipEncoding kPcm{ChipCompression::kPcm, 0};
inline constexpr ChipEncoding kAdpcm{ChipCompression::kAdpcm, 0};
inline constexpr ChipEncoding kAdpcmSearch{ChipCompression::kAdpcm, 8};
inline constexpr ChipEncoding kEq01{ChipCompression::kEq01, 0};

}  // namespace workbench
