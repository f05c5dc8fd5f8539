/*
 * Builds and runs the frameless main window. It has a gradient header with the account, help,
 * support and referral controls, a column of navigation pictures, a rounded panel that hosts one
 * page at a time, and a usage line under the panel. Every picture leads to SwitchTo. SwitchTo
 * refuses while a version query runs, and refuses most pages before the first synchronisation;
 * otherwise it deletes the current page and builds the next one through MakePage. RefreshStatus
 * asks the client for its status, and ShowStatus spreads it over the account label, the usage
 * line, the referral controls and an open About or Options page. All geometry is fixed in pixels
 * by the constants below, so the window size, header height and panel rectangle must change
 * together.
 */
#include "ui/service_centre.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "presentation/contact_texts.h"
#include "presentation/space_texts.h"
#include "ui/about_page.h"
#include "ui/events_page.h"
#include "ui/folders_page.h"
#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"
#include "ui/open_site_link.h"
#include "ui/options_page.h"
#include "ui/recycle_filter_dialog.h"
#include "ui/recycle_page.h"
#include "ui/refer_friends_page.h"
#include "ui/share_file_window.h"
#include "ui/sharing_page.h"
#include "ui/versions_page.h"
#include "ui/waiting_panel.h"

namespace vh::ui {
namespace {

constexpr QSize kCentreSize(812, 631);
constexpr int kHeaderHeight = 124;
constexpr int kDragHeight = 30;  // the header's top strip moves the window, as a title bar
constexpr int kNavigationWidth = 181;
constexpr int kNavigationStep = 56;
// The panel starts 6 px below the header: x 188 to 804 and y 130 to 586. That leaves an 8 px
// margin on the right of the 812 px window.
constexpr QRect kPanel(188, kHeaderHeight + 6, 616, 456);
// 130 + 456 + 4 = 590. The 40 px high labels placed here end at 630, inside the 631 px window.
constexpr int kUsageTop = kPanel.y() + kPanel.height() + 4;
// Offsets from the panel's left edge. With a low-space warning the usage text moves left, from 123
// to 75, to make room for the warning.
constexpr int kUsageX = 123;
constexpr int kUsageXWithWarning = 75;
constexpr const char* kAccountColour = "#234586";
constexpr const char* kAccountHoverColour = "#005aff";

// Top-to-bottom order of the navigation column. ReferFriends is not listed because its picture
// sits in the header.
constexpr CentrePage kNavigation[] = {CentrePage::VHFolder,   CentrePage::Versions, CentrePage::Recycle,
                                      CentrePage::ShareFolders, CentrePage::ShareFiles, CentrePage::Option,
                                      CentrePage::Events,     CentrePage::About};

// Used by both the account label and the usage label. Only the colour changes, for example on
// hover over the account.
QString AccountStyle(const char* colour) {
  return QStringLiteral("color: %1; font-weight: bold; font-size: 13px;").arg(QLatin1String(colour));
}

// What later work puts in place of a page that is not built yet.
QWidget* PlaceholderPage(CentrePage page) {
  auto* widget = new QWidget();
  widget->setObjectName(QStringLiteral("frm") + PageName(page));
  auto* column = new QVBoxLayout(widget);
  column->addStretch();
  auto* icon = new QLabel();
  icon->setPixmap(widget->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(40, 40));
  icon->setAlignment(Qt::AlignCenter);
  auto* text = new QLabel(QStringLiteral("This page is not available yet."));
  text->setObjectName(QStringLiteral("lblNotAvailable"));
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet(QStringLiteral("color: #546e7a; font-size: 14px;"));
  column->addWidget(icon);
  column->addWidget(text);
  column->addStretch();
  return widget;
}

// A button of the header: a text on the header's colour, with the hand cursor.
QToolButton* HeaderButton(QWidget* header, const char* name, const QString& text, const QString& tip,
                          const QString& style) {
  auto* button = new QToolButton(header);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setToolTip(tip);
  button->setStyleSheet(style);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// Qt::Window keeps it a top-level window even with a parent. Being frameless, its own header
// serves as the title bar, with the drag strip, minimise and close.
ServiceCentre::ServiceCentre(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmServiceCentre"));
  setWindowTitle(QStringLiteral("Vanehold Service Centre"));
  setFixedSize(kCentreSize);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xfa, 0xfb, 0xfc));
  setPalette(colours);
  // The mask is the fill polygon of a rectangle with 6 px rounded corners, so pixels outside the
  // corners are neither painted nor clickable.
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), 6, 6);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));

  BuildHeader()->setGeometry(0, 0, kCentreSize.width(), kHeaderHeight);
  BuildNavigation()->setGeometry(0, kHeaderHeight, kNavigationWidth, kCentreSize.height() - kHeaderHeight);

  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("pnlServiceCentre"));
  panel_->setGeometry(kPanel);
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setStyleSheet(QStringLiteral("#pnlServiceCentre { background: white; border: 1px solid #dfe3e8; border-radius: 6px; }"));
  // A 1 px margin keeps each hosted page inside the panel's 1 px border. SwitchTo adds every page
  // to this layout.
  auto* hosted = new QVBoxLayout(panel_);
  hosted->setContentsMargins(1, 1, 1, 1);

  waiting_ = new WaitingPanel(panel_);

  usage_ = new QLabel(this);
  usage_->setObjectName(QStringLiteral("lblActive"));
  usage_->setStyleSheet(AccountStyle(kAccountColour));
  usage_->setGeometry(kPanel.x() + kUsageX, kUsageTop, kPanel.width() - kUsageX, 40);
  usage_->hide();
  low_space_ = new QLabel(QStringLiteral("Low Space!"), this);
  low_space_->setObjectName(QStringLiteral("lblLowSpace"));
  low_space_->setStyleSheet(QStringLiteral("color: #d32f2f; font-weight: bold; font-size: 13px;"));
  low_space_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The warning spans x 157 to 257 (188 + 75 - 106, then 100 wide). That ends 6 px before the
  // moved usage text at x 263.
  low_space_->setGeometry(kPanel.x() + kUsageXWithWarning - 106, kUsageTop, 100, 40);
  low_space_->hide();

  // Centres the window on the primary screen's available area. Without a screen it keeps its
  // default position.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

