/*
 * Turns the text of a voice project into a ProjectDocument and such a document back into text.
 * Parser takes the lines from top to bottom, adds what they say to one document and gives up at
 * the first bad line with its number and a message. Lines that add details to an item or group
 * apply to the last one read, so their order matters. Checks that need the whole document run
 * after the last line. SerializeProject writes the lines in an order the parser accepts, and the
 * two file functions at the end put disk access around this pair.
 */
#include "project_file/project_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/text_util.h"
#include "kitfiles/text_lines.h"
#include "toolio/replacing_file.h"

namespace workbench {

namespace {

// The parser and SerializeProject share these words, so a changed spelling changes both directions
// at once, and projects already saved with the old word are no longer understood.
constexpr std::string_view kDeviceKey = "device";
constexpr std::string_view kTriggerModeKey = "trigger mode";
constexpr std::string_view kVoiceOutputKey = "voice output";
constexpr std::string_view kCompressionKey = "compression";
constexpr std::string_view kAdpcmEncoderKey = "adpcm encoder";
constexpr std::string_view kItemWord = "item";
constexpr std::string_view kGroupWord = "group";
constexpr std::string_view kConvertWord = "convert";
constexpr std::string_view kRateWord = "rate";
constexpr std::string_view kTrimWord = "trim";
constexpr std::string_view kPeakWord = "peak";
constexpr std::string_view kLoudnessWord = "loudness";
constexpr std::string_view kNoDitherWord = "no-dither";
constexpr std::string_view kLanguageWord = "language";
constexpr std::string_view kVoiceWord = "voice";
constexpr std::string_view kSpeedWord = "speed";
constexpr std::string_view kPromptWord = "prompt";
constexpr std::string_view kTextWord = "text";
constexpr std::string_view kRecordingWord = "recording";
constexpr std::string_view kGroupNameWord = "group-name";
constexpr size_t kMaxLanguages = 64;

constexpr std::string_view kRawWord = "pcm";
constexpr std::string_view kCompressedWord = "compressed";
constexpr std::string_view kMuteWord = "mute";

// The error message in ParseItem spells this limit out as 60000, so the two change together.
constexpr int64_t kMaxMuteTime = 60000;

// The result is a view into the caller's text, valid only as long as that text is.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would count as below 0x20
    // without this cast. A tab is 0x09 and is therefore refused like the other control characters.
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7f;
  });
}

// First word of `text` and the rest after one blank.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text) {
  // Only one blank is consumed: "a  b" gives "a" and " b", and splitting that rest again gives an
  // empty word and "b". Callers that don't skip empty words thus refuse doubled blanks, while
  // blanks inside a path or name survive.
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos)
    return {text, {}};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

