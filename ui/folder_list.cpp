/*
 * Shows the folders page's list as rows it paints itself. FolderRowPainter reads the folders and
 * the hover state from its FolderList and draws each row, while the list handles the mouse. Row 0
 * is the header, which stores -1 under kFolderRole; each folder row stores its index into
 * folders_, and FolderAt uses that index to map rows back to folders. Presses and hovers are
 * tested against ArrowArea, ButtonArea and CrossArea, which must agree with where the painter
 * draws the arrow, the button and the cross. Signals for presses are sent through EmitLater, after
 * the press has been handled.
 */
#include "ui/folder_list.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "ui/folder_pictures.h"

namespace vh::ui {
namespace {

constexpr int kFolderRole = Qt::UserRole;  // the folder's index; -1 on the header
constexpr QRgb kSelectedColour = 0xFFD9F2FF;  // red 217, green 242, blue 255
constexpr QRgb kHoverColour = 0xFFF4F9FD;
constexpr QRgb kHeaderColour = 0xFFF7F9FB;
constexpr QRgb kLineColour = 0xFFEDF1F4;
constexpr QRgb kHeaderText = 0xFF000080;  // navy
constexpr QRgb kPathText = 0xFF78909C;
// Text starts 80 pixels in, right of the mark drawn at 20 and the picture at 42. kButtonLeft must
// stay equal to the 80 in ButtonArea, so that the drawn button lines up with where presses land.
constexpr int kTextLeft = 80;
constexpr int kButtonLeft = 80;  // from the right

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Paints the rows of its FolderList; the list keeps what they show.
class FolderRowPainter : public QStyledItemDelegate {
 public:
  explicit FolderRowPainter(FolderList* list) : QStyledItemDelegate(list), list_(list) {}

  // Header and folder rows differ in height, which is why the list turns uniform item sizes off.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool header = list_->IsHeader(index.row());
    return {option.rect.width(), header ? FolderList::kHeaderHeight : FolderList::kFolderHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect row = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = index.row() == list_->hovered_row();
    const bool header = list_->IsHeader(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRgb fill = selected ? kSelectedColour : hovered ? kHoverColour : header ? kHeaderColour : 0xFFFFFFFF;
    painter->fillRect(row, QColor(fill));
    painter->setPen(QColor(kLineColour));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    // A row whose stored index no longer maps to a folder gets only its background and bottom
    // line.
    if (header)
      PaintHeader(*painter, row, index.data().toString());
    else if (const presentation::FolderRow* folder = list_->FolderAt(index.row()))
      PaintFolder(*painter, row, *folder, selected, hovered);
    painter->restore();
  }

 private:
  void PaintHeader(QPainter& painter, const QRect& row, const QString& text) const {
    painter.drawPixmap(row.left() + 4, row.top() + 4, DrawHeaderArrow(list_->expanded()));
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(kHeaderText));
    painter.drawText(QRect(row.left() + 20, row.top(), row.width() - 24, row.height()), Qt::AlignVCenter,
                     text);
  }

  void PaintFolder(QPainter& painter, const QRect& row, const presentation::FolderRow& folder, bool selected,
                   bool hovered) const {
    const int l = row.left(), t = row.top(), r = row.right() + 1;
    painter.drawPixmap(l + 20, t + 12, DrawRowMark(selected));
    painter.drawPixmap(l + 42, t + 4, DrawFolderPicture(folder.picture));

    // For a row from x 0 to 399, r is 400, and the text gets 400 - 80 - 8 - 80 = 232 pixels,
    // ending 8 pixels before the button.
    const int text_width = r - kButtonLeft - 8 - (l + kTextLeft);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRect name_area(l + kTextLeft, t + 3, text_width, 17);
    painter.drawText(name_area, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(Text(folder.folder.name), Qt::ElideRight, text_width));
    font.setBold(false);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(kPathText));
    const QString path = folder.shown_path.empty() ? QStringLiteral("Not on this computer") : Text(folder.shown_path);
    painter.drawText(QRect(l + kTextLeft, t + 20, text_width, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(path, Qt::ElideRight, text_width));

    const bool button_hovered = hovered && list_->button_hovered();
    // The button's kind follows folder.present, the same test the press uses to choose between
    // openPressed and choosePressed.
    painter.drawPixmap(r - kButtonLeft, t + 7,
                       DrawRowButton(folder.folder.present ? RowButton::kOpen : RowButton::kChooseLocation,
                                     button_hovered));
    // The cross is painted only on the selected row of a folder that can stop, the same rows on
    // which TrackHover and the press accept it.
    if (selected && folder.can_stop) painter.drawPixmap(r - 20, t, DrawStopCross(hovered && list_->cross_hovered()));
  }

