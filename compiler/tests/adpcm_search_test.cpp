// The ADPCM search encoder against the standard one on the signals that stress an
// adaptive-step coder. Catches a search whose idea of the decoder drifts from the chip's (its
// own error would then differ from the decoded one), a result worse than the standard codes,
// a traceback that loses or reorders codes at block boundaries, and state leaking between
// calls.
#include "adpcm_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "encoders.h"
#include "test_signals.h"

namespace qv7 {
namespace {

using test::clipped_noise_signal;

struct SignalRow {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
};

const SignalRow kSignals[] = {
    {"Silence", [] { return test::silence_signal(5000); }},
    {"FullScaleSquare", [] { return test::square_signal(9000, 40); }},
    {"ClippedNoise", [] { return clipped_noise_signal(6000); }},
    {"Sweep", [] { return test::sweep_signal(10000); }},
    {"Speech", [] { return test::speech_like_signal(12000); }},
};

std::vector<uint8_t> standard_codes(const std::vector<uint8_t>& samples) {
  return encode_adpcm_codes(samples, 0);
}

class SearchOnSignal : public testing::TestWithParam<std::tuple<SignalRow, int>> {};

TEST_P(SearchOnSignal, NeverWorseThanStandardAndItsErrorIsTheDecodedError) {
  std::vector<uint8_t> samples = std::get<0>(GetParam()).make();
  int states = std::get<1>(GetParam());
  uint64_t standard_error = adpcm_squared_error(samples, standard_codes(samples));

  std::vector<uint8_t> searched;
  AdpcmSearchEncoder search(states);
  search.encode(samples, searched);
  search.finish(searched);
  ASSERT_EQ(searched.size(), samples.size());
  EXPECT_EQ(search.squared_error(), adpcm_squared_error(samples, searched))
      << "the search's model of the decoder drifted from the decoder";

  std::vector<uint8_t> chosen = encode_adpcm_codes(samples, states);
  ASSERT_EQ(chosen.size(), samples.size());
  EXPECT_LE(adpcm_squared_error(samples, chosen), standard_error);
}

INSTANTIATE_TEST_SUITE_P(Signals, SearchOnSignal,
                         testing::Combine(testing::ValuesIn(kSignals),
                                          testing::Values(1, 5, 16, 64)),
                         [](const testing::TestParamInfo<std::tuple<SignalRow, int>>& info) {
                           return std::string(std::get<0>(info.param).name) + "States" +
                                  std::to_string(std::get<1>(info.param));
                         });

double gain_db(const std::vector<uint8_t>& samples, int states) {
  double standard = static_cast<double>(adpcm_squared_error(samples, standard_codes(samples)));
  double searched =
      static_cast<double>(adpcm_squared_error(samples, encode_adpcm_codes(samples, states)));
  return 10.0 * std::log10(standard / searched);
}

// A search that silently fell back to the standard codes would pass every row above.
TEST(AdpcmSearch, GainsClearlyOnSpeechAndMusic) {
  EXPECT_GT(gain_db(test::speech_like_signal(16000), 16), 2.0);
  EXPECT_GT(gain_db(test::music_like_signal(16000), 16), 2.0);
}

TEST(AdpcmSearch, ChunkedInputGivesTheSameCodesAsOneBuffer) {
  std::vector<uint8_t> samples = test::speech_like_signal(9000);
  std::vector<uint8_t> whole;
  AdpcmSearchEncoder once(16);
  once.encode(samples, whole);
  once.finish(whole);

  std::vector<uint8_t> chunked;
  AdpcmSearchEncoder pieces(16);
  for (size_t at = 0; at < samples.size(); at += 777) {
    size_t size = std::min<size_t>(777, samples.size() - at);
    pieces.encode(std::span(samples).subspan(at, size), chunked);
  }
  pieces.finish(chunked);
  EXPECT_EQ(chunked, whole);
}

TEST(AdpcmSearch, ZeroStatesIsTheStandardEncoderAndEmptyInputGivesNoCodes) {
  std::vector<uint8_t> samples = test::sweep_signal(3000);
  std::vector<uint8_t> expected;
  AdpcmEncoder encoder;
  for (uint8_t sample : samples)
    expected.push_back(encoder.encode(sample));
  EXPECT_EQ(encode_adpcm_codes(samples, 0), expected);
  EXPECT_TRUE(encode_adpcm_codes({}, 16).empty());
}

// States beyond the limits are clamped rather than trusted: 0 and a huge count still encode.
TEST(AdpcmSearch, OutOfRangeStateCountsAreClamped) {
  std::vector<uint8_t> samples = test::speech_like_signal(2000);
  for (int states : {-5, 0, 5000}) {
    std::vector<uint8_t> codes;
    AdpcmSearchEncoder search(states);
    search.encode(samples, codes);
    search.finish(codes);
    EXPECT_EQ(codes.size(), samples.size()) << states;
  }
}

}  // namespace
}  // namespace qv7
