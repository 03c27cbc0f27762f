// The Writer page growing with the window: the file name and the status frame take the extra
// width, the status frame (or, with several boxes, their table under it) the extra height, and
// the progress bar and verdict follow the bottom edge.
#pragma once

namespace workbench {

class Anchors;
class WriterPage;

void AnchorWriterPage(WriterPage& page, Anchors& anchors);

}  // namespace workbench
