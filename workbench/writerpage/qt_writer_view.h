// The Writer page's handlers attached to its widgets: B_LoadFile, B_BlankCheck, B_Program and
// B_Verify run WriterPageLogic, which changes the page through this view. The verdict panel
// P_Tip shows its text in blue or red; the progress bar wraps to 0 when a step passes its end.
#ifndef KIT_WORKBENCH_WRITERPAGE_QTWRITERVIEW_H
#define KIT_WORKBENCH_WRITERPAGE_QTWRITERVIEW_H

#include "writerpage/writer_page_logic.h"

#include <QObject>

#include <memory>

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
  int DeviceIndex() const override;
  void SetDeviceIndex(int index) override;
  int IndexOfDevice(const std::string& symbol) const override;
  std::string DeviceText() const override;

 private:
  WriterPage& page_;
  std::unique_ptr<WriterPageLogic> logic_;
};

}  // namespace workbench

#endif
