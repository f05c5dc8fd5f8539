/*
 * Fills a ReportList with the versions of one file and maps the selected row back to its version.
 * ShowVersions stores the service's oldest-first rows reversed in shown_, so list row i is
 * shown_[i] and row 0 is the newest. SelectedVersion relies on that match and on the
 * newest_is_current_ flag that was saved with it.
 */
#include "ui/version_list.h"

#include "presentation/history_texts.h"
#include "presentation/service_time.h"

namespace vh::ui {
namespace {

// A width of 0 keeps the "id" column hidden while its text stays in each row.
constexpr ReportColumn kColumns[] = {
    {"Version", 56, Qt::AlignLeft, false},  {"Changed", 130, Qt::AlignHCenter, false},
    {"Event", 54, Qt::AlignHCenter, false}, {"Changed by", 80, Qt::AlignLeft, true},
    {"Size", 72, Qt::AlignRight, false},    {"id", 0, Qt::AlignLeft, false},
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

VersionList::VersionList(QWidget* parent) : ReportList("lvVanehold", kColumns, parent) {}

void VersionList::ShowVersions(const std::vector<app::FileVersion>& rows, bool newest_is_current) {
  ClearVersions();
  newest_is_current_ = newest_is_current;
  // Example: versions 1, 2, 3 become shown_ 3, 2, 1; with newest_is_current, row 0 reads "Current"
  // in place of 3.
  shown_.assign(rows.rbegin(), rows.rend());
  // The user's decimal separator is read once for the whole fill and used for every size text.
  const char separator = UserDecimalSeparator();
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const app::FileVersion& v = shown_[i];
    const bool current = newest_is_current && i == 0;
    AddRow({current ? QString::fromLatin1(presentation::kCurrentVersion) : QString::number(v.version),
            Q(presentation::ServiceTimeAsLocal(v.service_time)), Q(presentation::EventWord(v.act)),
            Q(v.computer_name), Q(presentation::SizeText(v.size, separator)), Q(v.object_id)});
  }
}

void VersionList::ClearVersions() {
  Clear();
  shown_.clear();
}

const app::FileVersion* VersionList::SelectedVersion(bool& current) const {
  const int row = SelectedRow();
  // Rejects a row of -1 (nothing selected) and any row beyond shown_, and leaves `current`
  // unchanged in both cases.
  if (row < 0 || row >= static_cast<int>(shown_.size())) return nullptr;
  current = newest_is_current_ && row == 0;
  return &shown_[static_cast<std::size_t>(row)];
}

}  // namespace vh::ui
