#include "ui/user_state.h"

#include <QHeaderView>
#include <QSettings>
#include <QTableView>
#include <QTimer>

#include "ui/compiler_page.h"
#include "ui/main_window.h"
#include "userfolders/user_folders.h"

namespace workbench {

QString UserStateFile() { return QString::fromStdString(UserConfigFile("workbench.ini")); }

void RememberColumnWidths(QTableView* grid, const QString& store, const QString& key) {
  QHeaderView* header = grid->horizontalHeader();
  const QList<QVariant> kept = QSettings(store, QSettings::IniFormat).value(key).toList();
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
    QSettings(store, QSettings::IniFormat).setValue(key, widths);
  });
  QObject::connect(header, &QHeaderView::sectionResized, save, qOverload<>(&QTimer::start));
}

void RememberGridColumns(MainWindow& window, const QString& store) {
  for (QTableView* grid : window.Compiler()->Grids())
    RememberColumnWidths(grid, store, "Columns/" + grid->objectName());
}

}  // namespace workbench
