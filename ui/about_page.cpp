/*
 * Builds the service centre's About page as two group boxes of caption and value rows, and keeps
 * pointers to the value labels so ShowFigures can refill them whenever the client status changes.
 * The constructor lays the rows out through AddFigure and fills the fixed version and contact rows
 * once. It then calls ShowFigures with an empty status, so the figures start blank and the
 * low-space warning starts hidden.
 */
#include "ui/about_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QStyle>
#include <QVBoxLayout>

#include "base/text_helpers.h"
#include "presentation/contact_texts.h"
#include "presentation/service_time.h"
#include "presentation/space_texts.h"

namespace vh::ui {
namespace {

// Gives a byte count as the text base::FormatSizeText makes of it.
QString Size(std::int64_t bytes) { return QString::fromStdString(base::FormatSizeText(bytes)); }

QString LinkText(const QString& url, const QString& text) {
  // Only the shown text is HTML-escaped, so a caption containing "<" or "&" shows literally. The
  // multi-argument arg fills %1 and %2 in one pass, so a "%2" inside the URL is not replaced
  // again.
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text.toHtmlEscaped());
}

}  // namespace

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(16);

  auto* backup = new QGroupBox(QStringLiteral("Backup Information"));
  auto* figures = new QGridLayout(backup);
  figures->setHorizontalSpacing(14);
  figures->setVerticalSpacing(10);
  total_ = AddFigure(figures, "Total space:", "lblTotal");
  use_ = AddFigure(figures, "Use space:", "lblUse");
  previous_ = AddFigure(figures, "Previous space:", "lblPrevious");
  account_ = AddFigure(figures, "Link to account:", "lblAccount");
  registered_ = AddFigure(figures, "Registration Date :", "lblRegDate");
  auto* warning = new QHBoxLayout();
  low_space_picture_ = new QLabel();
  low_space_picture_->setObjectName(QStringLiteral("imgLowSpace"));
  low_space_picture_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
  low_space_ = new QLabel(QStringLiteral("Low Space!"));
  low_space_->setObjectName(QStringLiteral("lblLowSpace"));
  low_space_->setStyleSheet(QStringLiteral("color: #d32f2f; font-weight: bold;"));
  warning->addWidget(low_space_picture_);
  warning->addWidget(low_space_);
  warning->addStretch();
  // Added after the five figure rows, so rowCount() places the warning in row 5, under the values
  // in column 1.
  figures->addLayout(warning, figures->rowCount(), 1);
  figures->setColumnStretch(1, 1);
  column->addWidget(backup);

  auto* about = new QGroupBox(QStringLiteral("About"));
  auto* contacts = new QGridLayout(about);
  contacts->setHorizontalSpacing(14);
  contacts->setVerticalSpacing(10);
  AddFigure(contacts, "Version: ", "lblVersion")->setText(QString::fromLatin1(presentation::kClientVersion));
  AddFigure(contacts, "Contact us:", "lblContact")
      ->setText(LinkText(QStringLiteral("mailto:%1").arg(QLatin1String(presentation::kSupportAddress)), QString::fromLatin1(presentation::kSupportAddress)));
  AddFigure(contacts, "Visit our web site:", "lblWebSite")
      ->setText(LinkText(QString::fromLatin1(presentation::kWebSite), QString::fromLatin1(presentation::kWebSite)));
  contacts->setColumnStretch(1, 1);
  column->addWidget(about);
  column->addStretch();
  ShowFigures({});
}

// Rows are appended in call order: the first call on a grid lands in row 0, the next in row 1
// (rowCount() is then 1), and so on. The value label opens links in the system's handler, which
// the mailto and web site rows rely on.
QLabel* AboutPage::AddFigure(QGridLayout* grid, const char* caption, const char* object_name) {
  // An empty grid counts one row.
  const int row = grid->count() == 0 ? 0 : grid->rowCount();
  auto* name = new QLabel(QString::fromLatin1(caption));
  name->setStyleSheet(QStringLiteral("color: #546e7a;"));
  auto* value = new QLabel();
  value->setObjectName(QString::fromLatin1(object_name));
  value->setTextInteractionFlags(Qt::TextBrowserInteraction);
  value->setOpenExternalLinks(true);
  grid->addWidget(name, row, 0);
  grid->addWidget(value, row, 1);
  return value;
}

void AboutPage::ShowFigures(const app::ClientStatus& status) {
  const app::SpaceFigures& space = status.space;
  total_->setText(QString::fromStdString(presentation::TotalSpaceText(space)));
  use_->setText(Size(space.active_bytes));
  // Derived as used minus active bytes; for example, 5000 used and 3000 active shows the size text
  // for 2000.
  previous_->setText(Size(space.used_bytes - space.active_bytes));
  account_->setText(QString::fromStdString(status.account_name));
  // Nothing before the account's figures have been read.
  registered_->setText(space.registration_time.empty()
                           ? QString()
                           : QString::fromStdString(presentation::ServiceTimeAsLocal(space.registration_time)));
  // The warning shows only when MakeUsageLine gives a line and that line is marked low_space; with
  // no line, both the picture and the text stay hidden.
  const auto usage = presentation::MakeUsageLine(space);
  const bool low = usage && usage->low_space;
  low_space_picture_->setVisible(low);
  low_space_->setVisible(low);
}

}  // namespace vh::ui
