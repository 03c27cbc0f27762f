/*
 * Keeps controls in step with a window that grows beyond its minimum size. Each entry holds a base
 * geometry and the one last applied; Place() works out the second from the first, so rounding does
 * not add up over many resizes. A resize of the page places all entries again, while a move or
 * resize made by other code replaces the base.
 */
#include "ui/anchors.h"

#include <algorithm>
#include <cmath>

#include <QEvent>

namespace workbench {

Anchors::Anchors(QWidget* window, QWidget* page) : QObject(page), window_(window), page_(page) {
  page_->installEventFilter(this);
}

void Anchors::Anchor(QWidget* control, AnchorEdges edges) {
  entries_.push_back({control, edges, control->geometry(), control->geometry()});
  control->installEventFilter(this);
  Place(entries_.back());
}

// An anchored parent reports its own growth, not the window's: a panel that took half of 300 extra
// pixels gives its children 150. A parent that is neither the page nor anchored counts as not
// growing.
QSize Anchors::Growth(const QWidget* parent) const {
  if (parent == page_) {
    const QSize minimum = window_->minimumSize();
    return {std::max(0, window_->width() - minimum.width()),
            std::max(0, window_->height() - minimum.height())};
  }
  for (const Entry& entry : entries_) {
    if (entry.control == parent)
      return entry.applied.size() - entry.base.size();
  }
  return {0, 0};
}

void Anchors::Place(Entry& entry) {
  // The QPointer turns null when the control is deleted; its entry stays and is passed over.
  if (entry.control == nullptr)
    return;
  const QSize growth = Growth(entry.control->parentWidget());
  const auto shift = [](double factor, int amount) {
    return static_cast<int>(std::lround(factor * amount));
  };
  const int left = entry.base.left() + shift(entry.edges.left, growth.width());
  const int top = entry.base.top() + shift(entry.edges.top, growth.height());
  const int right = entry.base.right() + shift(entry.edges.right, growth.width());
  const int bottom = entry.base.bottom() + shift(entry.edges.bottom, growth.height());
  // For a base of left 100 and right 299, factors 0.5 and 1 and 300 pixels of growth, this gives
  // left 250 and right 599.
  entry.applied = QRect(QPoint(left, top), QPoint(right, bottom));
  if (entry.control->geometry() == entry.applied)
    return;
  // setGeometry() can send Move and Resize events before it returns; the flag stops eventFilter()
  // from taking them for a change by the page's code.
  placing_ = true;
  entry.control->setGeometry(entry.applied);
  placing_ = false;
}

void Anchors::Apply() {
  // Parents come before their children, so each child sees its parent's new size.
  for (Entry& entry : entries_)
    Place(entry);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_) {
    if (event->type() == QEvent::Resize)
      Apply();
    return false;
  }
  if (placing_ || (event->type() != QEvent::Move && event->type() != QEvent::Resize))
    return false;
  for (size_t index = 0; index < entries_.size(); ++index) {
    Entry& entry = entries_[index];
    // A hidden control gets its events only when shown, after `placing_` is false again; the
    // comparison recognises those as the anchors' own.
    if (entry.control != watched || entry.control->geometry() == entry.applied)
      continue;
    // The page's code placed it anew, in minimum-size positions.
    entry.base = entry.control->geometry();
    Place(entry);
    // Children come after their parents, so one pass forward reaches all that depend on this
    // control, nested ones included.
    for (size_t child = index + 1; child < entries_.size(); ++child)
      Place(entries_[child]);
    break;
  }
  return false;
}

}  // namespace workbench