bool IsItemId(std::string_view id) {
  return id.size() == 5 && id[0] == 'I' &&
         std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects an id that IsItemId has accepted, because substr(1) throws on an empty view. The
// fallback 0 is the number that no item may have.
int IdNumber(std::string_view id) {
  return static_cast<int>(ParseDecimal(id.substr(1)).value_or(0));
}

// A mute time the mute box accepts: a decimal number from 1 to 60000, kept as typed.
bool IsMuteTime(std::string_view text) {
  const std::optional<int64_t> value = ParseDecimal(text);
  return value && *value >= 1 && *value <= kMaxMuteTime;
}

std::string_view KindWord(VoiceKind kind) {
  switch (kind) {
    case VoiceKind::kRaw:
      return kRawWord;
    case VoiceKind::kCompressed:
      return kCompressedWord;
    case VoiceKind::kMute:
      return kMuteWord;
  }
  // Reached only with a value outside the enumeration. The switch has no default, so a compiler
  // can warn when a new kind is not handled above.
  return kRawWord;
}

// The inverse of KindWord; a new kind needs its word in both. The match is exact, including upper
// and lower case.
std::optional<VoiceKind> KindOfWord(std::string_view word) {
  if (word == kRawWord)
    return VoiceKind::kRaw;
  if (word == kCompressedWord)
    return VoiceKind::kCompressed;
  if (word == kMuteWord)
    return VoiceKind::kMute;
  return std::nullopt;
}

// A level as written: the shortest text that reads back as the same double.
std::string LevelText(double value) {
  // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308, so
  // 32 are enough.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("0");
}

std::optional<double> ParseLevel(std::string_view text) {
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The number must use up the whole text: "-1.5dB" stops at the d and is refused. from_chars also
  // reads "inf" and "nan", hence the test for a finite value; it takes no leading plus, so "+3" is
  // refused too.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

// "convert ID rate HZ [trim DB] [peak DBFS | loudness LUFS] [no-dither]", without its ID.
std::string ConversionText(const audioconv::Settings& settings) {
  // Writes the parts in a fixed order although ParseConvert takes them in any order. A rate of
  // 16000, a trim of -40 and a peak of -1 with dither off give "rate 16000 trim -40 peak -1
  // no-dither".
  std::string text = std::string(kRateWord) + " " + std::to_string(settings.rate_hz);
  if (settings.trim_db)
    text += " " + std::string(kTrimWord) + " " + LevelText(*settings.trim_db);
  if (settings.normalisation == audioconv::Normalisation::kPeak)
    text += " " + std::string(kPeakWord) + " " + LevelText(settings.target_db);
  if (settings.normalisation == audioconv::Normalisation::kLoudness)
    text += " " + std::string(kLoudnessWord) + " " + LevelText(settings.target_db);
  if (!settings.dither)
    text += " " + std::string(kNoDitherWord);
  return text;
}

// Good for one text only: the flags and the document build up during Run, which moves the document
// out at its end. ParseProjectText makes a new Parser for each call.
class Parser {
 public:
  ParsedProject Run(std::string_view text);

 private:
  bool Fail(size_t line, std::string message) {
    error_ = {line, std::move(message)};
    return false;
  }
  bool ParseLine(size_t number, std::string_view line);
  bool ParseSetting(size_t number, std::string_view key, std::string_view value);
  bool ParseAdpcmEncoder(size_t number, std::string_view value);
  bool ParseItem(size_t number, std::string_view rest, bool prompt);
  bool ParseGroup(size_t number, std::string_view rest);
  bool ParseConvert(size_t number, std::string_view rest);
  bool ParseLanguage(size_t number, std::string_view rest);
  bool ParseVariant(size_t number, std::string_view word, std::string_view rest);
  bool ParseGroupName(size_t number, std::string_view rest);
  bool CheckGroupCodes();
  bool HasLanguage(std::string_view code) const {
    return std::any_of(document_.languages.begin(), document_.languages.end(),
                       [code](const ProjectLanguage& language) { return language.code == code; });
  }
  // One trigger attribute of a group line; any other word fails the line.
  template <typename Mode>
  bool ReadAttribute(size_t number, std::string_view word, Mode& target) {
    // Mode must be an enumeration whose two choices are the values 0 and 1, since the message
    // below names the texts of exactly these. The target stays as it was when the word is refused.
    if (const std::optional<Mode> mode = AttributeOfText<Mode>(word)) {
      target = *mode;
      return true;
    }
    return Fail(number, "\"" + std::string(word) + "\" is neither " +
                            std::string(AttributeText(Mode{0})) + " nor " +
                            std::string(AttributeText(Mode{1})));
  }
  bool CheckComplete();

  ProjectDocument document_;
  ProjectError error_;
  // Flags rather than the stored values tell whether a setting was given: compression index 0, for
  // one, is a real choice and could not mark a missing line.
  bool seen_device_ = false;
  bool seen_trigger_mode_ = false;
  bool seen_voice_output_ = false;
  bool seen_compression_ = false;
  bool seen_adpcm_encoder_ = false;
  bool converted_version_ = false;  // the first line allows "convert" lines
  bool language_version_ = false;   // ... and the lines of languages, prompts and group names
};

ParsedProject Parser::Run(std::string_view text) {
  // The mark has to go before the first line is compared, or that line would never match. substr
  // shortens itself to the text, so input of fewer than three bytes is fine.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  const std::vector<std::string_view> lines = kitfiles::SplitLines(text);
  // The comparison is exact, so a blank before or after the first line's text is enough to refuse
  // the file.
  if (lines.empty() || (lines[0] != kProjectMagic && lines[0] != kProjectMagicConverted &&
                        lines[0] != kProjectMagicLanguages)) {
    Fail(1, "not a voice project file (the first line must read \"" + std::string(kProjectMagic) +
                "\")");
    return {std::nullopt, error_};
  }
  // Each later format includes the earlier one: languages imply conversions. In the oldest format
  // a "convert" line is no keyword, falls through to the settings branch of ParseLine and fails
  // there.
  language_version_ = lines[0] == kProjectMagicLanguages;
  converted_version_ = language_version_ || lines[0] == kProjectMagicConverted;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!ParseLine(i + 1, lines[i]))
      return {std::nullopt, error_};
  }
  // These checks wait for the last line because settings may stand anywhere and a group may name
  // an item that is listed further down.
  if (!CheckComplete() || !CheckGroupCodes())
    return {std::nullopt, error_};
  return {std::move(document_), {}};
}

