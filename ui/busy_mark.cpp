#include "ui/busy_mark.h"

#include <QApplication>

#include "ui/waiting_panel.h"

namespace vh::ui {

BusyMark::BusyMark(QWidget* host, const QString& caption) : panel_(new WaitingPanel(host, caption)) {}

BusyMark::~BusyMark() {
  // The panel goes with its host; only the application-wide cursor is ours to put back.
  if (panel_ != nullptr && panel_->running()) QApplication::restoreOverrideCursor();
}

void BusyMark::Start(QWidget* control) {
  if (panel_->running()) return;
  control_ = control;
  if (control_) control_->setEnabled(false);
  panel_->Start();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void BusyMark::End() {
  if (!panel_->running()) return;
  QApplication::restoreOverrideCursor();
  panel_->End();
  if (control_) control_->setEnabled(true);
  control_ = nullptr;
}

bool BusyMark::running() const { return panel_->running(); }

}  // namespace vh::ui
