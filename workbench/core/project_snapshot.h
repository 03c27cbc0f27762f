// Everything of the Compiler page that a project file keeps, as values: the
// voice project and the three selections. Undo and Redo swap whole snapshots,
// so an edit kind added later needs no undo code of its own.
#pragma once

#include <string>

#include "core/voice_project.h"

namespace workbench {

struct ProjectSnapshot {
  VoiceProject project;
  std::string device;        // device symbol
  std::string trigger_mode;  // the mode list's text
  std::string voice_output;  // the voice output list's text

  bool operator==(const ProjectSnapshot&) const = default;
};

}  // namespace workbench