bool Parser::ParseLine(size_t number, std::string_view line) {
  // Comes before the test for comments, so a control character is refused there too.
  if (HasControlCharacter(line))
    return Fail(number, "control character in the line");
  const std::string_view trimmed = Trimmed(line);
  if (trimmed.empty() || trimmed.front() == '#')
    return true;
  // Splits the untrimmed line, so a keyword must start in the first column; with a blank before it
  // the first word is empty. Blanks at the end of a line stay part of the path, name or text.
  const auto [word, rest] = SplitWord(line);
  if (word == kItemWord)
    return ParseItem(number, rest, false);
  if (word == kGroupWord)
    return ParseGroup(number, rest);
  if (word == kConvertWord && converted_version_)
    return ParseConvert(number, rest);
  if (language_version_) {
    if (word == kLanguageWord)
      return ParseLanguage(number, rest);
    if (word == kPromptWord)
      return ParseItem(number, rest, true);
    if (word == kTextWord || word == kRecordingWord)
      return ParseVariant(number, word, rest);
    if (word == kGroupNameWord)
      return ParseGroupName(number, rest);
  }
  // Settings are found by their equals sign because keys such as "trigger mode" contain a blank.
  // The first sign divides the line and later ones belong to the value: "device = a=b" has the
  // value "a=b".
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos)
    return Fail(number, "unknown line \"" + std::string(trimmed) + "\"");
  return ParseSetting(number, Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
}

bool Parser::ParseSetting(size_t number, std::string_view key, std::string_view value) {
  struct Setting {
    std::string_view key;
    bool* seen;
    std::string* text;
    size_t* line;
  };
  // Each row ties a key to its flag, its text and its line number, so a further free-text setting
  // needs just a row here, besides its members and its line in SerializeProject. The values are
  // stored without a check against known names; the line number is kept beside them.
  const Setting settings[] = {
      {kDeviceKey, &seen_device_, &document_.device, &document_.device_line},
      {kTriggerModeKey, &seen_trigger_mode_, &document_.trigger_mode, &document_.trigger_mode_line},
      {kVoiceOutputKey, &seen_voice_output_, &document_.voice_output, &document_.voice_output_line},
  };
  for (const Setting& setting : settings) {
    if (key != setting.key)
      continue;
    if (*setting.seen)
      return Fail(number, "\"" + std::string(key) + "\" given twice");
    if (value.empty())
      return Fail(number, "\"" + std::string(key) + "\" has no value");
    *setting.seen = true;
    *setting.text = std::string(value);
    *setting.line = number;
    return true;
  }
  if (key == kAdpcmEncoderKey)
    return ParseAdpcmEncoder(number, value);
  if (key != kCompressionKey)
    return Fail(number, "unknown setting \"" + std::string(key) + "\"");
  if (seen_compression_)
    return Fail(number, "\"compression\" given twice");
  seen_compression_ = true;
  if (value == kFormatAdpcm) {
    document_.compression_index = 0;
    return true;
  }
  if (value == kFormatULaw) {
    document_.compression_index = 1;
    return true;
  }
  return Fail(number, "unknown compression format \"" + std::string(value) + "\"");
}

