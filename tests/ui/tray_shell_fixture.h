#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>

#include <vector>

#include "presentation/tray_presenter.h"
#include "ui/tray_shell.h"

namespace vh::ui {

// A tray shell showing what the real presenter makes of the engine's events.
class TrayShellTest : public ::testing::Test {
 protected:
  ~TrayShellTest() override {
    for (QMessageBox* box : MessageBoxes()) delete box;
  }

  // Hands the event to the presenter, then lets the GUI thread apply what it was told.
  void Show(const app::ClientEvent& event) {
    presenter.OnEvent(event);
    QCoreApplication::processEvents();
  }

  QAction* Item(const char* object_name) {
    QAction* action = shell.menu().findChild<QAction*>(QString::fromLatin1(object_name));
    EXPECT_NE(action, nullptr) << object_name;
    return action;
  }

  // The message boxes on screen, or those of one object name.
  static std::vector<QMessageBox*> MessageBoxes(const QString& object_name = {}) {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget);
          box != nullptr && box->isVisible() && (object_name.isEmpty() || box->objectName() == object_name))
        boxes.push_back(box);
    return boxes;
  }

  TrayShell shell;
  presentation::TrayPresenter presenter{shell, {}};
};

}  // namespace vh::ui
