/*
 * Plays a lead-in and then a queue of files, moving on when the player reports an end. Start fills
 * the queue, MP_PlayNotify takes one path per end, and an end that finds the queue empty finishes
 * the preview.
 */
#include "preview/SoundPreview.h"

namespace workbench {

SoundPreview::SoundPreview(MediaPlayer& player, std::string leadInPath,
                           std::function<void(bool playing)> showCaptions)
    : player_(player), leadInPath_(std::move(leadInPath)), showCaptions_(std::move(showCaptions)) {
  player_.SetEndHandler([this] { MP_PlayNotify(); });
}

// The handler captures this, so it must not stay behind in the player, which is only referenced
// here.
SoundPreview::~SoundPreview() { player_.SetEndHandler({}); }

void SoundPreview::Start(const std::vector<std::string>& paths) {
  queue_.assign(paths.begin(), paths.end());
  playing_ = true;
  showCaptions_(true);
  player_.Play(leadInPath_);
}

void SoundPreview::Stop() {
  queue_.clear();
  Finish();
}

void SoundPreview::MP_PlayNotify() {
  // An end reported after the preview was stopped belongs to no preview.
  if (!playing_)
    return;
  if (queue_.empty()) {
    Finish();
    return;
  }
  const std::string next = queue_.front();
  queue_.pop_front();
  player_.Play(next);
}

void SoundPreview::Finish() {
  player_.Stop();
  playing_ = false;
  showCaptions_(false);
}

}  // namespace workbench