// Optional: a project without the line uses the standard encoder.
bool Parser::ParseAdpcmEncoder(size_t number, std::string_view value) {
  if (seen_adpcm_encoder_)
    return Fail(number, "\"" + std::string(kAdpcmEncoderKey) + "\" given twice");
  seen_adpcm_encoder_ = true;
  // Compares with the same texts that SerializeProject writes, so both directions agree on which
  // index a name means.
  for (int index : {0, 1}) {
    if (value != AdpcmEncoderText(index))
      continue;
    document_.adpcm_encoder_index = index;
    return true;
  }
  return Fail(number, "unknown ADPCM encoder \"" + std::string(value) + "\" (expected \"" +
                          std::string(kEncoderStandard) + "\" or \"" +
                          std::string(kEncoderBestQuality) + "\")");
}

// Reads "item ID TYPE [VALUE]" and, with `prompt` set, "prompt ID TYPE NAME". Both go into the
// same list and share one run of ids.
bool Parser::ParseItem(size_t number, std::string_view rest, bool prompt) {
  const auto [id, after_id] = SplitWord(rest);
  if (!IsItemId(id) || IdNumber(id) == 0)
    return Fail(number, "bad item id \"" + std::string(id) + "\"");
  // Comparing with the last item alone is enough to keep all ids unique, because the list is
  // strictly rising. Gaps are allowed: I0005 may follow I0002, but neither I0002 nor I0001 may.
  if (!document_.items.empty() && IdNumber(id) <= IdNumber(document_.items.back().id))
    return Fail(number, "item ids must rise down the list (" + std::string(id) + " after " +
                            document_.items.back().id + ")");
  const auto [kind_word, value] = SplitWord(after_id);
  const std::optional<VoiceKind> kind = KindOfWord(kind_word);
  if (!kind)
    return Fail(number, "unknown item type \"" + std::string(kind_word) + "\"");
  if (prompt) {
    if (*kind == VoiceKind::kMute)
      return Fail(number, "a prompt is a voice, not a mute");
    if (value.empty())
      return Fail(number, "prompt " + std::string(id) + " has no name");
    // Plain items have an empty prompt name and `value` is not empty here, so they never match.
    // The name is captured under a new name because a lambda could not capture a structured
    // binding directly before C++20.
    const bool taken =
        std::any_of(document_.items.begin(), document_.items.end(),
                    [name = value](const ProjectItem& item) { return item.prompt == name; });
    if (taken)
      return Fail(number, "prompt name \"" + std::string(value) + "\" given twice");
    ProjectItem item;
    item.id = std::string(id);
    item.kind = *kind;
    item.line = number;
    item.prompt = std::string(value);
    document_.items.push_back(std::move(item));
    return true;
  }
  if (*kind == VoiceKind::kMute) {
    // An empty time is a mute whose box was never confirmed.
    if (!value.empty() && !IsMuteTime(value))
      return Fail(number,
                  "mute time \"" + std::string(value) + "\" is not a number from 1 to 60000");
  } else {
    if (value.empty())
      return Fail(number, "item " + std::string(id) + " has no file path");
    // The path goes into the voice script between double quotes.
    if (value.find('"') != std::string_view::npos)
      return Fail(number, "file path with a double quote");
  }
  ProjectItem item;
  item.id = std::string(id);
  item.kind = *kind;
  item.value = std::string(value);
  item.line = number;
  document_.items.push_back(std::move(item));
  return true;
}

