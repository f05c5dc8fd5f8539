#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/client_api.h"
#include "ui/centre_page.h"
#include "ui/recycle_filter_dialog.h"
#include "ui/tray_commands.h"

namespace vh::ui {

class NavigationPicture;
class WaitingPanel;

// The client's one window: a header with the account and version, the navigation column, the
// content panel that hosts one page at a time, and the usage line below it.
class ServiceCentre : public QWidget {
  Q_OBJECT

 public:
  explicit ServiceCentre(QWidget* parent = nullptr);

  // What the pages ask of the client: the site link opened by the account label, the options.
  void SetCommands(TrayCommands commands) { commands_ = std::move(commands); }
  // The recycle bin's filter, kept for the run by whoever keeps the run; without one the centre
  // keeps its own.
  void SetRecycleFilter(RecycleFilterDialog* filter) { recycle_filter_ = filter; }
  // The guards of the switch: the synchronisation-dependent pages stay closed until the first
  // synchronisation, and no page is replaced while a version query waits for its reply.
  void SetFirstSyncFinished(bool finished) { first_sync_finished_ = finished; }
  void SetVersionQueryRunning(bool running) { version_query_running_ = running; }

  // The account, the usage line and the page About, from a status of the client.
  void ShowStatus(const app::ClientStatus& status);
  // Asks the client for its status and shows it.
  void RefreshStatus();
  // Selects the page's picture and shows the page; false, changing nothing, when refused.
  bool SwitchTo(CentrePage page);
  bool SwitchAllowed(CentrePage page) const;
  std::optional<CentrePage> page() const { return page_; }
  QWidget* PageWidget() const { return page_widget_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildHeader();
  QWidget* BuildNavigation();
  QWidget* MakePage(CentrePage page);
  RecycleFilterDialog* RecycleFilter();
  void SetButtonDefaultStatus();

  std::map<CentrePage, NavigationPicture*> pictures_;
  QLabel* account_;
  QLabel* invite_;
  QWidget* panel_;
  WaitingPanel* waiting_;
  QLabel* usage_;
  QLabel* low_space_;
  QPointer<QWidget> page_widget_;
  std::optional<CentrePage> page_;
  std::optional<app::ClientStatus> status_;
  bool first_sync_finished_ = false;
  bool version_query_running_ = false;
  TrayCommands commands_;
  QPointer<RecycleFilterDialog> recycle_filter_;
};

}  // namespace vh::ui
