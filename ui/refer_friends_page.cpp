/*
 * Builds the referral page: the link line with copy and share actions, the web mail sign-in links,
 * and a report list of referred friends. Loading is a chain. The constructor asks for the link,
 * ShowLink fills it and asks for the friends, and ShowFriends fills the list. The busy mark runs
 * from the first request until whichever step ends the chain, and referralShown is emitted at each
 * such end.
 */
#include "ui/refer_friends_page.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "presentation/referral_texts.h"
#include "presentation/share_on.h"
#include "ui/busy_mark.h"
#include "ui/centre_page.h"
#include "ui/gui_thread.h"
#include "ui/link_label.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"
#include "ui/user_questions.h"

namespace vh::ui {
namespace {

// Same order as the page's Column enum. Only Email stretches; the other widths stay fixed in
// pixels.
constexpr ReportColumn kColumns[] = {
    {"NO", 40, Qt::AlignLeft, false},
    {"Email", 320, Qt::AlignCenter, true},  // takes what the page leaves
    {"State", 90, Qt::AlignCenter, false},
    {"Date", 130, Qt::AlignCenter, false},
};

// The object names of the web mail providers' labels, in the order of their list.
constexpr const char* kProviderLabels[] = {"lblHotmail", "lblAOL",     "lblGmail",  "lblYahoo",
                                           "lblAtt",     "lblComcast", "lblVerizon"};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Every static text wraps. A caller's style replaces the default style sheet as a whole rather
// than adding to it.
QLabel* Static(const char* text, const char* style = "color: #37474f;") {
  auto* label = new QLabel(QString::fromUtf8(text));
  label->setWordWrap(true);
  label->setStyleSheet(QString::fromLatin1(style));
  return label;
}

}  // namespace

ReferFriendsPage::ReferFriendsPage(TrayCommands commands, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)) {
  DressPage(*this, "frmReferFriends", " Refer Friends, Get more free space");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 10);
  column->setSpacing(8);
  column->addWidget(Static("Invite your friends to Vanehold!", "font-size: 15px; font-weight: bold; color: #1a237e;"));
  column->addWidget(Static("For every friend who joins Vanehold, we'll give you both 1G of bonus space (up to a limit "
                           "of 10 GB)! "));
  column->addWidget(BuildLink());
  // Stretch factor 1 gives the friends list all the height left over.
  column->addWidget(BuildStatus(), 1);
  // Created before any request, so ShowLink and ShowFriends can always end it.
  busy_ = std::make_unique<BusyMark>(this, QStringLiteral("Loading..."));

  // Without this command nothing is requested, the mark never starts and referralShown is not
  // emitted.
  if (!commands_.referral_link) return;
  busy_->Start();
  commands_.referral_link(ToWindow<app::ReferralLink, ReferFriendsPage>(
      this, [](ReferFriendsPage& page, app::ReferralLink link) { page.ShowLink(link); }));
}

// Defined here rather than in the header, so that BusyMark is a complete type where unique_ptr
// deletes it.
ReferFriendsPage::~ReferFriendsPage() = default;

