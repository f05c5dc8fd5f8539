#pragma once

#include <QString>
#include <QTableWidget>
#include <QTreeWidget>

#include <span>
#include <vector>

namespace vh::ui {

// The user's decimal separator, for the size column.
char UserDecimalSeparator();

// The tree beside a report list: no header, pictures of `picture_size`, the selected node on the
// list's colour.
QTreeWidget* HistoryTree(int picture_size);

// A column of a report list: its caption, width and alignment. A column 0 wide is hidden and
// holds what the rows carry without showing it; the stretched one takes the room left.
struct ReportColumn {
  const char* caption;
  int width;
  Qt::Alignment alignment;
  bool stretch;
};

// A list in report view as the history pages show them: grid lines, whole rows selected one at a
// time, nothing editable, the selected row on pale blue and every other row on near white.
class ReportList : public QTableWidget {
  Q_OBJECT

 public:
  ReportList(const char* object_name, std::span<const ReportColumn> columns, QWidget* parent = nullptr);

  // Appends a row of one text per column.
  void AddRow(const std::vector<QString>& texts);
  void Clear() { setRowCount(0); }
  QString Text(int row, int column) const;
  // The selected row; -1 when none is.
  int SelectedRow() const;
  // The texts of a column, top to bottom.
  std::vector<QString> ColumnTexts(int column) const;

 private:
  std::vector<Qt::Alignment> alignments_;
};

}  // namespace vh::ui
