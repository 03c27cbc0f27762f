/*
 * Derives what a compile needs from the choices held in the job, looking each value up in the
 * settings when asked and storing none. The device text gives a section, the trigger mode gives a
 * pack number, and the two together select the offset text that both the memory check and the
 * script use.
 */
#include "core/compile_job.h"

#include "core/device_catalogue.h"

namespace workbench {

CompileJob::CompileJob(const VoiceProject& project, const WorkbenchSettings& settings,
                       std::string device, std::string trigger_mode, std::string voice_output)
    : project_(project), settings_(settings), device_(std::move(device)),
      trigger_mode_(std::move(trigger_mode)), voice_output_(std::move(voice_output)) {}

std::string CompileJob::DeviceSection() const { return settings_.devices.DeviceSectionOf(device_); }

std::string CompileJob::PackNumber() const {
  // The qualification is needed: inside the class the plain name finds the member, which takes no
  // arguments.
  return workbench::PackNumber(settings_.setup, trigger_mode_);
}

std::string CompileJob::OffsetText() const {
  return settings_.OffsetText(DeviceSection(), PackNumber());
}

MemoryGaugeState CompileJob::Memory() const {
  return EvaluateMemory(MemoryUsage(project_, OffsetText()),
                        settings_.devices.DeviceSizeOf(DeviceSection()));
}

bool CompileJob::NeedsSpeakerCurrentWarning() const {
  return workbench::NeedsSpeakerCurrentWarning(voice_output_);
}

ScriptSettings CompileJob::Script() const {
  ScriptSettings script;
  script.device_section = DeviceSection();
  script.pack_number = PackNumber();
  script.offset_text = OffsetText();
  script.voice_output = voice_output_;
  script.trigger_mode = trigger_mode_;
  // The busy-output mode's name drives the PB1 line of the script.
  script.busy_mode_name = settings_.setup.ReadString("PackName", "Pack02", "");
  return script;
}

// Text that does not parse gives no warning. PWM at level 2 warns, PWM at level 1 does not, and
// other kinds do not at any level.
bool NeedsSpeakerCurrentWarning(const std::string& voice_output) {
  const std::optional<VoiceOutput> output = VoiceOutputOfText(voice_output);
  return output && output->kind == VoiceOutput::Kind::kPwm && output->level != 1;
}

}  // namespace workbench
