// The command-line side of prompt lists and languages:
//
// `--import-prompts LIST.csv --out P.vvp [--device NAME]` makes the voice project P.vvp from a
// prompt list (prompts/prompt_list.h), or updates it when it is there (texts set again, new
// prompts added, recordings, groups and settings kept). A new project takes --device (else the
// catalogue's first device) with its first trigger mode and voice output. Writes P.vvp only,
// whole or not at all; exit codes 0 written, 1 bad command line, 2 the list or the project
// cannot be used, 3 P.vvp cannot be written.
//
// `--build P.vvp --out DIR --language LANG|all [--header FILE.h]` builds one DAT file and setup
// log per language, DIR/NAME-LANG.dat and .log (NAME: the project file's name), through the
// same build as a project of one sound (headless_build.h, its exit codes), a language's prompts
// spoken placeholders where they have no recording. Each setup log ends with the placeholders
// left; each language prints a summary line: language, device, bytes, smallest Q, placeholders
// left, the smallest chip that would hold it. The first failing language ends the run. With
// --header the C header (prompts/firmware_header.h) is written after the last DAT file; for a
// project without languages --out names the DAT file as usual.
#pragma once

#include <iosfwd>
#include <string>

#include "core/project_state.h"
#include "core/workbench_settings.h"
#include "headless/headless_build.h"
#include "project_file/project_file.h"

namespace workbench {

// A project ready to compile, read by someone else (one language of a project).
struct BuildTarget {
  const WorkbenchSettings* settings = nullptr;
  ProjectSelection selection;
  const VoiceProject* project = nullptr;
};

// "en, de, zh".
std::string LanguageCodesText(const VoiceProject& project);

int RunLanguageBuilds(const HeadlessOptions& options, const std::string& program_folder,
                      std::ostream& out, std::ostream& err);
// One build of `target` to options.out_path (headless_build.cpp).
int RunTargetBuild(const HeadlessOptions& options, const std::string& program_folder,
                   const BuildTarget& target, std::ostream& out, std::ostream& err);

int RunImportPrompts(const HeadlessOptions& options, const std::string& program_folder,
                     std::ostream& out, std::ostream& err);

}  // namespace workbench