// Follows its item's line (comments and empty lines may stand between), once per item.
bool Parser::ParseConvert(size_t number, std::string_view rest) {
  const auto [id, settings_text] = SplitWord(rest);
  // Text lines of a prompt add no item, so a convert line may also stand after them. Quoted input
  // is cut to 16 characters to keep the message short when the word is very long.
  if (document_.items.empty() || document_.items.back().id != id)
    return Fail(number, "\"convert " + std::string(id.substr(0, 16)) +
                            "\" does not follow the line of its item");
  ProjectItem& item = document_.items.back();
  if (item.kind == VoiceKind::kMute)
    return Fail(number, "a mute is not converted");
  if (item.conversion)
    return Fail(number, "item " + item.id + " converted twice");
  audioconv::Settings settings;
  bool seen_rate = false;
  bool seen_trim = false;
  bool seen_dither = false;
  std::string_view words = settings_text;
  // Takes a word and its value in each round, in any order. "rate 16000 no-dither peak -1" runs
  // three times: the rate with its number, the lone word, then the peak with its level.
  while (!words.empty()) {
    const auto [word, after_word] = SplitWord(words);
    words = after_word;
    // Handled before a value is split off, since this word has none; otherwise it would swallow
    // the word after it. A second one falls through to the failure at the end of the loop.
    if (word == kNoDitherWord && !seen_dither) {
      seen_dither = true;
      settings.dither = false;
      continue;
    }
    const auto [value, after_value] = SplitWord(words);
    words = after_value;
    const std::string shown(word.substr(0, 16));
    if (word == kRateWord && !seen_rate) {
      const std::optional<int64_t> rate = ParseDecimal(value);
      // The range is tested on the 64-bit number, before the cast to int, so a number too large
      // for int is refused and not cut down to a wrong rate.
      if (!rate || *rate < audioconv::kMinRateHz || *rate > audioconv::kMaxRateHz)
        return Fail(number, "rate \"" + std::string(value.substr(0, 16)) + "\" is not from " +
                                std::to_string(audioconv::kMinRateHz) + " to " +
                                std::to_string(audioconv::kMaxRateHz) + " Hz");
      settings.rate_hz = static_cast<int>(*rate);
      seen_rate = true;
      continue;
    }
    // kNone also serves as "not given yet", which makes peak and loudness exclude each other: in
    // "peak -1 loudness -16" the second word is refused. A word at the end of the line with no
    // level leaves `value` empty, and ParseLevel refuses that.
    const bool normalisation = word == kPeakWord || word == kLoudnessWord;
    if ((word == kTrimWord && !seen_trim) ||
        (normalisation && settings.normalisation == audioconv::Normalisation::kNone)) {
      const std::optional<double> level = ParseLevel(value);
      if (!level)
        return Fail(number, "\"" + shown + "\" needs a level in dB such as -1.5, not \"" +
                                std::string(value.substr(0, 16)) + "\"");
      if (word == kTrimWord) {
        settings.trim_db = *level;
        seen_trim = true;
      } else {
        settings.normalisation = word == kPeakWord ? audioconv::Normalisation::kPeak
                                                   : audioconv::Normalisation::kLoudness;
        settings.target_db = *level;
      }
      continue;
    }
    // Also reached by an empty word, which a doubled blank between two settings produces.
    return Fail(number, "unexpected \"" + shown +
                            "\" in a convert line (expected rate HZ, "
                            "trim DB, peak DBFS or loudness LUFS, each once)");
  }
  if (!seen_rate)
    return Fail(number, "the convert line of " + item.id + " names no rate");
  // Limits that depend on the settings themselves are left to CheckSettings; an empty string means
  // it has no objection, any other text becomes the error message.
  if (const std::string reason = audioconv::CheckSettings(settings); !reason.empty())
    return Fail(number, reason);
  item.conversion = settings;
  return true;
}

// "language CODE voice VOICE speed WPM"; every language comes before the first prompt.
bool Parser::ParseLanguage(size_t number, std::string_view rest) {
  // The parts are split first and judged afterwards. A line that ends early leaves the missing
  // parts empty and fails one of the checks below, and whatever follows the speed stays in
  // `speed`.
  const auto [code, after_code] = SplitWord(rest);
  const auto [voice_word, after_voice_word] = SplitWord(after_code);
  const auto [voice, after_voice] = SplitWord(after_voice_word);
  const auto [speed_word, speed] = SplitWord(after_voice);
  if (!IsLanguageCode(code))
    return Fail(number, "bad language code \"" + std::string(code.substr(0, 16)) +
                            "\" (letters, digits, '_' and '-')");
  if (voice_word != kVoiceWord || !IsSynthesizerVoice(voice) || speed_word != kSpeedWord)
    return Fail(number, "a language line reads \"language CODE voice VOICE speed WPM\"");
  const std::optional<int64_t> wpm = ParseDecimal(speed);
  if (!wpm || *wpm < kMinWordsPerMinute || *wpm > kMaxWordsPerMinute)
    return Fail(number, "speed \"" + std::string(speed.substr(0, 16)) + "\" is not from " +
                            std::to_string(kMinWordsPerMinute) + " to " +
                            std::to_string(kMaxWordsPerMinute) + " words a minute");
  const bool known = HasLanguage(code);
  if (known)
    return Fail(number, "language " + std::string(code) + " given twice");
  // Tested before the push, so the 64th language is accepted and the 65th refused.
  if (document_.languages.size() >= kMaxLanguages)
    return Fail(number, "more than " + std::to_string(kMaxLanguages) + " languages");
  // Plain items may stand before a language line; only an item with a prompt name closes the list.
  const bool after_prompts =
      std::any_of(document_.items.begin(), document_.items.end(),
                  [](const ProjectItem& item) { return !item.prompt.empty(); });
  if (after_prompts)
    return Fail(number, "languages come before the first prompt");
  document_.languages.push_back({std::string(code), std::string(voice), static_cast<int>(*wpm)});
  return true;
}