  FolderList* list_;
};

}  // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("lstVHFolder"));
  setFrameShape(QFrame::NoFrame);
  setItemDelegate(new FolderRowPainter(this));
  setUniformItemSizes(false);
  setMouseTracking(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setStyleSheet(QStringLiteral("QListWidget { background: white; outline: none; }"));
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    const presentation::FolderRow* folder = FolderAt(row);
    Q_EMIT folderSelected(folder ? static_cast<int>(folder - folders_.data()) : -1);
  });
}

void FolderList::SetFolders(std::vector<presentation::FolderRow> folders) {
  // Blocking signals keeps clear() and the new rows from sending folderSelected, so the page gets
  // none for the rebuild, not even when the current row changes.
  const QSignalBlocker quiet(this);
  clear();
  folders_ = std::move(folders);
  expanded_ = true;
  hovered_row_ = -1;
  if (folders_.empty()) return;  // no header either
  // Because it is parented to the list, the header is appended as row 0 of the now empty list,
  // before the folder rows.
  auto* header = new QListWidgetItem(Text(presentation::FolderHeaderText(folders_.size())), this);
  header->setData(kFolderRole, -1);
  AddFolderRows();
}

void FolderList::AddFolderRows() {
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    auto* item = new QListWidgetItem(Text(folders_[i].folder.name));
    item->setData(kFolderRole, static_cast<int>(i));
    item->setData(Qt::AccessibleDescriptionRole, Text(folders_[i].description));
    // The row is i + 1 because the header holds row 0. ToggleHeader relies on this when it
    // restores the rows after folding, when only the header remains.
    insertItem(static_cast<int>(i) + 1, item);
  }
}

const presentation::FolderRow* FolderList::FolderAt(int row) const {
  const QListWidgetItem* row_item = item(row);
  if (row_item == nullptr) return nullptr;
  const int folder = row_item->data(kFolderRole).toInt();
  // item() gives null for a row out of range, including -1; the header's -1 and any index past
  // folders_ also give null.
  return folder >= 0 && folder < static_cast<int>(folders_.size()) ? &folders_[static_cast<std::size_t>(folder)]
                                                                   : nullptr;
}

void FolderList::ToggleHeader() {
  if (folders_.empty()) return;
  expanded_ = !expanded_;
  if (expanded_) {
    AddFolderRows();
  } else {
    // Moving the current row to the header before the folder rows are deleted means the current
    // item is never a deleted one. Since signals are not blocked here, this sends
    // folderSelected(-1). With three folders, count drops from 4 to 1.
    setCurrentRow(0);
    while (count() > 1) delete takeItem(1);
  }
  viewport()->update();
}

QRect FolderList::ArrowArea(const QRect& row) { return {row.left() + 4, row.top() + 4, 16, 16}; }

QRect FolderList::ButtonArea(const QRect& row) {
  const int r = row.right() + 1;
  // The button area is 65 wide, starting 80 before the right edge, so it ends 15 pixels short of
  // the edge and overlaps the cross's area there.
  return {r - 80, row.top() + 5, 65, 28};
}

QRect FolderList::CrossArea(const QRect& row) {
  const int r = row.right() + 1;
  return {r - 20, row.top(), 20, 20};
}

void FolderList::EmitLater(void (FolderList::*signal)(int), int folder) {
  // The queued call runs after the current event returns, and Qt drops it if the list, its
  // context, is destroyed first.
  QMetaObject::invokeMethod(this, [this, signal, folder] { Q_EMIT(this->*signal)(folder); }, Qt::QueuedConnection);
}