QWidget* ServiceCentre::BuildHeader() {
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("imgTop"));
  header->setAttribute(Qt::WA_StyledBackground);
  header->setStyleSheet(QStringLiteral(
      "#imgTop { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #42a5f5, stop:1 #1565c0); }"));
  auto* title = new QLabel(QStringLiteral("Vanehold Service Centre"), header);
  title->setStyleSheet(QStringLiteral("color: white; font-size: 22px; font-weight: bold;"));
  title->setGeometry(24, 34, 420, 34);
  auto* version = new QLabel(QStringLiteral("Version ") + QString::fromLatin1(presentation::kClientVersion), header);
  version->setObjectName(QStringLiteral("lblVersion"));
  version->setStyleSheet(QStringLiteral("color: #e3f2fd;"));
  version->setGeometry(26, 70, 200, 20);

  account_ = new QLabel(header);
  account_->setObjectName(QStringLiteral("lblTile"));
  account_->setCursor(Qt::PointingHandCursor);
  account_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  account_->setStyleSheet(QStringLiteral("background: white; border-radius: 4px; padding: 2px 8px;") +
                          AccountStyle(kAccountColour));
  // It has no text yet. ShowStatus aligns its right edge 24 px from the window edge once the
  // account name is known.
  account_->move(kCentreSize.width() - 24, 84);
  // eventFilter gives the label its hover colour and opens the site link on release.
  account_->installEventFilter(this);

  const QString button_style = QStringLiteral(
      "QToolButton { color: white; border: none; font-size: 16px; }"
      "QToolButton:hover { background: rgba(255,255,255,0.25); border-radius: 4px; }");
  auto* minimise = HeaderButton(header, "imgMin", QStringLiteral("\u2013"), QStringLiteral("Minimise"), button_style);
  auto* close_button = HeaderButton(header, "imgClose", QStringLiteral("\u2715"), QStringLiteral("Close"), button_style);
  minimise->setGeometry(kCentreSize.width() - 64, 4, 28, 24);
  close_button->setGeometry(kCentreSize.width() - 34, 4, 28, 24);
  connect(minimise, &QToolButton::clicked, this, &QWidget::showMinimized);
  connect(close_button, &QToolButton::clicked, this, &QWidget::close);

  // Help and support sit on the header's right, above the account.
  const QString link_style = QStringLiteral(
      "QToolButton { color: white; border: 1px solid rgba(255,255,255,0.55); border-radius: 4px;"
      " padding: 2px 10px; font-size: 12px; }"
      "QToolButton:hover { background: rgba(255,255,255,0.25); }");
  auto* help = HeaderButton(header, "imgHelp", QStringLiteral("Help"), QStringLiteral("Open the help pages in your browser"),
                            link_style);
  auto* support = HeaderButton(header, "imgSupport", QStringLiteral("Support"),
                               QStringLiteral("Write to %1").arg(QLatin1String(presentation::kSupportAddress)), link_style);
  // The buttons are laid out right to left: support first, then help 8 px to its left. With widths
  // 70 and 56, support sits at x 718 (812 - 24 - 70) and help at x 654 (718 - 8 - 56).
  int right = kCentreSize.width() - 24;
  for (QToolButton* button : {support, help}) {
    button->adjustSize();
    right -= button->width();
    button->move(right, 46);
    right -= 8;
  }
  connect(help, &QToolButton::clicked, this, [this] { OpenSiteLink(commands_.help_link); });
  connect(support, &QToolButton::clicked, this, &OpenSupportMail);

  // The referral page's picture, with its invitation beside it, under the title.
  auto* refer = new NavigationPicture(NavigationControl(CentrePage::ReferFriends), header);
  refer->move(150, 66);
  // The picture is kept in pictures_ with the navigation pictures, so SetButtonDefaultStatus and
  // SwitchTo reset and select it with them.
  pictures_[CentrePage::ReferFriends] = refer;
  connect(refer, &NavigationPicture::pressed, this, [this, refer] {
    if (!SwitchAllowed(CentrePage::ReferFriends)) return;
    SetButtonDefaultStatus();
    refer->SetSelected();
  });
  connect(refer, &NavigationPicture::clicked, this, [this] { SwitchTo(CentrePage::ReferFriends); });
  invite_ = new QLabel(QStringLiteral("Invite friends and get up to 10 GB free!"), header);
  invite_->setObjectName(QStringLiteral("imgInviteText"));
  invite_->setStyleSheet(QStringLiteral("color: #fff59d; font-weight: bold;"));
  invite_->adjustSize();
  // The invitation sits 10 px to the right of the picture, centred on it vertically.
  invite_->move(refer->x() + refer->width() + 10, refer->y() + (refer->height() - invite_->height()) / 2);
  return header;
}

