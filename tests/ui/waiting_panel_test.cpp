/*
 * Checks the busy overlay against a small window: it starts hidden, covers its parent's whole rect
 * once started, disables every button in the window, advances its frame counter, follows the
 * parent's resizes, and on End restores only the buttons it had turned off.
 */
#include "ui/waiting_panel.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace vh::ui {
namespace {

// A window with a content area the mark covers and buttons both inside and outside it.
struct Window {
  Window() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(content);
    column->addWidget(outside);
    new QPushButton(QStringLiteral("inside"), content);
    // Disabled before the panel exists, so End can be shown to leave a button it never turned off
    // still off.
    already_off->setEnabled(false);
    column->addWidget(already_off);
    window.resize(400, 300);
    window.show();
  }
  std::vector<bool> Enabled() const {
    std::vector<bool> enabled;
    // The vector follows findChildren's order, so the expected {true, true, false} ends with the
    // button disabled up front.
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) enabled.push_back(button->isEnabled());
    return enabled;
  }

  QWidget window;
  QWidget* content = new QWidget;
  QPushButton* outside = new QPushButton(QStringLiteral("outside"));
  QPushButton* already_off = new QPushButton(QStringLiteral("off"));
};

TEST(WaitingPanelTest, CoversTheContentTurnsAndHoldsTheWindowsButtonsUntilItEnds) {
  Window w;
  WaitingPanel panel(w.content);
  const std::vector<bool> before = w.Enabled();
  ASSERT_EQ(before, (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(panel.isHidden());

  panel.Start();
  panel.Start();  // a second start changes nothing
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(panel.geometry(), w.content->rect());
  EXPECT_EQ(w.Enabled(), (std::vector<bool>{false, false, false}));
  // A frame count of at least 2 within five seconds shows the mark keeps advancing rather than
  // being drawn once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel.frame() >= 2; }, 5000)) << "the mark turns";
  w.content->resize(w.content->width() + 30, w.content->height());
  EXPECT_EQ(panel.geometry(), w.content->rect()) << "it follows the content's size";

  panel.End();
  EXPECT_TRUE(panel.isHidden());
  EXPECT_FALSE(panel.running());
  EXPECT_EQ(w.Enabled(), before) << "only what it disabled comes back";
}

}  // namespace
}  // namespace vh::ui
