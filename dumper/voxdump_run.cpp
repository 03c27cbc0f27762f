#include "dumper/voxdump.h"

#include <string>
#include <string_view>
#include <vector>

#include "chipdecode/chip_file.h"
#include "listing.h"
#include "toolio/file_identity.h"
#include "toolio/printable_text.h"
#include "voice_waves.h"

namespace dumper {
namespace {

constexpr const char* kUsage = "usage: voxdump FILE [--extract DIR] [--json]\n";

constexpr const char* kHelp =
    "usage: voxdump FILE [--extract DIR] [--json]\n"
    "\n"
    "Lists what a DAT image or a compiled-section file (qv7gen's output) holds: the image\n"
    "header, the compiled section's header fields, each section with its attributes, and each\n"
    "group entry with its kind, busy flag, rate divider, playback rate (8 MHz / 8 / divider),\n"
    "start address, sample count and duration. In a DAT image the compiled section is found by\n"
    "its header, which names its own ROM address (the device's Offset).\n"
    "\n"
    "  --extract DIR  also decode every entry's voice as the chip plays it and write it to DIR\n"
    "                 (created when missing) as an 8-bit mono WAV file at its playback rate,\n"
    "                 named sectionNNNN-entryNNN.wav; an entry with rate divider 0 has no\n"
    "                 playback rate and is left out\n"
    "  --json         print the listing as JSON\n"
    "  --help         print this text\n"
    "\n"
    "Reading a DAT image needs the kit's cipher key (cipher.key beside the program, or the file\n"
    "named by VOX_CIPHER_KEY). Nothing but the WAV files of --extract is written.\n"
    "\n"
    "Exit codes: 0 done; 1 bad command line; 2 FILE cannot be read or holds no valid compiled\n"
    "section; 3 a WAV file could not be written.\n";

struct Options {
  std::string file;
  std::string extract_folder;
  bool extract = false;
  bool json = false;
  bool help = false;
};

// Empty reason on success.
std::string ParseOptions(int argc, const char* const argv[], Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--extract") {
      if (options.extract)
        return "--extract given twice";
      // The next argument is taken as the folder whatever it looks like: "--extract --json" names
      // a folder "--json".
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty())
        return "--extract needs a folder";
      options.extract = true;
      // The increment steps over the folder, so the loop does not take it for FILE.
      options.extract_folder = argv[++i];
    } else if (argument.starts_with("-") && argument != "-") {
      // A lone "-" does not come here; it is taken as a FILE name below.
      return "unknown option " + std::string(argument);
    } else if (!options.file.empty()) {
      return "more than one FILE";
    } else {
      options.file = argument;
    }
  }
  if (options.file.empty() && !options.help)
    return "no FILE given";
  return {};
}

}  // namespace

int RunVoxdump(int argc, const char* const argv[], std::FILE* out, std::FILE* err) {
  Options options;
  const std::string reason = ParseOptions(argc, argv, options);
  if (options.help) {
    std::fputs(kHelp, out);
    return kDumpOk;
  }
  if (!reason.empty()) {
    std::fprintf(err, "voxdump: %s\n%s", toolio::PrintableText(reason).c_str(), kUsage);
    return kDumpUsage;
  }

  chipdecode::ChipFile chip;
  std::string error;
  if (!chipdecode::ReadChipFile(options.file, chip, error)) {
    std::fprintf(err, "voxdump: %s\n", toolio::PrintableText(error).c_str());
    return kDumpBadFile;
  }

  if (options.extract) {
    const std::string wave = WaveAtInput(chip.section, options.extract_folder, options.file);
    if (!wave.empty()) {
      std::fprintf(err, "voxdump: %s\n",
                   toolio::PrintableText(toolio::OutputIsInputText(wave, options.file)).c_str());
      return kDumpUsage;
    }
  }
  std::vector<std::string> wave_names;
  int skipped = 0;
  if (options.extract &&
      !ExtractVoices(chip.section, options.extract_folder, wave_names, skipped, error)) {
    std::fprintf(err, "voxdump: %s\n", toolio::PrintableText(error).c_str());
    return kDumpWriteFailed;
  }
  if (options.json)
    WriteJsonListing(out, options.file, chip, wave_names);
  else
    WriteTextListing(out, options.file, chip, wave_names);
  if (skipped > 0)
    std::fprintf(err, "voxdump: %d %s with rate divider 0 (no playback rate) not extracted\n",
                 skipped, skipped == 1 ? "entry" : "entries");
  return kDumpOk;
}

}  // namespace dumper
