// The one place that talks to libmpg123: an MPEG audio stream (layer I, II or III) opened from
// a path or from bytes in memory, measured by scanning every frame header, and decoded to
// interleaved float samples.
//
// libsndfile reads MP3 too, but its length is mpg123's estimate from the file size, and it
// stops reading at that estimate: a CBR file without a length tag then looks cut off, and a VBR
// file without one loses its end in silence. Here the length is the stream's own, as players
// hear it: gapless (encoder delay and padding removed) where a LAME tag gives them.
#pragma once

#include <mpg123.h>

#include <cstdint>
#include <span>
#include <string>

#include "sound_source.h"

namespace audioconv {

class MpegStream {
 public:
  MpegStream() = default;
  ~MpegStream();
  // libmpg123 keeps a pointer to the memory stream given to Open.
  MpegStream(const MpegStream&) = delete;
  MpegStream& operator=(const MpegStream&) = delete;

  // Opens the stream and scans it to its end. `memory` is read for an origin in memory and must
  // outlive this object. Refuses a stream that cannot be decoded, and one whose LAME/Xing tag
  // promises more MPEG frames than the file holds (a file cut short). False with a line naming
  // the file in `error`.
  bool Open(const SourceOrigin& origin, MemoryStream& memory, std::string& error);

  int Channels() const { return channels_; }
  int RateHz() const { return rate_hz_; }
  // Frames (samples per channel) that decoding gives, exactly.
  std::int64_t Frames() const { return frames_; }

  // Decodes up to out.size() / Channels() frames into `out`. Returns the frames decoded, 0 at
  // the end of the stream, -1 with `error` set when the decoder fails or the format changes.
  std::int64_t Read(std::span<float> out, std::string& error);

 private:
  mpg123_handle* handle_ = nullptr;
  std::string name_;
  int channels_ = 0;
  int rate_hz_ = 0;
  std::int64_t frames_ = 0;
  bool ended_ = false;
};

}  // namespace audioconv
