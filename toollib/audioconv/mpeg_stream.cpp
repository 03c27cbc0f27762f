/*
 * Decodes MPEG audio through one libmpg123 handle. Open picks the reader, takes the format from
 * the start of the stream and scans it to fix the frame count; Read then hands out float frames
 * until the decoder reports the end. The rate and channel count found by Open are what Read holds
 * the rest of the stream to.
 */
#include "mpeg_stream.h"

#include <sys/types.h>

#include <algorithm>

namespace audioconv {
namespace {

// libmpg123's reader over bytes in memory; `user` is a MemoryStream.
ssize_t MemoryRead(void* user, void* buffer, size_t count) {
  // The clamp keeps a huge unsigned count from turning negative in the signed type.
  const auto wanted = static_cast<sf_count_t>(std::min<size_t>(count, INT64_MAX));
  return static_cast<ssize_t>(static_cast<MemoryStream*>(user)->Read(buffer, wanted));
}

off_t MemorySeek(void* user, off_t offset, int whence) {
  return static_cast<off_t>(static_cast<MemoryStream*>(user)->Seek(offset, whence));
}

}  // namespace

MpegStream::~MpegStream() {
  if (handle_ != nullptr) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
}

bool MpegStream::Open(const SourceOrigin& origin, MemoryStream& memory, std::string& error) {
  name_ = origin.name;
  int result = MPG123_OK;
  handle_ = mpg123_new(nullptr, &result);
  if (handle_ == nullptr) {
    // Without a handle, only the plain variant can turn the code into text.
    error = name_ + " cannot be decoded: " + mpg123_plain_strerror(result);
    return false;
  }
  // Quiet: the decoder's warnings would reach the console of every tool that converts.
  mpg123_param(handle_, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
  if (origin.in_memory) {
    // The reader starts at the first byte, wherever earlier use left the position.
    memory.position = 0;
    result = mpg123_replace_reader_handle(handle_, MemoryRead, MemorySeek, nullptr);
    if (result == MPG123_OK)
      result = mpg123_open_handle(handle_, &memory);
  } else {
    result = mpg123_open(handle_, origin.path.c_str());
  }
  long rate = 0;
  int encoding = 0;
  if (result == MPG123_OK)
    result = mpg123_getformat(handle_, &rate, &channels_, &encoding);
  // Failures from here on leave the handle to the destructor, which also closes it.
  if (result != MPG123_OK) {
    error = name_ + " is not an MPEG audio stream that can be decoded (" +
            mpg123_strerror(handle_) + ")";
    return false;
  }
  rate_hz_ = static_cast<int>(rate);

  // Before the scan the frame count is the tag's, when the stream carries a LAME tag (its
  // encoder delay is then known); without one it is a guess from the file size.
  long delay = -1;
  double unused = 0.0;
  const bool tagged =
      mpg123_getstate(handle_, MPG123_ENC_DELAY, &delay, &unused) == MPG123_OK && delay >= 0;
  // This must be read before the scan, which replaces the promised figure with the counted one.
  const off_t promised = mpg123_framelength(handle_);
  if (mpg123_scan(handle_) != MPG123_OK) {
    error = name_ + " is damaged: " + mpg123_strerror(handle_);
    return false;
  }
  const off_t present = mpg123_framelength(handle_);
  // A tag giving 1000 frames with 900 found is refused; an untagged stream is let through, as its
  // earlier figure was only an estimate.
  if (tagged && promised > present) {
    error = name_ + " is cut off: it holds " + std::to_string(present) + " of the " +
            std::to_string(promised) + " MPEG frames its tag gives";
    return false;
  }
  const off_t length = mpg123_length(handle_);
  if (length < 0) {
    error = name_ + " does not tell its length (it may be cut off)";
    return false;
  }
  frames_ = length;
  return true;
}

std::int64_t MpegStream::Read(std::span<float> out, std::string& error) {
  // The division below needs a nonzero channel count, so Open must have succeeded.
  const size_t channels = static_cast<size_t>(channels_);
  const size_t wanted = out.size() / channels;
  size_t filled = 0;  // frames
  while (filled < wanted && !ended_) {
    size_t bytes = 0;
    const int result = mpg123_read(handle_, out.data() + filled * channels,
                                   (wanted - filled) * channels * sizeof(float), &bytes);
    // Bytes are counted before the result is examined, because a call can deliver data along with
    // an end or format notice. In stereo, 4096 bytes are 512 frames.
    filled += bytes / (channels * sizeof(float));
    if (result == MPG123_DONE) {
      // Remembered across calls, so later reads return 0 without asking the decoder again.
      ended_ = true;
    } else if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int now_channels = 0;
      int encoding = 0;
      mpg123_getformat(handle_, &rate, &now_channels, &encoding);
      // A format notice with the same rate and channels is harmless and decoding goes on; a real
      // change would break the frame arithmetic and the single rate reported to callers.
      if (rate != rate_hz_ || now_channels != channels_) {
        error = name_ + " changes its sample rate or channel count inside the stream";
        return -1;
      }
    } else if (result != MPG123_OK) {
      error = name_ + " is damaged: " + mpg123_strerror(handle_);
      return -1;
    }
  }
  // Less than the requested number comes back only when the stream ended during this call or
  // before it.
  return static_cast<std::int64_t>(filled);
}

}  // namespace audioconv
