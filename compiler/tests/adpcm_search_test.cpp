// The ADPCM search encoder against the standard one on the signals that stress an
// adaptive-step coder. Catches a search whose idea of the decoder drifts from the chip's (its
// own error would then differ from the decoded one), a result worse than the standard codes,
// a traceback that loses or reorders codes at block boundaries, and state leaking between
// calls.
#include "chipencode/adpcm_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "chipencode/encoders.h"
#include "test_signals.h"

namespace chipencode {
namespace {

namespace test = qv7::test;

using test::ClippedNoiseSignal;

struct SignalRow {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
};

const SignalRow kSignals[] = {
    {"Silence", [] { return test::SilenceSignal(5000); }},
    {"FullScaleSquare", [] { return test::SquareSignal(9000, 40); }},
    {"ClippedNoise", [] { return ClippedNoiseSignal(6000); }},
    {"Sweep", [] { return test::SweepSignal(10000); }},
    {"Speech", [] { return test::SpeechLikeSignal(12000); }},
};

std::vector<uint8_t> StandardCodes(const std::vector<uint8_t>& samples) {
  return EncodeAdpcmCodes(samples, 0);
}

class SearchOnSignal : public testing::TestWithParam<std::tuple<SignalRow, int>> {};

TEST_P(SearchOnSignal, NeverWorseThanStandardAndItsErrorIsTheDecodedError) {
  std::vector<uint8_t> samples = std::get<0>(GetParam()).make();
  int states = std::get<1>(GetParam());
  uint64_t standard_error = AdpcmSquaredError(samples, StandardCodes(samples));

  std::vector<uint8_t> searched;
  AdpcmSearchEncoder search(states);
  search.Encode(samples, searched);
  search.Finish(searched);
  ASSERT_EQ(searched.size(), samples.size());
  EXPECT_EQ(search.SquaredError(), AdpcmSquaredError(samples, searched))
      << "the search's model of the decoder drifted from the decoder";

  std::vector<uint8_t> chosen = EncodeAdpcmCodes(samples, states);
  ASSERT_EQ(chosen.size(), samples.size());
  EXPECT_LE(AdpcmSquaredError(samples, chosen), standard_error);
}

INSTANTIATE_TEST_SUITE_P(Signals, SearchOnSignal,
                         testing::Combine(testing::ValuesIn(kSignals),
                                          testing::Values(1, 5, 16, 64)),
                         [](const testing::TestParamInfo<std::tuple<SignalRow, int>>& info) {
                           return std::string(std::get<0>(info.param).name) + "States" +
                                  std::to_string(std::get<1>(info.param));
                         });

double GainDb(const std::vector<uint8_t>& samples, int states) {
  double standard = static_cast<double>(AdpcmSquaredError(samples, StandardCodes(samples)));
  double searched =
      static_cast<double>(AdpcmSquaredError(samples, EncodeAdpcmCodes(samples, states)));
  return 10.0 * std::log10(standard / searched);
}

// A search that silently fell back to the standard codes would pass every row above.
TEST(AdpcmSearch, GainsClearlyOnSpeechAndMusic) {
  EXPECT_GT(GainDb(test::SpeechLikeSignal(16000), 16), 2.0);
  EXPECT_GT(GainDb(test::MusicLikeSignal(16000), 16), 2.0);
}

TEST(AdpcmSearch, ChunkedInputGivesTheSameCodesAsOneBuffer) {
  std::vector<uint8_t> samples = test::SpeechLikeSignal(9000);
  std::vector<uint8_t> whole;
  AdpcmSearchEncoder once(16);
  once.Encode(samples, whole);
  once.Finish(whole);

  std::vector<uint8_t> chunked;
  AdpcmSearchEncoder pieces(16);
  for (size_t at = 0; at < samples.size(); at += 777) {
    size_t size = std::min<size_t>(777, samples.size() - at);
    pieces.Encode(std::span(samples).subspan(at, size), chunked);
  }
  pieces.Finish(chunked);
  EXPECT_EQ(chunked, whole);
}

TEST(AdpcmSearch, ZeroStatesIsTheStandardEncoderAndEmptyInputGivesNoCodes) {
  std::vector<uint8_t> samples = test::SweepSignal(3000);
  std::vector<uint8_t> expected;
  expected.reserve(samples.size());
  AdpcmEncoder encoder;
  for (uint8_t sample : samples)
    expected.push_back(encoder.Encode(sample));
  EXPECT_EQ(EncodeAdpcmCodes(samples, 0), expected);
  EXPECT_TRUE(EncodeAdpcmCodes({}, 16).empty());
}

// States beyond the limits are clamped rather than trusted: 0 and a huge count still encode.
TEST(AdpcmSearch, OutOfRangeStateCountsAreClamped) {
  std::vector<uint8_t> samples = test::SpeechLikeSignal(2000);
  for (int states : {-5, 0, 5000}) {
    std::vector<uint8_t> codes;
    AdpcmSearchEncoder search(states);
    search.Encode(samples, codes);
    search.Finish(codes);
    EXPECT_EQ(codes.size(), samples.size()) << states;
  }
}

}  // namespace
}  // namespace chipencode
