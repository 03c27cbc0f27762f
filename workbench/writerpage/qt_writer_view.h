// The Writer page's widgets attached to WriterPageLogic: the buttons run its handlers, the
// device list and the boxes' ticks hand the user's choices to it, and it shows its state
// through this view. The verdict panel P_Tip shows its text in blue or red; the progress bar
// wraps to 0 when a step passes its end. While the page is shown it looks for attached writer
// boxes every 2 s and tells the logic.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "writerpage/writer_page_logic.h"

namespace workbench {

class WriterPage;

class QtWriterView : public QObject, public WriterView {
 public:
  // `page` must outlive the view; the logic's references likewise.
  QtWriterView(WriterPage& page, Prompts& prompts, SystemSound& sound, ToolRunner& runner,
               const DeviceCatalogue& devices, const MessageCatalogue& messages,
               const std::string& program_folder);
  ~QtWriterView() override;

  WriterPageLogic& Logic() { return *logic_; }

  // The serial numbers of the attached boxes; hidlink's enumeration unless replaced.
  void SetBoxSerialLister(std::function<std::vector<std::string>()> lister) {
    box_serials_ = std::move(lister);
  }
  // Tells the logic which boxes are attached now.
  void RefreshBoxes();

  void SetControlsEnabled(bool enabled) override;
  void SetStatus(const std::string& text) override;
  void ShowFileName(const std::string& path) override;
  void ShowCheckSum(const std::string& digits) override;
  void ShowDevice(int index) override;
  void ClearVerdict() override;
  void SetVerdict(const std::string& text, VerdictColour colour) override;
  void ShowPageVerdict(const PageVerdict& verdict) override;
  void SetDeviceChangeable(bool changeable) override;
  void SetReason(const std::string& text) override;
  void FocusOperation(const std::string& operation) override;
  void ResetProgress() override;
  void FillProgress() override;
  void AdvanceProgress() override;
  void ShowTransferProgress(int percent, const std::string& text) override;
  void ShowBoxes(const std::vector<BoxRow>& rows) override;
  void ShowBoxRun(const BoxRow& row) override;
  void SetProductionCounts(const ProductionCounts& counts) override;
  void OfferFirmwareCheck(bool offer) override;
  void SetLogProblem(const std::string& text) override;
  void ShowAutoMode(bool on) override;

 private:
  WriterPage& page_;
  std::unique_ptr<WriterPageLogic> logic_;
  std::function<std::vector<std::string>()> box_serials_;
  QTimer box_poll_;
};

}  // namespace workbench
