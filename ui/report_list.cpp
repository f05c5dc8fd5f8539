/*
 * Builds the list and tree widgets that the history pages share, styled with the presentation row
 * colours. ReportList takes its columns from a ReportColumn span at construction and keeps each
 * column's alignment, which it applies to every cell AddRow creates. Its read methods return empty
 * text for cells that were never set.
 */
#include "ui/report_list.h"

#include <QHeaderView>
#include <QLocale>
#include <QStyledItemDelegate>

#include "presentation/history_texts.h"

namespace vh::ui {
namespace {

// Example: a colour of 10, 20, 30 gives "rgb(10, 20, 30)".
QString Rgb(presentation::RowColour colour) {
  return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red).arg(colour.green).arg(colour.blue);
}

// Draws the cells without the focus frame: the whole row is what is selected, not one cell.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Cleared after the base has filled the option, so the rest of the state, selection included,
    // is kept.
    option->state &= ~QStyle::State_HasFocus;
  }
};

}  // namespace

char UserDecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  // Only a one-character ASCII point is returned, so it always fits in a char. A locale whose
  // point is "," gives ','; anything longer or non-ASCII falls back to '.'.
  return point.size() == 1 && point.at(0).unicode() < 128 ? static_cast<char>(point.at(0).unicode()) : '.';
}

QTreeWidget* HistoryTree(int picture_size) {
  auto* tree = new QTreeWidget();
  tree->setObjectName(QStringLiteral("tvVanehold"));
  tree->setHeaderHidden(true);
  tree->setIconSize(QSize(picture_size, picture_size));
  tree->setStyleSheet(QStringLiteral("QTreeWidget { border: 1px solid #dfe3e8; }"
                                     "QTreeWidget::item { padding: 0; }"
                                     "QTreeWidget::item:selected { background: %1; color: #102a43; }")
                          .arg(Rgb(presentation::kSelectedRowColour)));
  return tree;
}

ReportList::ReportList(const char* object_name, std::span<const ReportColumn> columns, QWidget* parent)
    : QTableWidget(0, static_cast<int>(columns.size()), parent) {
  setObjectName(QString::fromLatin1(object_name));
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setItemDelegate(new RowDelegate(this));
  setTextElideMode(Qt::ElideMiddle);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(24);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  setStyleSheet(QStringLiteral("QTableWidget { outline: 0; font-size: 11px; background: %1; gridline-color: #e3e8ec; border: 1px solid #dfe3e8; "
                               "selection-background-color: %2; selection-color: #102a43; }"
                               "QHeaderView::section { background: #f1f4f7; color: #37474f; border: none; "
                               "border-right: 1px solid #dfe3e8; border-bottom: 1px solid #dfe3e8; padding: 4px; }")
                    .arg(Rgb(presentation::kRowColour), Rgb(presentation::kSelectedRowColour)));
  QStringList captions;
  for (const ReportColumn& column : columns) {
    captions << QString::fromLatin1(column.caption);
    // Stored with vertical centring so the cells AddRow makes line up like the header captions.
    alignments_.push_back(column.alignment | Qt::AlignVCenter);
  }
  setHorizontalHeaderLabels(captions);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const ReportColumn& column = columns[static_cast<std::size_t>(i)];
    horizontalHeaderItem(i)->setTextAlignment(column.alignment | Qt::AlignVCenter);
    // A 0-wide column stays in the table, so Text and ColumnTexts still read it.
    if (column.width == 0) {
      setColumnHidden(i, true);
    } else {
      setColumnWidth(i, column.width);
      // Only visible columns can stretch; the others keep the width just set.
      if (column.stretch) horizontalHeader()->setSectionResizeMode(i, QHeaderView::Stretch);
    }
  }
}

void ReportList::AddRow(const std::vector<QString>& texts) {
  const int row = rowCount();
  insertRow(row);
  // Texts beyond the column count are dropped, and missing ones leave cells unset, which Text
  // reads as empty.
  for (int column = 0; column < columnCount() && column < static_cast<int>(texts.size()); ++column) {
    auto* item = new QTableWidgetItem(texts[static_cast<std::size_t>(column)]);
    item->setTextAlignment(alignments_[static_cast<std::size_t>(column)]);
    // The tooltip carries the full text, since long cells are elided in the middle.
    item->setToolTip(item->text());
    setItem(row, column, item);
  }
}

QString ReportList::Text(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

int ReportList::SelectedRow() const {
  const QList<QTableWidgetItem*> selected = selectedItems();
  // With single selection of whole rows, every selected item lies on one row, so the first item
  // tells which row it is.
  return selected.isEmpty() ? -1 : selected.first()->row();
}

std::vector<QString> ReportList::ColumnTexts(int column) const {
  std::vector<QString> texts;
  for (int row = 0; row < rowCount(); ++row) texts.push_back(Text(row, column));
  return texts;
}

}  // namespace vh::ui
