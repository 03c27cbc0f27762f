/*
 * Turns a command line into one conversion and its outcome into messages and an exit code.
 * RunVoxconv has ParseOptions fill an Options, answers help or a bad command line at once, refuses
 * an output that is the input, and only then hands the paths and settings to audioconv. The parser
 * checks syntax and repeated options, while the ranges of the values are left to
 * audioconv::CheckSettings at its end. Errors travel as text, with an empty reason meaning
 * success, and ExitCode maps a failed conversion to the codes in the header.
 */
#include "voxconv/voxconv.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "audioconv/audio_conversion.h"
#include "toolio/file_identity.h"

namespace voxconv {
namespace {

// The tests hold their own copy of this text and expect the help to begin with it, so a change
// here must also be made in kHelp and in voxconv_test.cpp.
constexpr const char* kUsage =
    "usage: voxconv IN OUT.wav [--rate HZ] [--trim DB] [--peak DBFS | --loudness LUFS] "
    "[--no-dither]\n";

constexpr const char* kHelp =
    "usage: voxconv IN OUT.wav [--rate HZ] [--trim DB] [--peak DBFS | --loudness LUFS] "
    "[--no-dither]\n"
    "\n"
    "Converts a sound file into the kit's voice format: a canonical 8-bit mono WAV file\n"
    "(44-byte header, PCM). IN may be any file libsndfile reads: WAV of any depth (also float\n"
    "and WAVE_FORMAT_EXTENSIBLE), AIFF, FLAC, Ogg Vorbis, Opus, MP3 and more, at any rate from\n"
    "1000 to 768000 Hz, with up to 64 channels.\n"
    "\n"
    "The channels are mixed down to mono (their mean), resampled with libsoxr at high quality\n"
    "and requantised to 8 bits with triangular dither from a fixed seed, so the same file and\n"
    "options always give the same bytes. Samples exactly on an 8-bit level are not dithered:\n"
    "digital silence stays silent, and an 8-bit mono file at its own rate keeps its bytes.\n"
    "\n"
    "  --rate HZ        sample rate of OUT.wav, 4000 to 32000 (default 8000)\n"
    "  --trim DB        cut the leading and trailing samples quieter than DB dBFS (below 0,\n"
    "                   down to -120, e.g. --trim -50)\n"
    "  --peak DBFS      scale so that the largest sample is at DBFS (-60 to 0)\n"
    "  --loudness LUFS  scale to an integrated loudness of LUFS (EBU R 128, -60 to 0); IN\n"
    "                   must hold at least 0.4 s of sound\n"
    "  --no-dither      round to the nearest level instead of dithering\n"
    "  --help           print this text\n"
    "\n"
    "Levels are measured after resampling, on what OUT.wav will hold. Samples that the\n"
    "scaling takes beyond full scale are clipped, and their number is reported. OUT.wav is\n"
    "replaced only once it is complete; on any failure it keeps what it held. OUT.wav that is\n"
    "the file IN (under any name) is refused as a bad command line.\n"
    "\n"
    "Exit codes: 0 converted; 1 bad command line; 2 IN cannot be read or converted (missing,\n"
    "empty, cut off, damaged, of no known format, more than 64 channels, a sample that is not\n"
    "a number); 3 OUT.wav could not be written.\n";

struct Options {
  std::string input;
  std::string output;
  audioconv::Settings settings;
  bool help = false;
};

// Whole text as a number, or false.
bool ParseNumber(std::string_view text, double& value) {
  // strtod needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtod(copy.c_str(), &end);
  // Each condition stops a different input: the end check refuses trailing text such as "8k",
  // errno refuses values out of range such as "1e999", and isfinite refuses "inf" and "nan", which
  // strtod itself accepts.
  return !copy.empty() && end == copy.c_str() + copy.size() && errno == 0 && std::isfinite(value);
}

bool ParseRate(std::string_view text, int& rate) {
  double value = 0;
  // The digit check refuses "-8000", "8e3" and "1.5", which ParseNumber would take. Empty text
  // passes it but fails in ParseNumber. The limit of 1e9 keeps the cast below within int; a rate
  // such as 3999 passes here and is refused later by CheckSettings.
  if (text.find_first_not_of("0123456789") != std::string_view::npos || !ParseNumber(text, value) ||
      value > 1e9)
    return false;
  rate = static_cast<int>(value);
  return true;
}

// Empty reason on success.
std::string ParseOptions(int argc, const char* const argv[], Options& options) {
  // A separate flag is needed because rate_hz holds a usable default, so its value cannot tell
  // whether --rate was given, even for "--rate 8000" twice.
  bool rate_given = false;
  std::vector<std::string> files;
  audioconv::Settings& settings = options.settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      // Parsing goes on, but the flag stays set even if a later argument is bad: "--help --gain"
      // prints the help, while "--gain --help" stops at --gain and is a usage error.
      options.help = true;
      continue;
    }
    if (argument == "--no-dither") {
      // The setting doubles as the "already given" mark, which relies on dither being on by
      // default.
      if (!settings.dither)
        return "--no-dither given twice";
      settings.dither = false;
      continue;
    }
    const bool takes_value = argument == "--rate" || argument == "--trim" || argument == "--peak" ||
                             argument == "--loudness";
    if (!takes_value) {
      // A lone "-" is taken as a file name, not as an option.
      if (argument.starts_with("-") && argument != "-")
        return "unknown option " + std::string(argument);
      files.emplace_back(argument);
      continue;
    }
    // Levels are negative numbers, so the value is the next argument whatever it looks like.
    if (i + 1 >= argc)
      return std::string(argument) + " needs a value";
    // Advancing i consumes the value, so it is not parsed again as an argument. In "--trim --peak"
    // the word "--peak" is the value, and the message says that it is not a number.
    const std::string_view value = argv[++i];
    double number = 0;
    if (argument == "--rate") {
      if (rate_given)
        return "--rate given twice";
      rate_given = true;
      if (!ParseRate(value, settings.rate_hz))
        return "--rate " + std::string(value) + " is not a whole number of hertz";
    } else if (!ParseNumber(value, number)) {
      return std::string(argument) + " " + std::string(value) + " is not a number";
    } else if (argument == "--trim") {
      if (settings.trim_db)
        return "--trim given twice";
      settings.trim_db = number;
    } else {
      // Only --peak and --loudness get here. They share target_db, so a second one of either kind
      // would overwrite the first level; "--peak -1 --peak -3" is refused too.
      if (settings.normalisation != audioconv::Normalisation::kNone)
        return "only one of --peak and --loudness, once";
      settings.normalisation = argument == "--peak" ? audioconv::Normalisation::kPeak
                                                    : audioconv::Normalisation::kLoudness;
      settings.target_db = number;
    }
  }
  // Help needs no files, so it returns before they are counted and the settings are checked.
  if (options.help)
    return {};
  if (files.size() < 2)
    return files.empty() ? "no IN given" : "no OUT.wav given";
  if (files.size() > 2)
    return "more than one IN and one OUT.wav";
  options.input = files[0];
  options.output = files[1];
  return audioconv::CheckSettings(settings);
}

