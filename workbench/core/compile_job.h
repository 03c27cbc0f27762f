// One compile as the user asked for it: the voice project, the device, trigger mode and voice
// output chosen for it, the project's compression format and the DAT file to write. The Compile
// button and the command-line build both make one and hand it to RunCompile.
//
// The job reads the kit's settings (device catalogue, setup.ini, device folders) for everything
// derived from the choices; the project and the settings must outlive it.
#pragma once

#include <string>

#include "core/project_state.h"
#include "core/script_writer.h"
#include "core/voice_project.h"
#include "core/workbench_settings.h"

namespace workbench {

class CompileJob {
 public:
  CompileJob(const VoiceProject& project, const WorkbenchSettings& settings, std::string device,
             std::string trigger_mode, std::string voice_output);
  // The compile the project state describes (the Compile button's).
  CompileJob(const ProjectState& state, const WorkbenchSettings& settings)
      : CompileJob(state.Project(), settings, state.Device(), state.TriggerMode(),
                   state.VoiceOutput()) {}

  const VoiceProject& Project() const { return project_; }
  const WorkbenchSettings& Settings() const { return settings_; }
  const std::string& Device() const { return device_; }  // the device list's text
  const std::string& TriggerMode() const { return trigger_mode_; }
  const std::string& VoiceOutput() const { return voice_output_; }
  int CompressionIndex() const { return project_.CompressionIndex(); }
  // "Z1" ..., empty for a device the catalogue does not hold.
  std::string DeviceSection() const;
  // "1", "2", "5", "8" for the trigger mode, empty when setup.ini names no such mode.
  std::string PackNumber() const;
  // Global/Offset of the device's description file, empty when missing.
  std::string OffsetText() const;

  // The checks before anything is written.
  bool HasGroupEntry() const { return project_.HighestUsedGroup() > 0; }
  MemoryGaugeState Memory() const;
  // A loud PWM output: the user is warned about the speaker current first.
  bool NeedsSpeakerCurrentWarning() const;

  // What the script writer needs for this job.
  ScriptSettings Script() const;

  // The DAT file; its setup log goes beside it. Empty until chosen.
  std::string output_path;

 private:
  const VoiceProject& project_;
  const WorkbenchSettings& settings_;
  std::string device_;
  std::string trigger_mode_;
  std::string voice_output_;
};

// Whether a voice output ("VOUT[PWM] - Level 2", "COUT[DAC]") asks for the speaker-current warning.
bool NeedsSpeakerCurrentWarning(const std::string& voice_output);

}  // namespace workbench
