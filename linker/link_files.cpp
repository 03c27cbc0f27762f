// OutFile@, DupFile@, RomSize@ and AddFile@: creating the images and appending input files.
#include "image/image_format.h"
#include "link_state.h"
#include "link_values.h"
#include "toolio/file_identity.h"

namespace linker {
namespace {

constexpr std::uint32_t kPieceSize = 1024;
constexpr std::uint32_t kLargestRomForMaxSize = 0xFFFFFF;

// The output image or the duplicate, with the messages that report its opening.
struct ImageRole {
  std::FILE*& file;
  std::string& path;
  const char* failure_message;
  const char* success_message;
};

// Whether two paths name one file: by spelling once resolved (the file need not exist yet),
// or by device and inode.
bool SameFile(const std::string& resolved, const std::string& other) {
  if (resolved == toolio::ResolvedPath(other))
    return true;
  std::optional<toolio::FileIdentity> left = toolio::FileAt(resolved);
  std::optional<toolio::FileIdentity> right = toolio::FileAt(other);
  return left && right && left->SameFileAs(*right);
}

// Creates an image for reading and writing, under a temporary name until the run ends.
bool OpenImage(LinkState& state, const std::string& path, const ImageRole& role) {
  std::string closed_path = role.path;
  if (!CloseImage(state, role.file)) {
    state.out.Print("Err: write output file     <%s>.\n", closed_path.c_str());
    return false;
  }
  // An input of this run must not be replaced by the image it went into.
  const std::string destination = toolio::ResolvedPath(ScriptPath(state, path));
  for (const std::string& input : state.inputs) {
    if (SameFile(destination, input)) {
      state.out.Print("Err: output is an input    <%s>.\n", path.c_str());
      return false;
    }
  }
  if (!state.log_path.empty() && SameFile(destination, state.log_path)) {
    state.out.Print("Err: output is the log     <%s>.\n", path.c_str());
    return false;
  }
  role.path = path;
  auto image = std::make_unique<toolio::ReplacingFile>();
  if (!image->Open(ScriptPath(state, path), false)) {
    state.out.Print(role.failure_message, path.c_str());
    return false;
  }
  // An earlier image of this run at the same place is gone, as truncating the file would
  // have lost it.
  std::erase_if(state.images, [&image](const std::unique_ptr<toolio::ReplacingFile>& earlier) {
    if (earlier->Stream() != nullptr || earlier->Destination() != image->Destination())
      return false;
    earlier->Discard();
    return true;
  });
  role.file = image->Stream();
  state.images.push_back(std::move(image));
  state.out.Print(role.success_message, path.c_str());
  return true;
}

// An input that is an image of this run is read where its bytes are now.
std::string InputPath(const LinkState& state, const std::string& path) {
  std::string mapped = ScriptPath(state, path);
  std::string resolved = toolio::ResolvedPath(mapped);
  for (auto image = state.images.rbegin(); image != state.images.rend(); ++image) {
    if ((*image)->Destination() == resolved)
      return (*image)->WrittenPath();
  }
  return mapped;
}

bool WriteAll(std::FILE* file, const std::uint8_t* bytes, std::size_t count) {
  return std::fwrite(bytes, 1, count, file) == count;
}

// Piece size of the copy loop: 1024, or what is left below MaxSize.
std::uint32_t NextPiece(const LinkState& state) {
  if (state.appended_total >= state.rom_size)
    return 0;
  std::uint32_t left = state.rom_size - state.appended_total;
  return left < kPieceSize ? left : kPieceSize;
}

struct Overflow {
  bool cut = false;         // bytes remained beyond MaxSize
  bool too_long = false;    // a cut byte that counts (warning mode on)
  bool all_erased = false;  // a ".dpm" file whose cut tail is all 0xFF
  long truncated_at = 0;    // file offset of the first cut byte
};

Overflow CheckOverflow(const LinkState& state, std::FILE* input, bool device_parameters) {
  Overflow overflow;
  overflow.truncated_at = std::ftell(input);
  int byte = std::fgetc(input);
  if (byte == EOF)
    return overflow;
  overflow.cut = true;
  if (!state.warning_mode)
    return overflow;
  while (byte != EOF) {
    if (!device_parameters || byte != 0xFF) {
      overflow.too_long = true;
      return overflow;
    }
    byte = std::fgetc(input);
  }
  overflow.all_erased = device_parameters;
  return overflow;
}

bool ReadFirstHeader(LinkState& state, std::FILE* input) {
  image::ImageHeader header;
  if (image::ReadImageHeader(input, header) && state.rom_size <= kLargestRomForMaxSize) {
    state.rom_size = static_cast<std::uint32_t>(header.image_base) + state.rom_size;
    state.header_base = header.image_base;
    state.out.Print("Setting Variable MaxSize = %x (Hex) {Header+Rom}\n", state.rom_size);
  }
  state.first_file = false;
  return std::fseek(input, 0, SEEK_SET) == 0;
}

// Copies the input into the images up to MaxSize. False when an image cannot be written.
bool AppendPieces(LinkState& state, std::FILE* input, bool& reached_limit) {
  std::uint8_t piece[kPieceSize];
  reached_limit = false;
  for (;;) {
    std::uint32_t wanted = NextPiece(state);
    if (wanted == 0) {
      reached_limit = true;
      return true;
    }
    std::size_t got = std::fread(piece, 1, wanted, input);
    state.appended_total += static_cast<std::uint32_t>(got);
    if (got == 0)
      return true;
    if (!WriteAll(state.output_file, piece, got))
      return false;
    if (state.duplicate_file != nullptr && !WriteAll(state.duplicate_file, piece, got))
      return false;
    if (got < wanted)
      return true;
  }
}

bool AskToKeepTruncated(LinkState& state, const std::string& path, long truncated_at) {
  const char* append_line = "Append file .............. <%s>.\n";
  const char* warning_line = "       Warning: Voice Too Long, Truncate from addr %lxh.\n";
  state.out.PrintLog(append_line, path.c_str());
  state.out.PrintLog(warning_line, truncated_at);
  std::FILE* err = state.environment.error_stream;
  std::fprintf(err, append_line, path.c_str());
  std::fprintf(err, warning_line, truncated_at);
  std::fprintf(err, "       Do you want to continue  (Press: Y=Yes / others=No)? _ ");
  std::fflush(err);
  int key = state.environment.read_key ? state.environment.read_key() : -1;
  std::fprintf(err, "\n");
  std::fflush(err);
  return key == 'Y' || key == 'y';
}

}  // namespace

std::string ScriptPath(const LinkState& state, const std::string& path) {
  return state.environment.map_path ? state.environment.map_path(path) : path;
}

bool CloseImage(LinkState& state, std::FILE*& file) {
  if (file == nullptr)
    return true;
  for (const std::unique_ptr<toolio::ReplacingFile>& image : state.images) {
    if (image->Stream() == file) {
      file = nullptr;
      return image->Close();
    }
  }
  file = nullptr;
  return false;
}

bool LinkOutputFile(LinkState& state, std::string_view value) {
  std::optional<std::string> path = QuotedText(value, false);
  if (!path) {
    state.out.Print("Unknow output filename\n");
    return false;
  }
  return OpenImage(
      state, *path,
      ImageRole{state.output_file, state.output_path, "Err: Open output file      <%s>.\n",
                "Succ open output file      <%s>.\n"});
}

bool LinkDuplicateFile(LinkState& state, std::string_view value) {
  if (value == "=\"\"")
    return true;
  std::optional<std::string> path = QuotedText(value, false);
  if (!path) {
    state.out.Print("Unknow Duplicate output filename %s\n", std::string(value).c_str());
    return false;
  }
  return OpenImage(
      state, *path,
      ImageRole{state.duplicate_file, state.duplicate_path, "Err: Open duplicate output <%s>.\n",
                "Succ open duplicate output <%s>.\n"});
}

bool LinkRomSize(LinkState& state, std::string_view value) {
  std::optional<std::string> text = QuotedText(value, true);
  if (!text)
    return false;
  std::size_t digits = 0;
  std::uint32_t rom_size = ParseHex(*text, &digits);
  if (digits != text->size()) {
    state.rom_size = kRomSizeUnset;
    return false;
  }
  state.rom_size = rom_size;
  state.out.Print("Setting Variable RomSize = %X (Hex)\n", rom_size);
  return true;
}

// The image open as output or duplicate that `path` names, if any: it cannot be read while it
// is written.
const toolio::ReplacingFile* OpenImageAt(const LinkState& state, const std::string& path) {
  const std::string resolved = toolio::ResolvedPath(ScriptPath(state, path));
  for (const std::unique_ptr<toolio::ReplacingFile>& image : state.images) {
    if (image->Stream() != nullptr && SameFile(resolved, image->Destination()))
      return image.get();
  }
  return nullptr;
}

bool IsImageOfTheRun(const LinkState& state, const std::string& path) {
  const std::string resolved = toolio::ResolvedPath(ScriptPath(state, path));
  for (const std::unique_ptr<toolio::ReplacingFile>& image : state.images) {
    if (image->Destination() == resolved)
      return true;
  }
  return false;
}

bool LinkAddFile(LinkState& state, std::string_view value) {
  std::optional<std::string> path = QuotedText(value, false);
  if (!path) {
    state.out.Print("Unknow input filename\n");
    return false;
  }
  if (OpenImageAt(state, *path) != nullptr) {
    state.out.Print("Err: input is an output    <%s>.\n", path->c_str());
    return false;
  }
  if (!state.log_path.empty() &&
      SameFile(toolio::ResolvedPath(ScriptPath(state, *path)), state.log_path)) {
    state.out.Print("Err: input is the log      <%s>.\n", path->c_str());
    return false;
  }
  // Only read: the kit's device program files belong to whoever installed the kit.
  state.input_file = std::fopen(InputPath(state, *path).c_str(), "rb");
  if (state.input_file == nullptr) {
    state.out.Print("input file open error.\n");
    return false;
  }
  if (state.output_file == nullptr) {
    state.out.Print("There is no output.\n");
    return false;
  }
  if (!IsImageOfTheRun(state, *path))
    state.inputs.push_back(ScriptPath(state, *path));
  if (state.first_file && !ReadFirstHeader(state, state.input_file))
    return false;
  bool device_parameters = EndsWithIgnoringCase(*path, ".dpm");

  bool reached_limit = false;
  bool written = AppendPieces(state, state.input_file, reached_limit);
  Overflow overflow;
  if (written && reached_limit)
    overflow = CheckOverflow(state, state.input_file, device_parameters);
  std::fclose(state.input_file);
  state.input_file = nullptr;
  written = std::fflush(state.output_file) == 0 && written;
  if (state.duplicate_file != nullptr)
    written = std::fflush(state.duplicate_file) == 0 && written;
  if (!written) {
    // A full disk must not pass for a complete image.
    state.out.Print("Err: write output file     <%s>.\n", state.output_path.c_str());
    return false;
  }

  if (overflow.too_long)
    return AskToKeepTruncated(state, *path, overflow.truncated_at);
  state.out.Print("Append file .............. <%s>.\n", path->c_str());
  if (state.warning_mode && overflow.all_erased)
    state.out.Print("       Note: Truncate from addr %lxh.(All data are 0xff)\n",
                    overflow.truncated_at);
  return true;
}

}  // namespace linker