QWidget* ServiceCentre::BuildNavigation() {
  auto* column = new QWidget(this);
  column->setObjectName(QStringLiteral("pnlNavigation"));
  int top = 10;
  for (CentrePage page : kNavigation) {
    auto* picture = new NavigationPicture(NavigationControl(page), column);
    // Each picture is centred in the 181 px column, 56 px below the previous one. The eighth
    // picture starts at 10 + 7 × 56 = 402.
    picture->move((kNavigationWidth - picture->width()) / 2, top);
    top += kNavigationStep;
    pictures_[page] = picture;
    // Pressing marks the picture when its page may open; the click that follows opens it.
    connect(picture, &NavigationPicture::pressed, this, [this, page, picture] {
      if (!SwitchAllowed(page)) return;
      SetButtonDefaultStatus();
      picture->SetSelected();
    });
    connect(picture, &NavigationPicture::clicked, this, [this, page] { SwitchTo(page); });
  }
  return column;
}

// A running version query blocks every page. Before the first synchronisation, only Option and
// ReferFriends may open.
bool ServiceCentre::SwitchAllowed(CentrePage page) const {
  if (version_query_running_) return false;
  const bool needs_first_sync = page != CentrePage::Option && page != CentrePage::ReferFriends;
  return first_sync_finished_ || !needs_first_sync;
}

void ServiceCentre::SetButtonDefaultStatus() {
  for (auto& [page, picture] : pictures_) picture->SetDefault();
}

bool ServiceCentre::SwitchTo(CentrePage page) {
  if (!SwitchAllowed(page)) return false;
  SetButtonDefaultStatus();
  pictures_.at(page)->SetSelected();
  // page_widget_ is a QPointer, so it reads as null if the page was already destroyed, and
  // deleting null does nothing. The old page goes before the new one is built, so only one page is
  // ever in the panel's layout.
  delete page_widget_.data();
  waiting_->Start();
  page_widget_ = MakePage(page);
  panel_->layout()->addWidget(page_widget_);
  // page_ is set only after the page is in place, and it stays unchanged when SwitchTo refuses.
  page_ = page;
  waiting_->End();
  return true;
}

