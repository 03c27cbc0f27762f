// What the workbench keeps of the user's between runs besides the recent projects: the window's
// size, the widths of the grid columns and the folder of each file dialog, in one INI file of
// the user's configuration folder.
#pragma once

#include <QString>

class QRect;
class QTableView;

namespace workbench {

class MainWindow;

// The INI file of the user's window state.
QString UserStateFile();

// Lets the user resize the grid's shown columns and keeps their widths in `store` under
// `key`, restoring those kept there. Hidden columns stay hidden.
void RememberColumnWidths(QTableView* grid, const QString& store, const QString& key);

// The three grids of the Compiler page.
void RememberGridColumns(MainWindow& window, const QString& store);

// Opens the window at the size the user left it (kept in `store`), or, the first time or when
// that size no longer fits `available`, at the size showing every grid column
// (MainWindow::FitEveryColumn). Keeps the size the user gives it, unless maximised or full
// screen. Call after RememberGridColumns, whose widths the fit takes into account.
void RememberWindowSize(MainWindow& window, const QString& store, const QRect& available);

}  // namespace workbench