// "text ID CODE TEXT" and "recording ID CODE PATH", after their prompt's line.
bool Parser::ParseVariant(size_t number, std::string_view word, std::string_view rest) {
  const auto [id, after_id] = SplitWord(rest);
  // `value` is everything after the language code, so a text or path may contain blanks.
  const auto [code, value] = SplitWord(after_id);
  const std::string shown = std::string(word) + " " + std::string(id.substr(0, 16));
  if (document_.items.empty() || document_.items.back().id != id ||
      document_.items.back().prompt.empty())
    return Fail(number, "\"" + shown + "\" does not follow the line of its prompt");
  const bool known = HasLanguage(code);
  if (!known)
    return Fail(number,
                "language \"" + std::string(code.substr(0, 16)) + "\" has no language line");
  if (value.empty())
    return Fail(number, "\"" + shown + " " + std::string(code) + "\" has no value");
  // The first line for a language creates the entry and the second one, of the other sort, fills
  // the same entry. An entry left empty by a failure below does no harm, as Run then returns no
  // document.
  ProjectVariant& variant = document_.items.back().variants[std::string(code)];
  std::string& target = word == kTextWord ? variant.text : variant.recording;
  // An empty string can mean "not given yet" because empty values were refused above.
  if (!target.empty())
    return Fail(number, "\"" + shown + " " + std::string(code) + "\" given twice");
  // Only paths are tested for quotes; the words of a text may contain them.
  if (word == kRecordingWord && value.find('"') != std::string_view::npos)
    return Fail(number, "file path with a double quote");
  target = std::string(value);
  return true;
}

// "group-name N NAME", after the line of group N.
bool Parser::ParseGroupName(size_t number, std::string_view rest) {
  // The name is the whole rest of the line, blanks included. An empty name in the document means
  // that the group has none, which is why an empty one is refused here.
  const auto [group_word, name] = SplitWord(rest);
  const std::optional<int64_t> group = ParseDecimal(group_word);
  if (!group || document_.groups.empty() || document_.groups.back().number != *group)
    return Fail(number, "\"group-name " + std::string(group_word.substr(0, 16)) +
                            "\" does not follow the line of its group");
  if (name.empty())
    return Fail(number, "group " + std::to_string(*group) + " is given no name");
  if (!document_.groups.back().name.empty())
    return Fail(number, "group " + std::to_string(*group) + " named twice");
  document_.groups.back().name = std::string(name);
  return true;
}

