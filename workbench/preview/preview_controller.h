// The Compiler page's "Play" (button and both pop-up entries) wired to the sound preview: a
// file or group preview starts with the lead-in bin/Play.wav of the program folder, "Stop" ends
// it, and the three captions follow the preview's state.
#pragma once

#include <functional>
#include <string>

#include <QObject>

#include "preview/qt_media_player.h"
#include "preview/sound_preview.h"

namespace workbench {

class CompilerPage;

class PreviewController : public QObject {
  Q_OBJECT
 public:
  // `page` must outlive the controller; `program_folder` has no trailing separator.
  // Without an audio output a preview still runs (silently), and the status bar says why
  // nothing is heard; `audio_output_present` asks the system by default.
  PreviewController(CompilerPage& page, const std::string& program_folder,
                    std::function<bool()> audio_output_present = {});

  SoundPreview& Preview() { return preview_; }

 private:
  QtMediaPlayer MP_Play_;
  SoundPreview preview_;
};

}  // namespace workbench
