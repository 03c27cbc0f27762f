/*
 * Turns a project whose prompts have variants per language into a plain project for one language,
 * and assigns a folder of recordings to prompts. ProjectForLanguage takes each prompt's recording
 * if it names one, otherwise a placeholder spoken from its text; PlaceholderVoices keeps those as
 * WAV files in a cache folder, so an unchanged text is spoken once. AssignRecordings accepts files
 * through the same FillVoice that ProjectForLanguage uses, so a file accepted there is read the
 * same way later. Both work on copies of the project, and errors come back as text, empty for
 * success.
 */
#include "prompts/language_variants.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "core/converted_voice.h"
#include "core/project_editing.h"
#include "core/sha256_hex.h"
#include "core/wave_header.h"
#include "toolio/user_file.h"
#include "userfolders/user_folders.h"
#include "wavefile/canonical_wave.h"

namespace workbench {

namespace {

namespace fs = std::filesystem;

// A 16-bit mono WAV file in memory, for the converter.
std::vector<uint8_t> WaveBytes16(const std::vector<int16_t>& samples, int rate_hz) {
  // WAV numbers are little-endian: the low byte goes first, so 0x1234 is written as 34 12.
  const auto put32 = [](std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      out.push_back(static_cast<uint8_t>(value >> shift));
  };
  const auto put16 = [](std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
  };
  const auto data = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + data);
  for (const char c : std::string_view("RIFF"))
    bytes.push_back(static_cast<uint8_t>(c));
  // The RIFF size leaves out its own first 8 bytes: three samples are 6 data bytes, the size field
  // says 42 and the whole file has 50 bytes.
  put32(bytes, 36 + data);
  for (const char c : std::string_view("WAVEfmt "))
    bytes.push_back(static_cast<uint8_t>(c));
  put32(bytes, 16);
  put16(bytes, 1);
  put16(bytes, 1);
  put32(bytes, static_cast<uint32_t>(rate_hz));
  put32(bytes, static_cast<uint32_t>(rate_hz) * 2);
  put16(bytes, 2);
  put16(bytes, 16);
  for (const char c : std::string_view("data"))
    bytes.push_back(static_cast<uint8_t>(c));
  put32(bytes, data);
  for (const int16_t sample : samples)
    put16(bytes, static_cast<uint16_t>(sample));
  return bytes;
}

// The error_code overload keeps a path that cannot be examined from throwing; it counts as no
// file.
bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

// A voice item of `path` with the item's type, as "Add File" makes one: an 8-bit mono WAV file
// as it is, another sound file converted.
std::string FillVoice(const VoiceProject& project, const std::string& path, VoiceItem& item) {
  // An item with conversion settings is converted even when the file would be acceptable as it is.
  // Without them, a file that is not acceptable gets the default conversion.
  if (!item.conversion) {
    const WaveInfo wave = ReadWaveInfo(path);
    if (wave.Acceptable()) {
      item.path = path;
      item.sample_rate = wave.sample_rate;
      item.size = project.SizeInChip(item.kind, wave.data_size);
      return {};
    }
  }
  const audioconv::Settings settings = item.conversion ? *item.conversion : DefaultConversion();
  return FillConvertedItem(project, path, settings, item);
}

}  // namespace

// Empty when the user has no cache folder; Placeholder then reports an error instead of writing to
// a path at the root.
std::string DefaultPlaceholderFolder() {
  const std::string base = UserFolder(UserFolderKind::kCache);
  return base.empty() ? std::string() : base + "/placeholders";
}

