#pragma once

#include <QListWidget>

#include <vector>

#include "presentation/folder_rows.h"

namespace vh::ui {

// The list "lstVHFolder" of the folders page: a header row with the number of folders, then, while
// the header is expanded, one row per folder with its picture, name, local path and a button that
// opens the folder (here) or chooses a location for it (not here); the selected row of a folder
// that may stop being backed up here also has a small cross. It draws its rows itself and says
// what the user pressed; what follows is the page's.
class FolderList : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderHeight = 24;
  static constexpr int kFolderHeight = 40;

  explicit FolderList(QWidget* parent = nullptr);

  // The rows for these folders, the header expanded; none at all without folders.
  void SetFolders(std::vector<presentation::FolderRow> folders);
  const std::vector<presentation::FolderRow>& folders() const { return folders_; }
  // The folder a row shows; none for the header or past the end.
  const presentation::FolderRow* FolderAt(int row) const;
  const presentation::FolderRow* SelectedFolder() const { return FolderAt(currentRow()); }
  bool IsHeader(int row) const { return row == 0 && !folders_.empty(); }
  bool expanded() const { return expanded_; }
  // Folds the folder rows under the header, or shows them again.
  void ToggleHeader();

  // Where the gestures act, within a row's rectangle.
  static QRect ArrowArea(const QRect& row);
  static QRect ButtonArea(const QRect& row);
  static QRect CrossArea(const QRect& row);

  // What the painting reads.
  int hovered_row() const { return hovered_row_; }
  bool button_hovered() const { return button_hovered_; }
  bool cross_hovered() const { return cross_hovered_; }

 Q_SIGNALS:
  // A folder row's button or cross was pressed; `folder` indexes folders().
  void openPressed(int folder);
  void choosePressed(int folder);
  void stopPressed(int folder);
  // The selected row changed; -1 when it shows no folder.
  void folderSelected(int folder);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void AddFolderRows();
  // Emits after the press has been handled, so what the signal opens runs outside it.
  void EmitLater(void (FolderList::*signal)(int), int folder);
  void TrackHover(const QPoint& at);

  std::vector<presentation::FolderRow> folders_;
  bool expanded_ = true;
  int hovered_row_ = -1;
  bool button_hovered_ = false;
  bool cross_hovered_ = false;
};

}  // namespace vh::ui