QWidget* ReferFriendsPage::BuildLink() {
  link_ = new QLineEdit();
  link_->setObjectName(QStringLiteral("edtReferalLink"));
  link_->setReadOnly(true);
  // Click focus only: the read-only link can be selected with the mouse but is skipped by Tab.
  link_->setFocusPolicy(Qt::ClickFocus);
  link_->setStyleSheet(QStringLiteral("QLineEdit { color: #1565c0; font-weight: bold; background: #f7f9fb; "
                                      "border: 1px solid #bbdefb; border-radius: 3px; padding: 3px; }"));
  auto* copy = new NavigationPicture(QStringLiteral("imgCopy"), this);
  copy->setToolTip(QStringLiteral("Copy"));
  connect(copy, &NavigationPicture::clicked, this, [this] {
    // Nothing is copied before the link has arrived.
    if (!link_->text().isEmpty()) QGuiApplication::clipboard()->setText(link_->text());
  });
  auto* link_line = new QHBoxLayout();
  link_line->setSpacing(6);
  link_line->addWidget(Static("Your Referal Link:", "color: #37474f; font-weight: bold;"));
  link_line->addWidget(link_, 1);
  link_line->addWidget(copy);

  auto* facebook = new LinkLabel("lblFacebook", QStringLiteral("Share on Facebook "));
  // The link is read when clicked, so a click before it arrives passes an empty text to the
  // address builder.
  connect(facebook, &LinkLabel::clicked, this,
          [this] { OpenAddress(presentation::ReferralFacebookAddress(link_->text().toStdString())); });
  auto* twitter = new LinkLabel("lblTwitter", QStringLiteral("Share on Twitter"));
  connect(twitter, &LinkLabel::clicked, this,
          [this] { OpenAddress(presentation::ReferralTwitterAddress(link_->text().toStdString())); });
  auto* share_line = new QHBoxLayout();
  share_line->setSpacing(16);
  share_line->addWidget(facebook);
  share_line->addWidget(twitter);
  share_line->addStretch();

  auto* mail_line = new QHBoxLayout();
  mail_line->setSpacing(4);
  mail_line->addWidget(Static("Now sign in your"));
  std::size_t i = 0;
  for (const presentation::WebMailProvider& provider : presentation::WebMailProviders()) {
    auto* label = new LinkLabel(kProviderLabels[i++], QString::fromLatin1(provider.label));
    // Each label opens its provider's fixed address, which is copied into a std::string held by
    // the lambda.
    connect(label, &LinkLabel::clicked, this, [address = std::string(provider.address)] { OpenAddress(address); });
    mail_line->addWidget(label);
  }
  mail_line->addStretch();

  auto* box = new QWidget();
  auto* lines = new QVBoxLayout(box);
  lines->setContentsMargins(0, 4, 0, 0);
  lines->setSpacing(6);
  lines->addLayout(link_line);
  lines->addLayout(share_line);
  lines->addLayout(mail_line);
  lines->addWidget(Static("To avoid being regarded as spam and make your referral information successfully sent to "
                          "your friends, we recommend you sign in your email and email the link and your feedback of "
                          "Vanehold.",
                          "color: #78909c; font-size: 11px;"));
  return box;
}

QWidget* ReferFriendsPage::BuildStatus() {
  auto* group = new QGroupBox(QStringLiteral("Referral Status"));
  group->setObjectName(QStringLiteral("grpReferralStatus"));
  friends_ = new ReportList("lvVanehold", kColumns);
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(8, 8, 8, 8);
  column->addWidget(friends_);
  return group;
}

void ReferFriendsPage::ShowLink(const app::ReferralLink& link) {
  // Without a link the friends are not asked for, and the chain ends here.
  if (!link.found) {
    busy_->End();
    Fail();
    Q_EMIT referralShown();
    return;
  }
  link_->setText(Text(link.link));
  // Shows the start of a long link rather than its end.
  link_->setCursorPosition(0);
  // The link stays shown even when the friends cannot be asked for.
  if (!commands_.list_referred_friends) {
    busy_->End();
    Q_EMIT referralShown();
    return;
  }
  commands_.list_referred_friends(ToWindow<app::ReferralListing, ReferFriendsPage>(
      this, [](ReferFriendsPage& page, app::ReferralListing listing) { page.ShowFriends(listing); }));
}

void ReferFriendsPage::ShowFriends(const app::ReferralListing& listing) {
  busy_->End();
  // Cleared first so that a repeated listing replaces the rows rather than appending; on failure
  // the list stays empty.
  friends_->Clear();
  if (!listing.listed) {
    Fail();
  } else {
    // Each friend becomes four texts in the order of kColumns.
    for (const presentation::ReferralRowText& row : presentation::ReferralRows(listing.friends))
      friends_->AddRow({Text(row.number), Text(row.email), Text(row.state), Text(row.date)});
  }
  Q_EMIT referralShown();
}

void ReferFriendsPage::Fail() {
  // Both the link failure and the listing failure show this same caption and text.
  ShowMessageBox(QMessageBox::Warning, QString::fromLatin1(presentation::kReferralCaption),
                 QString::fromLatin1(presentation::kReferralFailed), QStringLiteral("referralMessage"), this);
}

}  // namespace vh::ui