bool Parser::ParseGroup(size_t number, std::string_view rest) {
  std::vector<std::string_view> words;
  while (!rest.empty()) {
    const auto [word, after] = SplitWord(rest);
    // Doubled blanks are skipped on a group line, unlike on the other lines. No empty word gets
    // into the list, so front() below has a character to look at.
    if (!word.empty())
      words.push_back(word);
    rest = after;
    // The four extra words are the group number and its three attributes. Testing inside the loop
    // keeps the list short even when the line is very long.
    if (words.size() > kMaxGroupEntries + 4)
      return Fail(number, "too many group entries");
  }
  if (words.size() < 4)
    return Fail(number, "a group needs a number and three attributes");
  const std::optional<int64_t> group_number = ParseDecimal(words[0]);
  if (!group_number || *group_number < 1 || *group_number > VoiceProject::kMaxGroups ||
      words[0].front() == '+')
    return Fail(number, "bad group number \"" + std::string(words[0]) + "\"");
  // As with item ids, rising numbers rule out duplicates and allow gaps.
  if (!document_.groups.empty() && *group_number <= document_.groups.back().number)
    return Fail(number, "group numbers must rise");

  ProjectGroup group;
  group.number = static_cast<int>(*group_number);
  group.line = number;
  if (!ReadAttribute(number, words[1], group.edge) ||
      !ReadAttribute(number, words[2], group.hold) ||
      !ReadAttribute(number, words[3], group.retrigger))
    return false;
  for (size_t w = 4; w < words.size(); ++w) {
    const std::string_view code = words[w];
    // The size is tested first, since code[5] needs six characters. "I00071" is item I0007 with
    // busy flag 1; together with "I00080" the list becomes "I00071I00080", without separators.
    if (code.size() != 6 || !IsItemId(code.substr(0, 5)) || (code[5] != '0' && code[5] != '1'))
      return Fail(number,
                  "bad item code \"" + std::string(code) + "\" (item id and busy flag 0 or 1)");
    group.item_list.append(code);
  }
  document_.groups.push_back(std::move(group));
  return true;
}

bool Parser::CheckComplete() {
  if (!seen_device_)
    return Fail(0, "the project names no device");
  if (!seen_trigger_mode_)
    return Fail(0, "the project names no trigger mode");
  if (!seen_voice_output_)
    return Fail(0, "the project names no voice output");
  return true;
}

bool Parser::CheckGroupCodes() {
  for (const ProjectGroup& group : document_.groups) {
    // Steps through the joined codes six characters at a time and looks up the first five:
    // "I00071I00080" gives I0007 at 0 and I0008 at 6. ParseGroup has checked the form of each
    // code, so only the existence of the item is left to test.
    for (size_t i = 0; i + 6 <= group.item_list.size(); i += 6) {
      const std::string_view id = std::string_view(group.item_list).substr(i, 5);
      const bool listed = std::any_of(document_.items.begin(), document_.items.end(),
                                      [&](const ProjectItem& item) { return item.id == id; });
      if (!listed)
        return Fail(group.line, "group entry " + std::string(id) + " names no item");
    }
  }
  return true;
}

}  // namespace

std::string ProjectError::Text() const {
  if (line == 0)
    return message;
  return "line " + std::to_string(line) + ": " + message;
}

ParsedProject ParseProjectText(std::string_view text) { return Parser().Run(text); }

