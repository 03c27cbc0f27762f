// The Edit menu: Undo and Redo of the Compiler page's undo stack, named after
// the step they take back or again.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

#include "project_menu/project_menu.h"
#include "ui/compiler_page.h"
#include "ui/main_window.h"
#include "ui/project_edits.h"

namespace workbench {

// Resolved through the window on each call, so the compiler page must exist before the ProjectMenu
// constructor uses the stack.
QUndoStack& ProjectMenu::Stack() const { return window_.Compiler()->Edits().Stack(); }

void ProjectMenu::AddEditMenu() {
  QMenu* edit = window_.menuBar()->addMenu("&Edit");
  edit->setObjectName("MM_Edit");
  QUndoStack* stack = &Stack();
  QAction* undo = edit->addAction("&Undo");
  undo->setObjectName("MMB_Undo");
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  QAction* redo = edit->addAction("&Redo");
  redo->setObjectName("MMB_Redo");
  redo->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  // Not while a compile reads the project.
  connect(undo, &QAction::triggered, this, [this, stack] {
    if (Idle())
      stack->undo();
  });
  connect(redo, &QAction::triggered, this, [this, stack] {
    if (Idle())
      stack->redo();
  });

  // Reads text and state afresh from the stack, so one function can serve all three signals and
  // ignore their arguments. A step named "Add mute" gives "&Undo Add mute"; with nothing to undo,
  // the text is the bare verb and the action is disabled. Pointers are captured by value because
  // the connections outlive this method.
  const auto follow = [undo, redo, stack] {
    const auto name = [](const char* verb, const QString& step) {
      return step.isEmpty() ? QString(verb) : QString(verb) + " " + step;
    };
    undo->setText(name("&Undo", stack->undoText()));
    undo->setEnabled(stack->canUndo());
    redo->setText(name("&Redo", stack->redoText()));
    redo->setEnabled(stack->canRedo());
  };
  // The signals report changes alone, so the first state has to be set by hand.
  follow();
  connect(stack, &QUndoStack::indexChanged, this, follow);
  connect(stack, &QUndoStack::undoTextChanged, this, follow);
  connect(stack, &QUndoStack::redoTextChanged, this, follow);
}

}  // namespace workbench