PlaceholderVoices::Voice PlaceholderVoices::Placeholder(const ProjectLanguage& language,
                                                        const std::string& text,
                                                        const audioconv::Settings& settings) {
  Voice voice;
  const std::string voice_name = language.voice.empty() ? language.code : language.voice;
  // The key covers what shapes the sound: synthesizer version, language, voice, speed, conversion
  // settings and text. A change to one of them gives a new file name, so a stale file is not
  // picked up; anything new that affects the sound has to join the key.
  const std::string key =
      Sha256HexOf("placeholder 1;" + speaker_.Identity() + ";" + language.code + ";" + voice_name +
                  ";" + std::to_string(language.words_per_minute) + ";" +
                  ConversionSettingsText(settings) + ";" + text);
  if (folder_.empty()) {
    voice.error = "no cache folder for the spoken placeholders";
    return voice;
  }
  voice.path = folder_ + "/" + language.code + "-" + key + ".wav";
  // A cached file counts only if it reads as an acceptable WAV file; a damaged one is spoken again
  // and replaced. `spoken` keeps its default here, as nothing was synthesized.
  if (ReadWaveInfo(voice.path).Acceptable())
    return voice;
  const SpokenText spoken = speaker_.Speak(text, voice_name, language.words_per_minute);
  // Success without samples is an error too, or an empty voice would go into the cache.
  if (!spoken.error.empty() || spoken.samples.empty()) {
    voice.error = spoken.error.empty() ? "the speech synthesizer spoke nothing for \"" +
                                             text.substr(0, 40) + "\" in " + language.code
                                       : spoken.error;
    return voice;
  }
  const std::vector<uint8_t> source = WaveBytes16(spoken.samples, spoken.rate_hz);
  const audioconv::MemoryConversion converted = audioconv::ConvertBytesToMemory(
      source, "the placeholder of \"" + text.substr(0, 40) + "\"", settings);
  if (!converted.report.Ok()) {
    voice.error = converted.report.message;
    return voice;
  }
  const std::vector<uint8_t> file =
      wavefile::CanonicalWaveBytes(converted.samples, static_cast<uint32_t>(settings.rate_hz));
  if (std::string error = toolio::ReplaceUserFile(
          voice.path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
      !error.empty()) {
    voice.error = std::move(error);
    return voice;
  }
  voice.spoken = true;
  return voice;
}

PromptStatus StatusOf(const VoiceItem& item, const std::string& code) {
  const auto variant = item.variants.find(code);
  if (variant == item.variants.end())
    return PromptStatus::kMissing;
  // A recording that is named but gone is missing even if the variant has a text.
  // ProjectForLanguage follows the same rule and reports a problem rather than speaking a
  // placeholder.
  if (!variant->second.recording.empty())
    return IsRegularFile(variant->second.recording) ? PromptStatus::kRecorded
                                                    : PromptStatus::kMissing;
  return variant->second.text.empty() ? PromptStatus::kMissing : PromptStatus::kPlaceholder;
}

std::string_view PromptStatusText(PromptStatus status) {
  switch (status) {
    case PromptStatus::kRecorded:
      return "recorded";
    case PromptStatus::kPlaceholder:
      return "placeholder";
    case PromptStatus::kMissing:
      break;
  }
  return "missing";
}

LanguageProject ProjectForLanguage(const VoiceProject& project, const std::string& code,
                                   PlaceholderVoices& placeholders) {
  LanguageProject result;
  // Items keep their indexes in the copy, so item i of the source and of the result are the same
  // prompt. Languages and variants are cleared there, while the source is still read for them.
  result.project = project;
  result.project.MutableLanguages().clear();
  const ProjectLanguage* language = project.LanguageOf(code);
  if (language == nullptr) {
    result.error = "the project has no language \"" + code + "\"";
    return result;
  }
  // Problems are gathered one per line and the loop goes on, so one run names all prompts that
  // need work. The result is usable only when the error is empty.
  const auto problem = [&result](const std::string& line) {
    result.error += (result.error.empty() ? "" : "\n") + line;
  };
  for (size_t i = 0; i < project.Items().size(); ++i) {
    const VoiceItem& source = project.Item(i);
    if (!source.IsPrompt())
      continue;
    VoiceItem& item = result.project.MutableItem(i);
    item.variants.clear();
    const auto variant = source.variants.find(code);
    const PromptVariant none;
    const PromptVariant& chosen = variant == source.variants.end() ? none : variant->second;
    if (!chosen.recording.empty()) {
      if (!IsRegularFile(chosen.recording)) {
        problem("the recording of \"" + source.prompt + "\" in " + code +
                " is missing: " + chosen.recording);
        continue;
      }
      // Fills the copy, whose conversion settings came with the prompt item.
      if (std::string error = FillVoice(project, chosen.recording, item); !error.empty()) {
        problem(error);
        continue;
      }
      item.name = source.prompt;
      continue;
    }
    if (chosen.text.empty()) {
      problem("\"" + source.prompt + "\" has neither a recording nor a text in " + code);
      continue;
    }
    const audioconv::Settings settings =
        source.conversion ? *source.conversion : DefaultConversion();
    const PlaceholderVoices::Voice voice =
        placeholders.Placeholder(*language, chosen.text, settings);
    if (!voice.error.empty()) {
      problem("the placeholder of \"" + source.prompt + "\" in " + code + ": " + voice.error);
      continue;
    }
    // The cached file has already been converted with these settings, so the item becomes a plain
    // WAV voice; its size is then taken from the file's data.
    item.conversion.reset();
    item.converted_samples = 0;
    const WaveInfo wave = ReadWaveInfo(voice.path);
    item.path = voice.path;
    item.sample_rate = wave.sample_rate;
    item.size = project.SizeInChip(item.kind, wave.data_size);
    item.placeholder = true;
    // The mark in the name shows that this voice is not a recording; recorded prompts carry the
    // bare prompt name.
    item.name = std::string(kPlaceholderMark) + source.prompt;
    result.placeholders.push_back(source.prompt);
  }
  return result;
}

std::string LanguageDatPath(const std::string& folder, const std::string& project_name,
                            const std::string& code) {
  // Folder "out", project "song" and code "de" give song-de.dat in "out".
  return (fs::path(folder) / (project_name + "-" + code + ".dat")).string();
}

std::string AppendPlaceholdersToSetupLog(const std::string& setup_log,
                                         const std::vector<std::string>& placeholders) {
  std::string text = "Placeholders left: " + std::to_string(placeholders.size()) +
                     " (spoken from the text, not recorded)\r\n";
  for (const std::string& name : placeholders)
    text += " " + name + "\r\n";
  // Binary mode keeps the "\r\n" written above as it is on Windows too; append mode keeps the
  // log's earlier text.
  std::ofstream stream(setup_log, std::ios::binary | std::ios::app);
  stream << text;
  // Flushed before the check, so that a write failing only when the buffer is emptied is still
  // reported. A failed open ends in the same message.
  stream.flush();
  return stream ? std::string() : "cannot write the placeholders into " + setup_log;
}

// Matches files to prompts by file name without extension, ignoring the case of ASCII letters. On
// an error return neither `project` nor `result` has been touched; files that do not match or
// cannot be read are listed in the result and do not fail the call.
std::string AssignRecordings(VoiceProject& project, const std::string& code,
                             const std::string& folder, AssignedRecordings& result) {
  if (project.LanguageOf(code) == nullptr)
    return "the project has no language \"" + code + "\"";
  std::error_code error;
  std::vector<std::string> files;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored))
      files.push_back(it->path().string());
  }
  if (error)
    return "cannot read the folder " + folder + ": " + error.message();
  // Directory order is unspecified; sorting makes the same file win on each run when two match one
  // prompt.
  std::sort(files.begin(), files.end());

  // emplace keeps the first entry, so of two prompts that differ only in case the earlier item
  // gets the file.
  std::map<std::string, size_t> prompt_of;  // lower-case name -> item index
  for (size_t i = 0; i < project.Items().size(); ++i)
    if (project.Item(i).IsPrompt())
      prompt_of.emplace(LowerAscii(project.Item(i).prompt), i);

  AssignedRecordings found;
  VoiceProject assigned = project;
  std::map<size_t, bool> taken;
  for (const std::string& file : files) {
    const auto match = prompt_of.find(LowerAscii(fs::path(file).stem().string()));
    // With hello.mp3 and hello.wav both readable, the first is assigned and the second listed as
    // unmatched. A file found unreadable does not take the prompt, so the next one still gets its
    // chance.
    if (match == prompt_of.end() || taken[match->second]) {
      found.unmatched.push_back(file);
      continue;
    }
    // Any sound file the kit reads: the same test as the recording's compile.
    VoiceItem probe = project.Item(match->second);
    if (!FitsVoiceScript(file)) {
      found.unreadable.push_back(file + ": a path with a double quote or a line break");
      continue;
    }
    if (std::string reason = FillVoice(project, file, probe); !reason.empty()) {
      found.unreadable.push_back(std::move(reason));
      continue;
    }
    taken[match->second] = true;
    assigned.MutableItem(match->second).variants[code].recording = file;
    found.matched.emplace_back(project.Item(match->second).prompt, file);
  }
  // Looks at the updated copy, so recordings assigned earlier count as well. A prompt without a
  // usable recording is listed whether or not it has a text.
  for (const VoiceItem& item : assigned.Items())
    if (item.IsPrompt() && StatusOf(item, code) != PromptStatus::kRecorded)
      found.placeholders.push_back(item.prompt);
  // Handed over only at the end, after the last step that can return an error.
  project = std::move(assigned);
  result = std::move(found);
  return {};
}

}  // namespace workbench
