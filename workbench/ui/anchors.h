// Lets a page laid out at fixed positions grow with its window: each anchored control's edges
// follow the window's growth beyond its minimum size by a factor (0 stays, 1 follows fully,
// 0.5 half), as anchors do in form designers. Two panels side by side share the width by
// giving the left one's right edge and the right one's left edge the same factor.
//
// The positions the page's code sets are those of the minimum size, also after anchoring (a
// panel the code re-arranges later): a control moved or resized by anyone but the anchors
// takes the new geometry as its minimum-size geometry and is anchored again at once.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace workbench {

struct AnchorEdges {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

inline constexpr AnchorEdges kGrowRight{0, 0, 1, 0};
inline constexpr AnchorEdges kGrowRightDown{0, 0, 1, 1};
inline constexpr AnchorEdges kGrowDown{0, 0, 0, 1};
inline constexpr AnchorEdges kFollowBottom{0, 1, 0, 1};
inline constexpr AnchorEdges kFollowBottomRight{1, 1, 1, 1};
inline constexpr AnchorEdges kFollowRight{1, 0, 1, 0};

class Anchors : public QObject {
 public:
  // `window` is the top-level window whose growth over its minimum size moves the controls;
  // `page` is the widget whose resizing re-applies them.
  Anchors(QWidget* window, QWidget* page);

  // Anchors `control`, whose parent is the page or a control anchored before it, at its
  // current geometry, which must be the minimum-size one.
  void Anchor(QWidget* control, AnchorEdges edges);
  // Places every anchored control for the window's current size.
  void Apply();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> control;
    AnchorEdges edges;
    QRect base;     // at the window's minimum size
    QRect applied;  // last set by Apply()
  };
  // How much wider and taller `parent` is than at the window's minimum size.
  QSize Growth(const QWidget* parent) const;
  void Place(Entry& entry);

  QWidget* window_;
  QWidget* page_;
  std::vector<Entry> entries_;
  bool placing_ = false;
};

}  // namespace workbench
