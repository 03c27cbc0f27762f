/*
 * Opens a sound from a path or from memory, checks that it is usable and decodes it block by block
 * to mono. Open fills in the stream's description, hands MPEG audio over to MpegStream, and
 * applies the same limits whichever decoder is in charge. ReadMono then takes interleaved frames
 * from that decoder, averages them and counts them against the length Open found, so a stream that
 * stops early becomes an error instead of a short result. Open has to succeed before ReadMono is
 * called, and bytes in memory must outlive the source, which holds only a view of them.
 */
#include "sound_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "mpeg_stream.h"

namespace audioconv {
namespace {

// libsndfile's virtual I/O over bytes in memory; `user` is a MemoryStream.
sf_count_t MemoryLength(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryStream*>(user)->bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
  return static_cast<MemoryStream*>(user)->Seek(offset, whence);
}

sf_count_t MemoryRead(void* buffer, sf_count_t count, void* user) {
  return static_cast<MemoryStream*>(user)->Read(buffer, count);
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemoryTell(void* user) { return static_cast<MemoryStream*>(user)->position; }

std::string FormatName(int format) {
  SF_FORMAT_INFO entry{};
  entry.format = format;
  // The lookup takes a container type or a sample encoding, so Open calls this once for each
  // masked half of the format. A result of 0 means success.
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &entry, sizeof entry) != 0 || entry.name == nullptr)
    return "unknown";
  return entry.name;
}

// libsndfile shortens a sample chunk that runs past the end of the file to what is there, and
// notes the size it expected in its log ("data : 176400 (should be 105822)"). Such a file was
// cut off, and converting the rest would silently lose its end.
bool SampleChunkCutOff(SNDFILE* file) {
  std::vector<char> log(16384, '\0');
  // The size passed is one short of the buffer, so the last zero stays and the log can be read as
  // a C string.
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()) - 1);
  std::string_view rest(log.data());
  while (!rest.empty()) {
    // A last line without a newline gives npos; the min calls clamp it to what is left, so the
    // rest becomes empty and the loop ends.
    const size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if ((line.starts_with("data ") || line.starts_with("SSND ")) &&
        line.find("(should be") != std::string_view::npos)
      return true;
  }
  return false;
}

}  // namespace

sf_count_t MemoryStream::Read(void* buffer, sf_count_t count) {
  const sf_count_t size = static_cast<sf_count_t>(bytes.size());
  if (count <= 0 || position >= size)
    return 0;
  const sf_count_t taken = std::min(count, size - position);
  std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(taken));
  position += taken;
  return taken;
}

sf_count_t MemoryStream::Seek(sf_count_t offset, int whence) {
  const sf_count_t size = static_cast<sf_count_t>(bytes.size());
  // Any other whence counts from the start. With 100 bytes, SEEK_END and -8 give 92, and SEEK_END
  // and -101 give -1. A position past the end is accepted; Read then returns 0.
  const sf_count_t base = whence == SEEK_CUR ? position : whence == SEEK_END ? size : 0;
  // Offsets from a hostile header may be anything; keep the sum from overflowing.
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
    return -1;
  position = base + offset;
  return position;
}

SourceOrigin FileOrigin(const std::string& path) {
  SourceOrigin origin;
  origin.path = path;
  origin.name = path;
  return origin;
}

SourceOrigin MemoryOrigin(std::span<const std::uint8_t> bytes, const std::string& name) {
  SourceOrigin origin;
  origin.bytes = bytes;
  origin.in_memory = true;
  origin.name = name;
  return origin;
}

SoundSource::SoundSource() = default;

SoundSource::~SoundSource() {
  // This runs before the members are destroyed, so libsndfile is closed while memory_, which it
  // may read through, still exists.
  if (file_ != nullptr)
    sf_close(file_);
}

bool SoundSource::OpenMpeg(const SourceOrigin& origin, std::string& error) {
  sf_close(file_);
  // A null file_ keeps the destructor from closing it twice, even if the MPEG open fails, and
  // switches off the libsndfile checks in Open and ReadMono.
  file_ = nullptr;
  mpeg_ = std::make_unique<MpegStream>();
  if (!mpeg_->Open(origin, memory_, error))
    return false;
  info_.channels = mpeg_->Channels();
  info_.rate_hz = mpeg_->RateHz();
  info_.frames = mpeg_->Frames();
  return true;
}