void FolderList::mousePressEvent(QMouseEvent* event) {
  QListWidget::mousePressEvent(event);  // the press selects its row first
  // Presses other than left stop after the base selection; for a left press the current row is the
  // one the base press just selected.
  if (event->button() != Qt::LeftButton) return;
  const int row = currentRow();
  const QRect area = visualItemRect(item(row));
  const QPoint at = event->position().toPoint();
  if (IsHeader(row)) {
    if (ArrowArea(area).contains(at)) ToggleHeader();
    return;
  }
  const presentation::FolderRow* folder = FolderAt(row);
  if (folder == nullptr) return;
  const int index = static_cast<int>(folder - folders_.data());
  // The cross is tested before the button because their areas overlap: a press at x r - 18, y top
  // + 10 lies in both and stops the folder.
  if (folder->can_stop && CrossArea(area).contains(at)) {
    EmitLater(&FolderList::stopPressed, index);
  } else if (ButtonArea(area).contains(at)) {
    EmitLater(folder->folder.present ? &FolderList::openPressed : &FolderList::choosePressed, index);
  }
  viewport()->update();
}

void FolderList::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  const int row = currentRow();
  const QRect area = visualItemRect(item(row));
  const QPoint at = event->position().toPoint();
  // The first press of the double click has toggled it already when it hit the arrow.
  if (event->button() == Qt::LeftButton && IsHeader(row) && area.contains(at) && !ArrowArea(area).contains(at))
    ToggleHeader();
}

void FolderList::TrackHover(const QPoint& at) {
  const QModelIndex index = indexAt(at);
  const int row = index.isValid() ? index.row() : -1;
  const QRect area = visualRect(index);
  const presentation::FolderRow* folder = FolderAt(row);
  // Hover on the cross counts only on the current row of a folder that can stop, and hovering the
  // cross rules out the button, matching what a press would do.
  const bool on_cross = folder != nullptr && folder->can_stop && row == currentRow() && CrossArea(area).contains(at);
  const bool on_button = folder != nullptr && !on_cross && ButtonArea(area).contains(at);
  // The viewport is repainted only when the hovered row or part changes, not on every move.
  if (row != hovered_row_ || on_button != button_hovered_ || on_cross != cross_hovered_) {
    hovered_row_ = row;
    button_hovered_ = on_button;
    cross_hovered_ = on_cross;
    viewport()->update();
  }
  const bool on_arrow = IsHeader(row) && ArrowArea(area).contains(at);
  viewport()->setCursor(on_button || on_cross || on_arrow ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void FolderList::mouseMoveEvent(QMouseEvent* event) {
  QListWidget::mouseMoveEvent(event);
  TrackHover(event->position().toPoint());
}

void FolderList::leaveEvent(QEvent* event) {
  QListWidget::leaveEvent(event);
  // Without this reset the last hovered row would stay highlighted after the pointer leaves.
  hovered_row_ = -1;
  button_hovered_ = cross_hovered_ = false;
  viewport()->unsetCursor();
  viewport()->update();
}

bool FolderList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QRect area = visualRect(index);
    const presentation::FolderRow* folder = FolderAt(index.row());
    QString tip;
    // The tip follows the same order as a press: the cross, then the button, then the folder's
    // local path.
    if (folder != nullptr && folder->can_stop && index.row() == currentRow() && CrossArea(area).contains(help->pos()))
      tip = QStringLiteral("Stop backing up this folder on this computer");
    else if (folder != nullptr && ButtonArea(area).contains(help->pos()))
      tip = folder->folder.present ? QStringLiteral("Open the folder")
                                   : QStringLiteral("Choose where this folder goes on this computer");
    else if (folder != nullptr)
      tip = Text(folder->folder.local_path);
    // An empty tip, over the header, over empty space or over a folder without a local path, hides
    // any tip that is showing.
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, viewport());
    // Returning true keeps the base view from showing an item tooltip of its own.
    return true;
  }
  return QListWidget::viewportEvent(event);
}

}  // namespace vh::ui
