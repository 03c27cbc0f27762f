#include "ui/writer_page_layout.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

#include "ui/anchors.h"
#include "ui/writer_page.h"

namespace workbench {

void AnchorWriterPage(WriterPage& page, Anchors& anchors) {
  for (QGroupBox* frame : page.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
    if (frame->title() == " File ")
      anchors.Anchor(frame, kGrowRight);
    // The status frame is made shorter while the boxes table shows; growing down, it stays
    // just above the table, which follows the bottom edge.
    if (frame->title() == " Status ")
      anchors.Anchor(frame, kGrowRightDown);
  }
  anchors.Anchor(page.L_FileName, kGrowRight);
  anchors.Anchor(page.L_Status, kGrowRightDown);
  anchors.Anchor(page.L_Reason, {0, 1, 1, 1});
  anchors.Anchor(page.TB_Boxes, {0, 1, 1, 1});
  anchors.Anchor(page.ProgBar, {0, 1, 1, 1});
  anchors.Anchor(page.P_Tip, kFollowBottomRight);
}

}  // namespace workbench