bool SoundSource::Open(const SourceOrigin& origin, std::string& error) {
  name_ = origin.name;
  SF_INFO header{};
  if (origin.in_memory) {
    if (origin.bytes.empty()) {
      error = name_ + " is empty";
      return false;
    }
    memory_ = {origin.bytes, 0};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    file_ = sf_open_virtual(&io, SFM_READ, &header, &memory_);
  } else {
    // Checked before sf_open so that a missing file, a folder and an empty file each get their own
    // reason.
    struct stat status {};
    if (stat(origin.path.c_str(), &status) != 0) {
      error = name_ + " cannot be opened: " + std::strerror(errno);
      return false;
    }
    if (!S_ISREG(status.st_mode)) {
      error = name_ + " is not a regular file";
      return false;
    }
    if (status.st_size == 0) {
      error = name_ + " is empty";
      return false;
    }
    file_ = sf_open(origin.path.c_str(), SFM_READ, &header);
  }
  if (file_ == nullptr) {
    error = name_ + " is not a sound file that can be read (" + sf_strerror(nullptr) + ")";
    return false;
  }
  info_.channels = header.channels;
  info_.rate_hz = header.samplerate;
  info_.frames = header.frames;
  info_.format = FormatName(header.format & SF_FORMAT_TYPEMASK) + ", " +
                 FormatName(header.format & SF_FORMAT_SUBMASK);
  if ((header.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
    if (!OpenMpeg(origin, error))
      return false;
    // The limits below read the header, so it takes over the values MpegStream measured.
    header.channels = info_.channels;
    header.samplerate = info_.rate_hz;
    header.frames = info_.frames;
  }
  if (header.channels < 1 || header.channels > kMaxChannels) {
    error = name_ + " has " + std::to_string(header.channels) + " channels (at most " +
            std::to_string(kMaxChannels) + " are taken)";
    return false;
  }
  if (header.samplerate < kMinSourceRateHz || header.samplerate > kMaxSourceRateHz) {
    error = name_ + " has a sample rate of " + std::to_string(header.samplerate) +
            " Hz (taken: " + std::to_string(kMinSourceRateHz) + " to " +
            std::to_string(kMaxSourceRateHz) + " Hz)";
    return false;
  }
  // SF_COUNT_MAX is libsndfile's unknown length. ReadMono needs a real one to tell the end of the
  // sound from a decoder that stopped early.
  if (header.frames == SF_COUNT_MAX || header.frames < 0) {
    error = name_ + " does not tell its length (it may be cut off)";
    return false;
  }
  if (header.frames == 0) {
    error = name_ + " holds no samples";
    return false;
  }
  if (file_ != nullptr && SampleChunkCutOff(file_)) {
    error = name_ + " is cut off: its samples end before the length its header gives";
    return false;
  }
  return true;
}

std::int64_t SoundSource::ReadMono(std::span<float> mono, std::string& error) {
  const std::int64_t left = info_.frames - frames_read_;
  // The end is found by counting: with 1000 frames in all, 900 read and room for 512, 100 are
  // wanted. An empty block also gives 0.
  const sf_count_t wanted = static_cast<sf_count_t>(std::min<std::int64_t>(left, mono.size()));
  if (wanted == 0)
    return 0;
  const size_t channels = static_cast<size_t>(info_.channels);
  interleaved_.resize(static_cast<size_t>(wanted) * channels);
  sf_count_t got = 0;
  if (mpeg_ != nullptr) {
    got = mpeg_->Read(interleaved_, error);
    if (got < 0)
      return -1;
  } else {
    got = sf_readf_float(file_, interleaved_.data(), wanted);
  }
  // Frames are still due here, so getting none is a failure. A block shorter than wanted is
  // accepted and the next call goes on after it, but frames that come with a libsndfile error are
  // refused.
  if (got <= 0 || (file_ != nullptr && sf_error(file_) != SF_ERR_NO_ERROR)) {
    error = name_ + " is cut off or damaged: decoding stopped after " +
            std::to_string(frames_read_ + std::max<sf_count_t>(got, 0)) + " of " +
            std::to_string(info_.frames) + " frames";
    return -1;
  }
  const double scale = 1.0 / static_cast<double>(channels);
  for (sf_count_t frame = 0; frame < got; ++frame) {
    const float* samples = &interleaved_[static_cast<size_t>(frame) * channels];
    double sum = 0.0;  // double: the sum of large float samples would overflow a float
    for (size_t channel = 0; channel < channels; ++channel) {
      if (!std::isfinite(samples[channel])) {
        error = name_ + " holds a sample that is not a finite number (frame " +
                std::to_string(frames_read_ + frame) + ")";
        return -1;
      }
      sum += samples[channel];
    }
    // Two channels at 0.5 and -0.25 sum to 0.25; the scale of 0.5 makes that 0.125.
    mono[static_cast<size_t>(frame)] = static_cast<float>(sum * scale);
  }
  frames_read_ += got;
  return got;
}

}  // namespace audioconv
