// The Writer page's handlers attached to its widgets: B_LoadFile, B_BlankCheck, B_Program and
// B_Verify run WriterPageLogic, which changes the page through this view. The verdict panel
// P_Tip shows its text in blue or red; the progress bar wraps to 0 when a step passes its end.
// While the page is shown and idle it looks for attached writer boxes every 2 s; when the set
// changes and two or more are attached, `voxwriter Boxes` (on a worker thread) fills in their
// firmware and chips.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QObject>
#include <QTimer>

#include "writerpage/writer_page_logic.h"

namespace workbench {

class WriterPage;

class QtWriterView : public QObject, public WriterView {
  Q_OBJECT
 public:
  // `page` must outlive the view; the logic's references likewise.
  QtWriterView(WriterPage& page, Prompts& prompts, workbench::SystemSound& sound,
               workbench::ToolRunner& runner, const DeviceCatalogue& devices,
               const MessageCatalogue& messages, const std::string& program_folder);
  ~QtWriterView() override;

  WriterPageLogic& Logic() { return *logic_; }

  // The serial numbers of the attached boxes; hidlink's enumeration unless replaced.
  void SetBoxSerialLister(std::function<std::vector<std::string>()> lister) {
    box_serials_ = std::move(lister);
  }
  // Lists the attached boxes now (unless a run is in progress). `details_now` waits for the
  // firmware and chips of two or more boxes instead of filling them in later.
  void RefreshBoxes(bool details_now = false);

  void DisableWriterControls() override;
  void EnableWriterControls() override;
  void SetStatus(const std::string& text) override;
  std::string FileName() const override;
  void SetFileName(const std::string& path) override;
  void SetCheckSum(const std::string& digits) override;
  void ClearVerdict() override;
  void SetVerdict(const std::string& text, VerdictColour colour) override;
  void ResetProgress() override;
  void FillProgress() override;
  void AdvanceProgress() override;
  void ShowTransferProgress(int percent, const std::string& text) override;
  int DeviceIndex() const override;
  void SetDeviceIndex(int index) override;
  int IndexOfDevice(const std::string& symbol) const override;
  std::string DeviceText() const override;
  std::string CheckSum() const override;
  std::vector<std::string> ListedBoxes() const override;
  std::vector<std::string> TickedBoxes() const override;
  void SetBoxRun(const std::string& serial, const BoxRunView& run) override;
  void SetProductionCounts(const ProductionCounts& counts) override;
  void SetReason(const std::string& text) override;
  void FocusOperation(const std::string& operation) override;
  void WaitForBoxes() override;

 private:
  void ShowBoxDetails(const std::string& listing);
  // A listing still running is waited for (the page stays responsive): it talks to the boxes.
  void FinishListing();

  WriterPage& page_;
  std::unique_ptr<WriterPageLogic> logic_;
  std::string program_folder_;
  std::function<std::vector<std::string>()> box_serials_;
  std::vector<std::string> last_serials_;
  QTimer box_poll_;
  std::thread listing_;
  std::atomic<bool> listing_done_{true};
};

}  // namespace workbench