// A fresh page is built on every switch. About and Options get the last status_ at once instead of
// waiting for the next refresh.
QWidget* ServiceCentre::MakePage(CentrePage page) {
  switch (page) {
    case CentrePage::About: {
      auto* about = new AboutPage();
      if (status_) about->ShowFigures(*status_);
      return about;
    }
    case CentrePage::VHFolder:
      return new FoldersPage(commands_);
    case CentrePage::Option: {
      auto* options = new OptionsPage(commands_);
      if (status_) options->ShowAccount(status_->account_name, status_->computer_name);
      return options;
    }
    case CentrePage::Versions: {
      auto* versions = new VersionsPage(commands_);
      // Versions and Recycle report their query state through SetVersionQueryRunning, which locks
      // navigation until the reply comes.
      connect(versions, &HistoryPane::queryRunningChanged, this, &ServiceCentre::SetVersionQueryRunning);
      return versions;
    }
    case CentrePage::Recycle: {
      auto* recycle = new RecyclePage(commands_, RecycleFilter());
      connect(recycle, &HistoryPane::queryRunningChanged, this, &ServiceCentre::SetVersionQueryRunning);
      // The usage line shows the bytes a purge freed.
      connect(recycle, &RecyclePage::spaceChanged, this, &ServiceCentre::RefreshStatus);
      return recycle;
    }
    case CentrePage::Events:
      return new EventsPage(commands_);
    case CentrePage::ShareFiles:
      return new ShareFileWindow(commands_);
    case CentrePage::ReferFriends:
      return new ReferFriendsPage(commands_);
    case CentrePage::ShareFolders:
      return new SharingPage(commands_);
    // Any page not handled above gets the placeholder.
    default:
      return PlaceholderPage(page);
  }
}

// Created only when none was set, or when the one set has been destroyed and the QPointer has gone
// null. The centre is its parent.
RecycleFilterDialog* ServiceCentre::RecycleFilter() {
  if (!recycle_filter_) recycle_filter_ = new RecycleFilterDialog(this);
  return recycle_filter_;
}

void ServiceCentre::RefreshStatus() {
  if (!commands_.status) return;
  commands_.status(ToWindow<app::ClientStatus, ServiceCentre>(
      this, [](ServiceCentre& centre, app::ClientStatus status) { centre.ShowStatus(status); }));
}

void ServiceCentre::ShowStatus(const app::ClientStatus& status) {
  // Kept so that pages built later by MakePage start with the latest figures.
  status_ = status;
  account_->setText(QString::fromStdString(status.account_name));
  account_->adjustSize();
  // Right-aligns the label 24 px from the window edge. A label 150 px wide moves to x 638.
  account_->move(kCentreSize.width() - 24 - account_->width(), account_->y());
  account_->setVisible(!status.account_name.empty());
  const auto usage = presentation::MakeUsageLine(status.space);
  usage_->setVisible(usage.has_value());
  // The warning shows only when there is a usage line and that line flags low space.
  low_space_->setVisible(usage && usage->low_space);
  // An account without a limit has nothing to gain from referrals.
  const bool unlimited = usage && usage->unlimited;
  // Both the referral picture and its invitation are hidden for an unlimited account, and shown
  // again when the status changes back.
  pictures_.at(CentrePage::ReferFriends)->setVisible(!unlimited);
  invite_->setVisible(!unlimited);
  if (usage) {
    usage_->setText(QString::fromStdString(usage->text));
    // With the warning the text starts at x 263; otherwise it starts at 311 (188 + 123).
    usage_->move(kPanel.x() + (usage->low_space ? kUsageXWithWarning : kUsageX), kUsageTop);
  }
  // qobject_cast gives null when there is no page or the page is another type, so only an open
  // About or Options page is updated.
  if (auto* about = qobject_cast<AboutPage*>(page_widget_.data())) about->ShowFigures(status);
  if (auto* options = qobject_cast<OptionsPage*>(page_widget_.data()))
    options->ShowAccount(status.account_name, status.computer_name);
}

void ServiceCentre::mousePressEvent(QMouseEvent* event) {
  // Only a left press in the top 30 px starts a system move. The event still goes to the base
  // class either way.
  if (event->button() == Qt::LeftButton && event->position().y() < kDragHeight && windowHandle() != nullptr)
    windowHandle()->startSystemMove();
  QWidget::mousePressEvent(event);
}

bool ServiceCentre::eventFilter(QObject* watched, QEvent* event) {
  if (watched == account_) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      const bool inside = event->type() == QEvent::Enter;
      // The whole style sheet is set again, because the colour is part of it and the rest must
      // stay as it is.
      account_->setStyleSheet(QStringLiteral("background: white; border-radius: 4px; padding: 2px 8px;") +
                              AccountStyle(inside ? kAccountHoverColour : kAccountColour));
    } else if (event->type() == QEvent::MouseButtonRelease) {
      OpenSiteLink(commands_.site_link);
    }
  }
  // Returns the base result, so the account label still gets its events after they are handled
  // here.
  return QWidget::eventFilter(watched, event);
}

}  // namespace vh::ui
