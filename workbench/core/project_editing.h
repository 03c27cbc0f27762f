// Editing operations of the voice project that check the user's input and
// report through the message catalogue and the prompts interface: adding WAV
// files and mutes, the "Edit" action, and accepting a mute time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/message_catalogue.h"
#include "core/prompts.h"
#include "core/voice_project.h"

namespace workbench {

// Whether `path` can stand between the double quotes of a voice script line:
// no double quote and no control character (a line break would end the line).
bool FitsVoiceScript(const std::string& path);

// What keeps the project's voice files from compiling: one line per file that is
// missing, no longer an 8-bit mono WAV file, or cannot go into a voice script;
// empty when every file can be used. Mutes have no file.
std::string VoiceFileProblems(const VoiceProject& project);

// The Add file dialog's filter: every sound file the converter reads, the 8-bit WAV filter of
// old, and any file; pairs of description and patterns, all separated by '|'.
inline constexpr const char* kAddFileFilter =
    "Sound files (*.wav;*.aif;*.aiff;*.flac;*.ogg;*.oga;*.opus;*.mp3)|"
    "*.wav;*.wave;*.aif;*.aiff;*.aifc;*.flac;*.ogg;*.oga;*.opus;*.mp3;*.au;*.caf;*.w64;*.rf64|"
    "wav file (*.wav)|*.wav|"
    "All files (*)|*";

// Adds the chosen files in order. A path that cannot go into a voice script gets
// the box Msg006 "<path>" and the reason (caption "Add File Error!", error icon);
// a file failing the WAV test gets Msg006 "<name>" Msg004 (same caption and
// icon); a path already in the list gets Msg003, a line feed and the path
// (caption "Error"). All are skipped. A file that is not an 8-bit mono WAV file but a
// sound file the converter reads becomes a converted item (core/converted_voice.h) with the
// default conversion; one the converter cannot read either gets the Msg004 box. The boxes of
// one call are shown together as one box after the last file (core/message_batch.h): one
// refused file gives exactly its own box. Returns the index of the last item, or nullopt when
// the list is empty.
std::optional<size_t> AddWaveFiles(VoiceProject& project, const std::vector<std::string>& paths,
                                   const MessageCatalogue& catalogue, Prompts& prompts);

// Adds a mute row without a time (it has no name until the mute box is
// confirmed); returns its index, or nullopt when no more ids are left.
std::optional<size_t> AddMute(VoiceProject& project);

enum class EditOutcome {
  kNothing,      // no item at that row
  kOpenMuteBox,  // a mute: the caller shows the mute box with MuteTimeText()
  kRetyped,      // a voice file switched between raw and compressed
};
// "Edit": a raw file becomes the project's compression format, a compressed
// one raw; sizes are recomputed from the file's data size.
EditOutcome EditItem(VoiceProject& project, size_t index);

// Whether any of `indices` is a voice file (not a mute, within the list).
bool AnyVoiceFile(const VoiceProject& project, const std::vector<size_t>& indices);
// "Edit" on several selected items at once, as one edit: when any voice file among `indices` is
// raw, every one of them becomes the project's compression format, else every one becomes raw
// (one item switches as EditItem does); sizes are recomputed from the file's data size. Mutes
// and indices past the list are left as they are. Returns how many items changed type.
size_t RetypeItems(VoiceProject& project, const std::vector<size_t>& indices);
// Compresses the raw voice items of `ids` in the project's format (as "Edit" does); other
// items and unknown ids are left as they are. Returns how many items changed type.
size_t CompressItems(VoiceProject& project, const std::vector<ItemId>& ids);

// Text for the mute box: "1" for a mute without a name, else the time as typed.
std::string MuteTimeText(const VoiceItem& item);
// The mute time of a mute's name as a number (1 when it is not a number).
int64_t MuteMilliseconds(const VoiceItem& item);

enum class MuteTimeOutcome {
  kAccepted,          // the box closes
  kOutOfRange,        // Msg001 shown; the box stays open
  kDuplicateKept,     // Msg002 answered Cancel; the box stays open
  kDuplicateRemoved,  // Msg002 answered OK; the edited mute is gone, the box closes
};
MuteTimeOutcome ApplyMuteTime(VoiceProject& project, size_t index, const std::string& field_text,
                              const MessageCatalogue& catalogue, Prompts& prompts);

}  // namespace workbench
