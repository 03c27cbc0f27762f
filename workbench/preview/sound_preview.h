// Sound preview of the Compiler page: the lead-in sound bin/Play.wav, then the queued voice files
// one after another, each started when the player reports the end of the one before.
//
// Contract:
// - Start() always begins afresh: the queue is emptied and refilled, the captions read "Stop",
//   the lead-in sound plays. A path that occurs twice is played twice.
// - MP_PlayNotify() is the end of the current sound (played through, or not playable at all):
//   the next queued path plays; with the queue empty the preview ends (captions "Play").
// - Stop() ends the whole preview: the player stops, the queue is dropped, captions "Play".
// - A file that cannot be played counts as a sound that ended, so a broken or missing file never
//   leaves the preview hanging; the player reports it as an end.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace workbench {

// The media player the preview drives (MP_Play).
class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;
  // Opens `path` and plays it from the start. The end handler is called once for it, later and
  // from the event loop, never from inside Play(): at its end, or when it cannot be played.
  virtual void Play(const std::string& path) = 0;
  // Stops the current sound; its end handler is not called any more.
  virtual void Stop() = 0;
  void SetEndHandler(std::function<void()> handler) { end_handler_ = std::move(handler); }

 protected:
  void ReportEnd() const {
    if (end_handler_)
      end_handler_();
  }

 private:
  std::function<void()> end_handler_;
};

class SoundPreview {
 public:
  // `lead_in_path` is the program folder's bin/Play.wav; `show_captions(true)` sets the three
  // captions to "Stop", `show_captions(false)` back to "Play".
  SoundPreview(MediaPlayer& player, std::string lead_in_path,
               std::function<void(bool playing)> show_captions);
  ~SoundPreview();
  SoundPreview(const SoundPreview&) = delete;
  SoundPreview& operator=(const SoundPreview&) = delete;

  // Plays the lead-in sound and then `paths` in order.
  void Start(const std::vector<std::string>& paths);
  void Stop();
  void MP_PlayNotify();

  bool Playing() const { return playing_; }
  size_t QueuedCount() const { return queue_.size(); }

 private:
  void Finish();

  MediaPlayer& player_;
  std::string lead_in_path_;
  std::function<void(bool)> show_captions_;
  std::deque<std::string> queue_;
  bool playing_ = false;
};

}  // namespace workbench
