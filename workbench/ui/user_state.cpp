#include "ui/user_state.h"

#include <QEvent>
#include <QHeaderView>
#include <QRect>
#include <QTableView>
#include <QTimer>

#include "ui/compiler_page.h"
#include "ui/main_window.h"
#include "ui/user_settings.h"
#include "userfolders/user_folders.h"

namespace workbench {
namespace {

constexpr const char* kWindowSizeKey = "Window/size";

// Writes the window's size once a resize rests (a drag resizes many times a second).
class WindowSizeKeeper : public QObject {
 public:
  WindowSizeKeeper(QWidget* window, QString store) : QObject(window), store_(std::move(store)) {
    save_.setSingleShot(true);
    save_.setInterval(250);
    connect(&save_, &QTimer::timeout, this, [this, window] {
      if (window->isVisible() && !window->isMaximized() && !window->isFullScreen())
        WriteUserSetting(store_, kWindowSizeKey, window->size());
    });
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize)
      save_.start();
    // False passes the event on, so the window still handles its own resize.
    return false;
  }

 private:
  QString store_;
  QTimer save_;
};

}  // namespace

QString UserStateFile() { return QString::fromStdString(UserConfigFile("workbench.ini")); }

void RememberColumnWidths(QTableView* grid, const QString& store, const QString& key) {
  QHeaderView* header = grid->horizontalHeader();
  const QList<QVariant> kept = ReadUserSetting(store, key).toList();
  for (int column = 0; column < header->count(); ++column) {
    if (grid->isColumnHidden(column))
      continue;
    header->setSectionResizeMode(column, QHeaderView::Interactive);
    bool number = false;
    const int width = column < kept.size() ? kept[column].toInt(&number) : 0;
    // A width kept by hand-edited settings stays within reason.
    if (number && width >= 8 && width <= 2000)
      grid->setColumnWidth(column, width);
  }
  // A drag resizes a column many times a second; the widths are written once it rests.
  auto* save = new QTimer(grid);
  save->setSingleShot(true);
  save->setInterval(250);
  QObject::connect(save, &QTimer::timeout, grid, [grid, store, key] {
    QList<QVariant> widths;
    for (int column = 0; column < grid->horizontalHeader()->count(); ++column)
      widths.append(grid->isColumnHidden(column) ? 0 : grid->columnWidth(column));
    WriteUserSetting(store, key, widths);
  });
  QObject::connect(header, &QHeaderView::sectionResized, save, qOverload<>(&QTimer::start));
}

void RememberGridColumns(MainWindow& window, const QString& store) {
  for (QTableView* grid : window.Compiler()->Grids())
    RememberColumnWidths(grid, store, "Columns/" + grid->objectName());
}

void RememberWindowSize(MainWindow& window, const QString& store, const QRect& available) {
  const QSize kept = ReadUserSetting(store, kWindowSizeKey).toSize();
  const QSize smallest = window.minimumSize();
  // A size from hand-edited settings or another screen is taken only when it fits this one.
  if (kept.isValid() && kept.width() >= smallest.width() && kept.height() >= smallest.height() &&
      kept.width() <= available.width() && kept.height() <= available.height()) {
    window.resize(kept);
    window.move(available.center() - window.rect().center());
  } else {
    window.FitEveryColumn(available);
  }
  new WindowSizeKeeper(&window, store);
}

}  // namespace workbench
