/*
 * Adds items to a voice project, switches them between raw and compressed, checks their files and
 * applies mute times. The project passed in holds all the state; wave headers are read from disk
 * whenever a size or a verdict is needed. Kind and size change together through Retype, which the
 * single, selection and id-based edits share. AddWaveFiles gathers its refusals and shows them as
 * one box after its loop, while ApplyMuteTime asks at once because the answer decides what happens
 * next.
 */
#include "core/project_editing.h"

#include <algorithm>
#include <filesystem>

#include "core/converted_voice.h"
#include "core/message_batch.h"
#include "core/text_util.h"
#include "core/wave_header.h"

namespace workbench {
namespace {

bool PathInList(const VoiceProject& project, const std::string& path) {
  // Paths compare as text, so two spellings of the same file count as different.
  for (const VoiceItem& item : project.Items()) {
    if (item.path == path)
      return true;
  }
  return false;
}

std::string FileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Gives a voice file `kind` and the size of that kind, from the file's data size.
void Retype(const VoiceProject& project, VoiceItem& item, VoiceKind kind) {
  item.kind = kind;
  // The size depends on the kind, so the two are set together. A converted item uses its stored
  // sample count, since its source file's data size does not describe the converted voice; for
  // other files the header is read again.
  item.size = project.SizeInChip(
      kind, item.conversion ? item.converted_samples : ReadWaveInfo(item.path).data_size);
}

bool IsVoiceFileAt(const VoiceProject& project, size_t index) {
  // The bounds test comes first so that Item is not asked for an index past the end.
  return index < project.Items().size() && !project.Item(index).IsMute();
}

constexpr const char* kNotForScript =
    " cannot go into a voice script: its name holds a double quote or a control character.";
constexpr const char* kUnusableWave = " is missing or not an 8-bit mono wave file.";

}  // namespace

bool FitsVoiceScript(const std::string& path) {
  for (char c : path) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters, refusing UTF-8 names such as "é" (0xC3 0xA9).
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return false;
  }
  return true;
}

// Returns one line for each file with a problem, in list order, and empty text when there is none.
// Only the first problem found for a file is reported.
std::string VoiceFileProblems(const VoiceProject& project) {
  std::string problems;
  for (const VoiceItem& item : project.Items()) {
    if (item.IsMute())
      continue;
    std::string problem;
    if (!FitsVoiceScript(item.path)) {
      problem = "File \"" + item.path + "\"" + kNotForScript;
    } else if (item.conversion) {
      // The header only: a source that decodes badly is found when it is converted.
      const audioconv::Probe probe = audioconv::ProbeSource(item.path);
      if (probe.failure != audioconv::Failure::kNone)
        problem = probe.message;
    } else if (!ReadWaveInfo(item.path).Acceptable()) {
      problem = "File \"" + item.path + "\"" + kUnusableWave;
    }
    if (problem.empty())
      continue;
    // The line break goes before every problem but the first, so the text neither starts nor ends
    // with one.
    if (!problems.empty())
      problems += "\n";
    problems += problem;
  }
  return problems;
}

std::optional<size_t> AddWaveFiles(VoiceProject& project, const std::vector<std::string>& paths,
                                   const MessageCatalogue& catalogue, Prompts& prompts) {
  std::vector<PendingMessage> refused;
  for (const std::string& path : paths) {
    if (!FitsVoiceScript(path)) {
      refused.push_back({catalogue.MessageText("Msg006") + "\"" + path + "\"" + kNotForScript,
                         "Add File Error!", PromptIcon::kError});
      continue;
    }
    const WaveInfo wave = ReadWaveInfo(path);
    // Not an 8-bit mono WAV file: any other sound file the converter reads becomes a converted
    // item; anything else gets the box of an unusable WAV file.
    const bool converted = !wave.Acceptable();
    // CheckSoundSource runs only for files that cannot be used as they are; an acceptable wave
    // file gets a default SourceCheck instead.
    if (const SourceCheck check = converted ? CheckSoundSource(path) : SourceCheck();
        !check.problem.empty()) {
      // The checker's own explanation is added only when the file was recognised as a sound file;
      // otherwise the general text stands alone.
      refused.push_back({catalogue.MessageText("Msg006") + "\"" + FileNameOf(path) + "\"" +
                             catalogue.MessageText("Msg004") +
                             (check.sound_file ? "\n" + check.problem : std::string()),
                         "Add File Error!", PromptIcon::kError});
      continue;
    }
    // Items are added as the loop runs, so a wave file given twice in one batch is caught here
    // too.
    if (PathInList(project, path)) {
      refused.push_back(
          {catalogue.MessageText("Msg003") + "\n" + path, "Error", PromptIcon::kInformation});
      continue;
    }
    VoiceItem item;
    item.kind = VoiceKind::kRaw;
    if (converted) {
      FillConvertedItem(project, path, DefaultConversion(), item);
      // A refused AddItem ends the whole batch: the remaining paths are not looked at, but the
      // refusals gathered so far are still shown.
      if (!project.AddItem(std::move(item)))
        break;
      continue;
    }
    item.name = FileNameOf(path);
    item.path = path;
    item.sample_rate = wave.sample_rate;
    item.size = project.SizeInChip(VoiceKind::kRaw, wave.data_size);
    if (!project.AddItem(std::move(item)))
      break;
  }
  ShowCombined(refused, prompts);
  // Without this test, size() - 1 would wrap around for an empty project. Otherwise the result is
  // the index of the last item, even if this call added none.
  if (project.Items().empty())
    return std::nullopt;
  return project.Items().size() - 1;
}

