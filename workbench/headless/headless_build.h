// The workbench without a window: `Velmora_Sound_Compiler --build PROJECT --out FILE.dat`
// compiles a saved voice project through the same compile pipeline as "Compile" (voice script
// and table, qv7gen, link script, voxgen, voxchk, setup log), with no window and no boxes.
//
// Contract:
// - It may run while a workbench window is open: it takes no single-instance lock and never
//   touches the program folder's temp/. Each build works in a folder of its own (--work, or a
//   fresh "velmora-build-XXXXXX" folder in the system's temporary folder) holding its temp/.
// - It writes only into the work folder, the DAT file named by --out and the setup log beside
//   it (the DAT path with its last four characters replaced by ".log"). A project file names
//   no output; its WAV paths are only read.
// - Exit codes: 0 built; 1 bad command line; 2 the project cannot be used (unreadable or
//   malformed file, a choice the kit does not offer, missing WAV files, no group entry, too
//   large for the device); 3 a compile step failed. On any failure no DAT file is left at
//   --out (an older file there is removed, as "Compile" does when it was to be replaced), the
//   reason goes to the error stream, for a tool step with the log that holds its messages,
//   and the work folder is kept for reading. A successful build removes a fresh work folder.
// - One build at a time in a work folder (WorkFolderLock): a second is refused with exit code
//   3 and a line naming the holder, and touches neither the folder nor --out.
// - SIGTERM, SIGINT or SIGHUP end the running tool with the build (InstallToolCleanup) and
//   remove a fresh work folder and every temporary file; a --work folder is kept.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace workbench {

inline constexpr int kBuildSucceeded = 0;
inline constexpr int kBuildUsageError = 1;
inline constexpr int kBuildProjectError = 2;
inline constexpr int kBuildCompileFailed = 3;

struct HeadlessOptions {
  std::string project_path;
  std::string out_path;
  std::string work_folder;  // empty: a fresh folder in the system's temporary folder
  // A project of languages: the language to build, or "all"; --out then names a folder that
  // gets NAME-LANG.dat and NAME-LANG.log for each (NAME: the project file's name).
  std::string language;
  std::string header_path;  // --header FILE.h: the C header for the firmware, after the build
  std::string prompt_list;  // --import-prompts LIST.csv: --out names the project to write
  std::string device;       // --device NAME, for --import-prompts
};

enum class LaunchMode { kWindow, kBuild, kImportPrompts, kHelp, kUsageError };

struct LaunchRequest {
  LaunchMode mode = LaunchMode::kWindow;
  HeadlessOptions options;
  // For kWindow: the first plain argument, a voice project file the window opens once it is
  // shown (a file manager starts the program so); empty when none was given.
  std::string project_to_open;
  std::string error;  // for kUsageError
};

// Reads the arguments after the program name. No --build/--out/--work/--help: the window (with
// the project named by the first plain argument, if any), unless an argument starting with '-' is
// none of these nor one of Qt's own options (such as -platform NAME): then a usage error, so a
// mistyped option never opens a window.
LaunchRequest ParseLaunchArguments(const std::vector<std::string>& arguments);
std::string HeadlessHelpText();

// The folder of the running program (the kit folder), without a trailing '/'.
std::string ProgramFolderOf(const char* argv0);

// One build, or one per language of a project of languages (see language_builds.h).
// `program_folder` is the kit folder (setup.ini, bin/, Language/), no trailing '/'. Progress goes
// to `out`, failures to `err`.
int RunHeadlessBuild(const HeadlessOptions& options, const std::string& program_folder,
                     std::ostream& out, std::ostream& err);

// The whole command line for a non-window launch (kBuild, kImportPrompts, kHelp, kUsageError). A
// build first points the process's standard input at the null device, which its tools inherit.
int RunHeadless(const LaunchRequest& request, const std::string& program_folder, std::ostream& out,
                std::ostream& err);

}  // namespace workbench
