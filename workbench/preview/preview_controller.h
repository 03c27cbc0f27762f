// The Compiler page's "Play" (button and both pop-up entries) wired to the sound preview: a
// file or group preview starts with the lead-in bin/Play.wav of the program folder, "Stop" ends
// it, and the three captions follow the preview's state.
#ifndef KIT_WORKBENCH_PREVIEW_PREVIEWCONTROLLER_H
#define KIT_WORKBENCH_PREVIEW_PREVIEWCONTROLLER_H

#include "preview/qt_media_player.h"
#include "preview/sound_preview.h"

#include <QObject>

#include <string>

namespace workbench {

class CompilerPage;

class PreviewController : public QObject {
  Q_OBJECT
 public:
  // `page` must outlive the controller; `program_folder` has no trailing separator.
  PreviewController(CompilerPage& page, const std::string& program_folder);

  SoundPreview& Preview() { return preview_; }

 private:
  QtMediaPlayer MP_Play_;
  SoundPreview preview_;
};

}  // namespace workbench

#endif
