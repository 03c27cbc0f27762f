/*
 * Runs the preview as a small state machine: playing_ tells whether a reported end counts, and
 * queue_ holds the paths still to come after the current sound. Start begins with the lead-in, and
 * the player's end reports drive the rest.
 */
#include "preview/sound_preview.h"

namespace workbench {

SoundPreview::SoundPreview(MediaPlayer& player, std::string lead_in_path,
                           std::function<void(bool playing)> show_captions)
    : player_(player), lead_in_path_(std::move(lead_in_path)),
      show_captions_(std::move(show_captions)) {
  player_.SetEndHandler([this] { MP_PlayNotify(); });
}

SoundPreview::~SoundPreview() { player_.SetEndHandler({}); }

void SoundPreview::Start(const std::vector<std::string>& paths) {
  queue_.assign(paths.begin(), paths.end());
  playing_ = true;
  show_captions_(true);
  player_.Play(lead_in_path_);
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
  // Copied, because pop_front destroys the string that front refers to.
  const std::string next = queue_.front();
  queue_.pop_front();
  player_.Play(next);
}

void SoundPreview::Finish() {
  player_.Stop();
  playing_ = false;
  show_captions_(false);
}

}  // namespace workbench
