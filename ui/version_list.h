#pragma once

#include <vector>

#include "app/history.h"
#include "ui/report_list.h"

namespace vh::ui {

// The versions of one file, newest first: "Version" (the number, or "Current" for a live file's
// newest), "Changed" in local time, "Event", "Changed by" (the computer), "Size", and the hidden
// "id" (the content's identity).
class VersionList : public ReportList {
  Q_OBJECT

 public:
  enum Column { kVersion, kChanged, kEvent, kChangedBy, kSize, kId };

  explicit VersionList(QWidget* parent = nullptr);

  // `rows` as the service lists them, oldest first; `newest_is_current` for a file that is here.
  void ShowVersions(const std::vector<app::FileVersion>& rows, bool newest_is_current);
  void ClearVersions();
  // The version of the selected row, nullptr when none is selected; `current` tells whether it
  // is the live file's current one.
  const app::FileVersion* SelectedVersion(bool& current) const;

 private:
  std::vector<app::FileVersion> shown_;  // in the list's order
  bool newest_is_current_ = false;
};

}  // namespace vh::ui
