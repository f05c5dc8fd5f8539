#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

#include <string>
#include <vector>

#include "app/share.h"
#include "ui/share_option_window.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

class ReportList;
class ShareDownloadPanel;
class WaitingPanel;

// The service centre's page "ShareFolders": the folders this account shares and those it joined,
// the contents of the one chosen (its subfolders grow under it in the tree), downloading a file
// of it; the menu of a share to manage, copy the address of, end or leave it.
class SharingPage : public QWidget {
  Q_OBJECT

 public:
  // The columns of the list; the last is hidden and says "folder" or "file".
  enum Column { kName, kChanged, kSize, kType };

  explicit SharingPage(TrayCommands commands, UserQuestions questions = AskTheUser(), QWidget* parent = nullptr);
  ~SharingPage() override;

  // The share options window the menu's "Option" opened, while it is open.
  ShareOptionWindow* OptionWindow() const { return option_window_; }
  // The node of the folder whose contents the list shows; nullptr when none.
  QTreeWidgetItem* SelectTreeNode() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 Q_SIGNALS:
  // The shares were listed and the tree built, or the listing failed and said so.
  void sharesShown();
  // The contents of the chosen folder were shown, or their query failed and said so.
  void contentsShown();
  // Ending or leaving a share was answered and its outcome shown.
  void changeAnswered();

 private:
  // What a node of the tree stands for; the root and the two group nodes have no folder id.
  struct Node {
    index::TShareFoldInfo folder;
    std::string local_path;  // own folders only: where it is here
    std::string url;         // own shares only: the public address
  };

  void ShowShares(app::ShareListing listing);
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, Node node);
  const Node* NodeOf(const QTreeWidgetItem* item) const;
  bool IsOwn(const Node& node) const { return node.folder.UserId == account_id_; }
  // The node's share when it is one (the third level of the tree).
  const Node* ShareOf(const QTreeWidgetItem* item) const;
  // The node the menu was opened on; otherwise the current one.
  QTreeWidgetItem* MenuItem() const;
  void Choose(QTreeWidgetItem* item);
  void ShowContents(QTreeWidgetItem* item, app::ShareContents contents);
  void RowChosen();
  void OpenRow(int row);
  void DownloadSelected();
  void EnableMenu();
  void OpenOption();
  void CopySharedUrl();
  void UnshareChosen();
  void LeaveChosen();
  // The share's node goes and the list is emptied once `change` was done; otherwise the
  // failure is said under `caption`.
  void ChangeShare(QTreeWidgetItem* item, const std::function<void(app::Done<app::ShareResult>)>& change,
                   const char* caption);
  void StartWaiting();
  void EndWaiting();
  void ShowMessage(const char* caption, const char* text);

  TrayCommands commands_;
  UserQuestions questions_;
  QTreeWidget* tree_;
  ReportList* list_;
  ShareDownloadPanel* download_;
  WaitingPanel* waiting_;
  QMenu* menu_;
  QAction* option_;
  QAction* copy_url_;
  QAction* unshare_;
  QAction* leave_;
  std::vector<Node> nodes_;  // by the index each tree node holds
  std::int64_t account_id_ = -1;
  std::string account_name_;
  std::string display_name_;
  QTreeWidgetItem* shown_ = nullptr;  // SelectTreeNode
  QTreeWidgetItem* menu_item_ = nullptr;  // while the menu is open
  app::ShareContents contents_;       // of shown_, row by row: the folders, then the files
  QPointer<ShareOptionWindow> option_window_;
};

}  // namespace vh::ui
