#pragma once

#include <QLineEdit>
#include <QWidget>

#include <memory>

#include "app/referral.h"
#include "ui/tray_commands.h"

namespace vh::ui {

class BusyMark;
class ReportList;

// The service centre's page "ReferFriends": the account's referral link with the ways to pass it
// on (copy it, share it, or sign in to a web mail provider to send it), and the friends who
// registered through it with their state.
class ReferFriendsPage : public QWidget {
  Q_OBJECT

 public:
  enum Column { kNumber, kEmail, kState, kDate };

  explicit ReferFriendsPage(TrayCommands commands, QWidget* parent = nullptr);
  ~ReferFriendsPage() override;

 Q_SIGNALS:
  // Both asked and shown, or the one that failed said (then the friends are not asked for).
  void referralShown();

 private:
  QWidget* BuildLink();
  QWidget* BuildStatus();
  void ShowLink(const app::ReferralLink& link);
  void ShowFriends(const app::ReferralListing& listing);
  void Fail();

  TrayCommands commands_;
  QLineEdit* link_;
  ReportList* friends_;
  std::unique_ptr<BusyMark> busy_;
};

}  // namespace vh::ui