// Writes what the document holds without checking it, so values that the parser would refuse come
// out as they are. Comments and empty lines are skipped on reading and therefore do not return.
std::string SerializeProject(const ProjectDocument& document) {
  std::string text;
  const auto line = [&text](std::string_view content) {
    text.append(content);
    text.append("\r\n");
  };
  const bool converted =
      std::any_of(document.items.begin(), document.items.end(),
                  [](const ProjectItem& item) { return item.conversion.has_value(); });
  const bool languages =
      !document.languages.empty() ||
      std::any_of(document.items.begin(), document.items.end(),
                  [](const ProjectItem& item) { return !item.prompt.empty(); }) ||
      std::any_of(document.groups.begin(), document.groups.end(),
                  [](const ProjectGroup& group) { return !group.name.empty(); });
  // Picks the earliest format that has the needed lines. A project with one converted item and no
  // languages, prompts or group names gets the middle one; a single group name is enough for the
  // last, which allows convert lines as well.
  line(languages ? kProjectMagicLanguages : converted ? kProjectMagicConverted : kProjectMagic);
  line(std::string(kDeviceKey) + " = " + document.device);
  line(std::string(kTriggerModeKey) + " = " + document.trigger_mode);
  line(std::string(kVoiceOutputKey) + " = " + document.voice_output);
  line(std::string(kCompressionKey) + " = " +
       std::string(CompressionFormatText(document.compression_index)));
  // Written only when not the default, so that a project without it saves byte for byte as it
  // was read.
  if (document.adpcm_encoder_index != 0)
    line(std::string(kAdpcmEncoderKey) + " = " +
         std::string(AdpcmEncoderText(document.adpcm_encoder_index)));
  // Languages go before the items because ParseLanguage refuses them once a prompt has been read.
  for (const ProjectLanguage& language : document.languages)
    line(std::string(kLanguageWord) + " " + language.code + " " + std::string(kVoiceWord) + " " +
         language.voice + " " + std::string(kSpeedWord) + " " +
         std::to_string(language.words_per_minute));
  for (const ProjectItem& item : document.items) {
    const bool prompt = !item.prompt.empty();
    std::string content = std::string(prompt ? kPromptWord : kItemWord) + " " + item.id + " " +
                          std::string(KindWord(item.kind));
    const std::string& value = prompt ? item.prompt : item.value;
    // A mute without a time ends after its type, with no trailing blank, and reads back with an
    // empty value.
    if (!value.empty())
      content += " " + value;
    line(content);
    for (const auto& [code, variant] : item.variants) {
      // Texts and recordings left on an item without a prompt name are not written, as
      // ParseVariant would refuse them on the next reading.
      if (!prompt)
        break;
      if (!variant.text.empty())
        line(std::string(kTextWord) + " " + item.id + " " + code + " " + variant.text);
      if (!variant.recording.empty())
        line(std::string(kRecordingWord) + " " + item.id + " " + code + " " + variant.recording);
    }
    // ParseConvert refuses a conversion on a mute, so one that is still set in the document is
    // left out.
    if (item.conversion && item.kind != VoiceKind::kMute)
      line(std::string(kConvertWord) + " " + item.id + " " + ConversionText(*item.conversion));
  }
  for (const ProjectGroup& group : document.groups) {
    std::string content = std::string(kGroupWord) + " " + std::to_string(group.number) + " " +
                          std::string(AttributeText(group.edge)) + " " +
                          std::string(AttributeText(group.hold)) + " " +
                          std::string(AttributeText(group.retrigger));
    // Cuts the joined list back into codes of six, each after a blank. A remainder of fewer than
    // six characters is not written.
    for (size_t i = 0; i + 6 <= group.item_list.size(); i += 6)
      content += " " + group.item_list.substr(i, 6);
    line(content);
    // Has to come straight after its group, because ParseGroupName compares the number with the
    // last group read.
    if (!group.name.empty())
      line(std::string(kGroupNameWord) + " " + std::to_string(group.number) + " " + group.name);
  }
  return text;
}

ParsedProject ReadProjectFile(const std::string& path) {
  std::error_code error;
  // The error_code forms report a failure through `error` instead of throwing, so a missing path
  // or a folder ends as an ordinary ParsedProject without a document.
  if (!std::filesystem::is_regular_file(path, error))
    return {std::nullopt, {0, "cannot open the project file " + path}};
  const auto size = std::filesystem::file_size(path, error);
  if (error)
    return {std::nullopt, {0, "cannot open the project file " + path}};
  // Checked before the content is read, so an oversized file is not loaded into memory.
  if (size > kMaxProjectFileBytes)
    return {std::nullopt, {0, "the project file is too large"}};
  // Binary mode hands the parser the bytes as they are on disk, with line ends untranslated.
  std::ifstream stream(path, std::ios::binary);
  if (!stream)
    return {std::nullopt, {0, "cannot open the project file " + path}};
  std::ostringstream content;
  // An empty file sets the fail state of `content`, not of `stream`. The result is an empty
  // string, which Run refuses for its first line.
  content << stream.rdbuf();
  if (!stream && !stream.eof())
    return {std::nullopt, {0, "cannot read the project file " + path}};
  // The temporary string lives until the parser returns, which is long enough because the document
  // holds copies and no views into it.
  return ParseProjectText(content.str());
}

// The whole text is built in memory before the file is touched. The string from WriteWholeFile
// goes back to the caller unchanged.
std::string WriteProjectFile(const std::string& path, const ProjectDocument& document) {
  return toolio::WriteWholeFile(path, SerializeProject(document));
}

}  // namespace workbench
