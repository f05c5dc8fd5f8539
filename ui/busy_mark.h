#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace vh::ui {

class WaitingPanel;

// What a window shows while it waits for the client: the waiting panel over it, the hourglass
// cursor, and the control that must not be used meanwhile (a list, a tree) disabled.
class BusyMark {
 public:
  BusyMark(QWidget* host, const QString& caption);
  ~BusyMark();
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;

  // A second Start before End changes nothing.
  void Start(QWidget* control = nullptr);
  void End();
  bool running() const;

 private:
  WaitingPanel* panel_;
  QPointer<QWidget> control_;
};

}  // namespace vh::ui