// The new mute has no time yet; MuteTimeText shows "1" for it until ApplyMuteTime stores one.
std::optional<size_t> AddMute(VoiceProject& project) {
  VoiceItem item;
  item.kind = VoiceKind::kMute;
  return project.AddItem(std::move(item));
}

EditOutcome EditItem(VoiceProject& project, size_t index) {
  if (index >= project.Items().size())
    return EditOutcome::kNothing;
  VoiceItem& item = project.MutableItem(index);
  // A mute is left unchanged here; the outcome tells the caller to ask for its time.
  if (item.IsMute())
    return EditOutcome::kOpenMuteBox;
  Retype(project, item, item.kind == VoiceKind::kRaw ? VoiceKind::kCompressed : VoiceKind::kRaw);
  return EditOutcome::kRetyped;
}

bool AnyVoiceFile(const VoiceProject& project, const std::vector<size_t>& indices) {
  return std::any_of(indices.begin(), indices.end(),
                     [&](size_t index) { return IsVoiceFileAt(project, index); });
}

// One raw file among the indices makes the target compressed for all; otherwise it is raw. Raw,
// compressed and mute change one item and return 1; two compressed files both become raw and
// return 2.
size_t RetypeItems(VoiceProject& project, const std::vector<size_t>& indices) {
  const bool any_raw = std::any_of(indices.begin(), indices.end(), [&](size_t index) {
    return IsVoiceFileAt(project, index) && project.Item(index).kind == VoiceKind::kRaw;
  });
  const VoiceKind kind = any_raw ? VoiceKind::kCompressed : VoiceKind::kRaw;
  size_t retyped = 0;
  for (const size_t index : indices) {
    // Files already of the target kind are skipped, so an index listed twice is retyped and
    // counted once.
    if (!IsVoiceFileAt(project, index) || project.Item(index).kind == kind)
      continue;
    Retype(project, project.MutableItem(index), kind);
    ++retyped;
  }
  return retyped;
}

size_t CompressItems(VoiceProject& project, const std::vector<ItemId>& ids) {
  size_t compressed = 0;
  for (const ItemId id : ids) {
    // The position is looked up from the id each time, so items may have moved since the ids were
    // gathered. Ids no longer in the project, mutes and compressed files are skipped.
    const std::optional<size_t> index = project.IndexOfId(id);
    if (!index || project.Item(*index).kind != VoiceKind::kRaw)
      continue;
    Retype(project, project.MutableItem(*index), VoiceKind::kCompressed);
    ++compressed;
  }
  return compressed;
}

std::string MuteTimeText(const VoiceItem& item) {
  return item.mute_time.empty() ? std::string("1") : item.mute_time;
}

int64_t MuteMilliseconds(const VoiceItem& item) {
  // The fallback of 1 covers a stored text that does not parse and agrees with the "1" shown for
  // an empty one.
  return ParseDecimal(MuteTimeText(item)).value_or(1);
}

MuteTimeOutcome ApplyMuteTime(VoiceProject& project, size_t index, const std::string& field_text,
                              const MessageCatalogue& catalogue, Prompts& prompts) {
  // Text that is not a number becomes 0 and so fails the same range test as a typed 0. The limits
  // 1 and 60000 are themselves accepted.
  int64_t milliseconds = ParseDecimal(field_text).value_or(0);
  if (milliseconds < 1 || milliseconds > 60000) {
    prompts.ShowMessage(catalogue.MessageText("Msg001"), "Warning!", PromptIcon::kInformation,
                        PromptButtons::kOk);
    return MuteTimeOutcome::kOutOfRange;
  }
  if (index >= project.Items().size())
    return MuteTimeOutcome::kAccepted;
  VoiceItem& item = project.MutableItem(index);
  // The time is stored before the search for duplicates, so cancelling the question below keeps
  // both mutes with the same time.
  item.mute_time = field_text;
  for (size_t other = 0; other < project.Items().size(); ++other) {
    const VoiceItem& other_item = project.Item(other);
    // Times compare as typed: "0500" and "500" are two mutes.
    if (other == index || !other_item.IsMute() || other_item.mute_time != field_text)
      continue;
    PromptAnswer answer = prompts.ShowMessage(catalogue.MessageText("Msg002"), "Error!",
                                              PromptIcon::kInformation, PromptButtons::kOkCancel);
    if (answer != PromptAnswer::kOk)
      return MuteTimeOutcome::kDuplicateKept;
    // The edited mute goes and the one found stays. Removal can invalidate the item references and
    // shift positions, so the function returns at once instead of continuing the loop.
    project.RemoveItem(index);
    return MuteTimeOutcome::kDuplicateRemoved;
  }
  return MuteTimeOutcome::kAccepted;
}

}  // namespace workbench
