// Where each file dialog opens, from the project's folder, the folder last used and the user's
// music folder.
#include "core/dialog_folders.h"

#include <gtest/gtest.h>

#include <set>

namespace workbench {
namespace {

// Catches Add opening in the program's working folder or the last used one while a saved
// project has a folder, a DAT proposed away from its project, a folder that no longer exists
// offered anyway, and a dialog of another kind that borrows these folders.
TEST(StartFolderTest, ProjectFolderThenLastUsedThenMusic) {
  const std::set<std::string> existing = {"/home/u/voices", "/home/u/old", "/home/u/Music"};
  const auto is_folder = [&](const std::string& path) { return existing.count(path) > 0; };
  const DialogFolderCandidates all{"/home/u/voices/door.vvp", "/home/u/old", "/home/u/Music"};
  const DialogFolderCandidates untitled{"", "/home/u/old", "/home/u/Music"};
  const DialogFolderCandidates fresh{"", "", "/home/u/Music"};
  const DialogFolderCandidates gone{"/gone/door.vvp", "/gone/too", "/home/u/Music"};
  const DialogFolderCandidates nothing{"", "", ""};
  struct Case {
    const char* name;
    FileDialogKind kind;
    DialogPurpose purpose;
    const DialogFolderCandidates& candidates;
    const char* folder;
  };
  const Case cases[] = {
      {"add beside the project", FileDialogKind::kAudio, DialogPurpose::kOpen, all,
       "/home/u/voices"},
      {"add, untitled: last used", FileDialogKind::kAudio, DialogPurpose::kOpen, untitled,
       "/home/u/old"},
      {"add, first run: music", FileDialogKind::kAudio, DialogPurpose::kOpen, fresh,
       "/home/u/Music"},
      {"add, folders gone: music", FileDialogKind::kAudio, DialogPurpose::kOpen, gone,
       "/home/u/Music"},
      {"add, nothing known", FileDialogKind::kAudio, DialogPurpose::kOpen, nothing, ""},
      {"DAT saved beside the project", FileDialogKind::kDat, DialogPurpose::kSave, all,
       "/home/u/voices"},
      {"DAT saved, untitled: last used", FileDialogKind::kDat, DialogPurpose::kSave, untitled,
       "/home/u/old"},
      {"DAT saved, first run: no music", FileDialogKind::kDat, DialogPurpose::kSave, fresh, ""},
      {"DAT loaded from the last used", FileDialogKind::kDat, DialogPurpose::kOpen, all,
       "/home/u/old"},
      {"DAT loaded, first: beside project", FileDialogKind::kDat, DialogPurpose::kOpen,
       DialogFolderCandidates{"/home/u/voices/door.vvp", "", ""}, "/home/u/voices"},
      {"project opened from the last used", FileDialogKind::kProject, DialogPurpose::kOpen, all,
       "/home/u/old"},
      {"other dialogs keep none", FileDialogKind::kOther, DialogPurpose::kOpen, all, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StartFolder(c.kind, c.purpose, c.candidates, is_folder), c.folder);
  }
}

}  // namespace
}  // namespace workbench
