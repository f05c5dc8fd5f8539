#pragma once

#include <QDateEdit>
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "app/history.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

class ReportList;
class WaitingPanel;

// The service centre's page "Events": the client's own record of what it did, newest first,
// narrowed by the kind chosen in the tree and by the day chosen in the picker (every event up to
// that day's end), with the selected event's detail below; Refresh reads the same again, Empty
// clears the record.
class EventsPage : public QWidget {
  Q_OBJECT

 public:
  enum Column { kTime, kType, kEvent, kName, kSize, kPath };

  explicit EventsPage(TrayCommands commands, UserQuestions questions = AskTheUser(), QWidget* parent = nullptr);

  // The query the list shows, read again by Refresh and after Empty.
  const app::EventQuery& query() const { return query_; }

 Q_SIGNALS:
  // The events of a query were read and shown.
  void eventsShown();

 private:
  QWidget* BuildDetail();
  void BuildTree();
  void ChooseKind(QTreeWidgetItem* node);
  // The picker's day as the queries' key.
  std::string DateKey() const;
  void Fill(app::EventQuery query);
  void ShowEvents(const std::vector<app::EventRow>& rows);
  void ShowDetail(int row);
  void Empty();

  TrayCommands commands_;
  UserQuestions questions_;
  QDateEdit* date_;
  QTreeWidget* tree_;
  ReportList* list_;
  QLabel* picture_;
  QLabel* name_;
  QLabel* path_;
  QLabel* no_events_;
  WaitingPanel* waiting_;
  app::EventQuery query_;
  std::uint64_t reading_ = 0;  // the query whose answer is shown; older answers are dropped
};

}  // namespace vh::ui