int ExitCode(audioconv::Failure failure) {
  switch (failure) {
    case audioconv::Failure::kNone:
      return kConvOk;
    case audioconv::Failure::kBadSettings:
      return kConvUsage;
    case audioconv::Failure::kSourceUnusable:
      return kConvBadInput;
    case audioconv::Failure::kOutputUnwritable:
      return kConvWriteFailed;
  }
  // Reached only by a value outside the listed cases, which must not be reported as success.
  return kConvBadInput;
}

}  // namespace

int RunVoxconv(int argc, const char* const argv[], std::FILE* out, std::FILE* err) {
  Options options;
  const std::string reason = ParseOptions(argc, argv, options);
  // Tested before the reason, so that help wins over an error found after it on the command line.
  if (options.help) {
    std::fputs(kHelp, out);
    return kConvOk;
  }
  if (!reason.empty()) {
    std::fprintf(err, "voxconv: %s\n%s", reason.c_str(), kUsage);
    return kConvUsage;
  }

  // Replacing the source with its own conversion would lose it.
  if (toolio::InputAtOutput(options.output, {options.input}) != nullptr) {
    // The command line is well formed here, so the usage text is left out although the exit code
    // is the same. The tests compare this message exactly.
    std::fprintf(err, "voxconv: %s\n",
                 toolio::OutputIsInputText(options.output, options.input).c_str());
    return kConvUsage;
  }
  const audioconv::ConversionReport report =
      audioconv::ConvertToWaveFile(options.input, options.output, options.settings);
  if (!report.Ok()) {
    std::fprintf(err, "voxconv: %s\n", report.message.c_str());
    return ExitCode(report.failure);
  }
  // This is the output rate, so the duration describes the written file: 8000 samples at 16000 Hz
  // print as 0.500 s. The source's own rate appears separately in the brackets.
  const int rate = options.settings.rate_hz;
  std::fprintf(out, "%s: %lld samples at %d Hz (%.3f s) from %s (%s, %d Hz, %d %s)",
               options.output.c_str(), static_cast<long long>(report.samples), rate,
               static_cast<double>(report.samples) / rate, options.input.c_str(),
               report.source.format.c_str(), report.source.rate_hz, report.source.channels,
               report.source.channels == 1 ? "channel" : "channels");
  if (options.settings.normalisation != audioconv::Normalisation::kNone)
    std::fprintf(out, ", gain %+.2f dB", report.gain_db);
  std::fputs("\n", out);
  // Clipping is a warning on err; the file has been written and the exit code stays kConvOk.
  if (report.clipped > 0)
    std::fprintf(err, "voxconv: %lld %s clipped at full scale\n",
                 static_cast<long long>(report.clipped),
                 report.clipped == 1 ? "sample was" : "samples were");
  return kConvOk;
}

}  // namespace voxconv
