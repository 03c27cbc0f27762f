/*
 * Turns samples into ADPCM codes, packs ADPCM and EQ01 codes into bytes, and builds the EQ01
 * encode and decode tables. The ADPCM encoder follows the decoder's state code by code, so samples
 * must arrive in playing order. Both packers keep a partly filled unit between calls and report
 * when it is complete. The decode table is derived from the finished encode table.
 */
#include "chipencode/encoders.h"

#include <cmath>
#include <cstdlib>

namespace chipencode {

uint8_t AdpcmEncoder::Encode(uint8_t sample) {
  int difference = sample - state_.predicted;
  bool negative = difference < 0;
  // The division rounds down because the decoder adds half a step itself: at step 2, magnitude 7
  // moves the prediction by 7 * 2 + 1 = 15.
  int magnitude = std::abs(difference) / state_.step;
  if (magnitude > 7)
    magnitude = 7;
  auto code = static_cast<uint8_t>(magnitude + (negative ? 8 : 0));
  chipdecode::ApplyAdpcmCode(state_, code);
  return code;
}

// The first code goes into the low nibble: 0 then 7 gives 0x70. byte is set when the result is
// true.
bool AdpcmPacker::Add(uint8_t code, uint8_t& byte) {
  if (!half_) {
    pending_ = code;
    half_ = true;
    return false;
  }
  byte = static_cast<uint8_t>(pending_ + code * 16);
  half_ = false;
  return true;
}

// A lone code leaves the high nibble 0 as padding. byte is valid only if the result is true, and
// the pending code is not cleared.
bool AdpcmPacker::Flush(uint8_t& byte) const {
  byte = pending_;
  return half_;
}

namespace {

// floor(v + 0.5) as an unsigned level; a value out of range (only from a nonsense mu) gives 0.
unsigned RoundLevel(float v) {
  double rounded = std::floor(static_cast<double>(v) + 0.5);
  // The negated test also catches NaN, which mu = 0 produces as 0 / 0.
  if (!(rounded >= 0.0 && rounded < 65536.0))
    return 0;
  return static_cast<unsigned>(rounded);
}

struct Eq01Row {
  int bits, level_count, step;
};
constexpr Eq01Row kEq01Rows[] = {{5, 32, 8}, {6, 64, 4}, {7, 128, 2}, {8, 256, 1}};

// Fills both halves. With 5 bits, samples 0 to 128 get codes 0 to 16 and the rest 16 to 31; the
// two caps keep codes inside that range.
void BuildEncodeHalf(int level_count, int step, int32_t mu, Eq01Tables& tables) {
  int middle = 128 / step;
  int positive_cap = 127 / step;
  float mu_float = static_cast<float>(mu);
  double log_span = std::log(1.0 + static_cast<double>(mu));
  const int half_levels = level_count / 2;  // the level count halves as a whole number
  tables.encode[128] = static_cast<uint8_t>(middle);
  for (int i = 0; i <= 127; ++i) {
    float x = static_cast<float>((128 - i) * 0.0078125);
    double ratio = std::log(1.0 + static_cast<double>(x * mu_float)) / log_span;
    float v = static_cast<float>(static_cast<double>(half_levels) * ratio);
    unsigned level = RoundLevel(v);
    if (level > static_cast<unsigned>(middle))
      level = static_cast<unsigned>(middle);
    tables.encode[i] = static_cast<uint8_t>(middle - static_cast<int>(level));
  }
  for (int i = 129; i <= 255; ++i) {
    float x = static_cast<float>((i - 128) / 127.0);
    double ratio = std::log(1.0 + static_cast<double>(x * mu_float)) / log_span;
    float v = static_cast<float>(static_cast<double>(half_levels - 1) * ratio);
    unsigned level = RoundLevel(v);
    if (level > static_cast<unsigned>(positive_cap))
      level = static_cast<unsigned>(positive_cap);
    tables.encode[i] = static_cast<uint8_t>(middle + static_cast<int>(level));
  }
}

// Walks outward from 128 and gives each code the sample farthest from the middle that encodes to
// it. Codes that no sample reaches are not written.
void BuildDecode(Eq01Tables& tables) {
  int code = tables.encode[128];
  for (int i = 127; i >= 0; --i) {
    if (tables.encode[i] != code)
      tables.decode[code] = static_cast<uint8_t>(i + 1);
    code = tables.encode[i];
  }
  tables.decode[code] = 0;
  code = tables.encode[128];
  for (int i = 129; i <= 255; ++i) {
    if (tables.encode[i] != code)
      tables.decode[code] = static_cast<uint8_t>(i - 1);
    code = tables.encode[i];
  }
  tables.decode[code] = 255;
  // Both walks overwrite the middle code, so it is set back to 128 last.
  tables.decode[tables.level_count / 2] = 128;
}

}  // namespace

int build_eq01_tables(int bits, int32_t mu, Eq01Tables& tables) {
  tables = Eq01Tables{};
  const Eq01Row* row = nullptr;
  for (const Eq01Row& candidate : kEq01Rows) {
    if (candidate.bits == bits)
      row = &candidate;
  }
  if (row == nullptr) {
    BuildDecode(tables);
    return -1;
  }
  tables.level_count = row->level_count;
  BuildEncodeHalf(row->level_count, row->step, mu, tables);
  BuildDecode(tables);
  return 0;
}

bool Eq01Packer::Add(uint8_t code) {
  int slot = slot_;
  // Nibble 8 with low bit 0 is code 16, the middle level, so unfilled slots decode as silence.
  // Starting slot 0 wipes the previous block, which must be taken before then.
  if (slot == 0)
    block_ = {0x00, 0x88, 0x88, 0x88, 0x88};
  if (code & 1)
    block_[0] = static_cast<uint8_t>(block_[0] | (1 << slot));
  uint8_t nibble = (code >> 1) & 0x0F;
  uint8_t& target = block_[1 + slot / 2];
  if (slot % 2 == 0)
    target = static_cast<uint8_t>((target & 0xF0) | nibble);
  else
    target = static_cast<uint8_t>((target & 0x0F) | (nibble << 4));
  slot_ = (slot + 1) % 8;
  return slot_ == 0;
}

}  // namespace chipencode
