/*
 * Builds the first-run wizard's pages into one QStackedWidget and returns pointers to the controls
 * the wizard reads. Pages go in a fixed order (Welcome, Create, Login, Finish, then six tour
 * pages), so their stack indices follow that order. AddPage makes each page and returns the layout
 * under its title band. The stack and layouts own all the widgets, and WelcomePages only points at
 * them. Each page and field gets an object name by which it can be found.
 */
#include "ui/welcome_pages.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "ui/tour_pictures.h"

namespace vh::ui {
namespace {

constexpr int kPictureWidth = 405;
constexpr int kPictureHeight = 120;
// The room a title has on its band: 425 px, the 24 being the band's left padding.
constexpr int kTitleWidth = 465 - 24 - 16;

struct TourPage {
  const char* title;
  const char* text;
};

// One entry per tour page; BuildTour reads entry part − 1 for parts 1 to 6.
const TourPage kTour[] = {
    {"Your Vanehold folder",
     "You will see \"My Vanehold\" on your desktop.Simply drop in files and  they will instantly be available on "
     "any of your other computers,and the web."},
    {"The Vanehold Tray Icon",
     "You will see Vanehold icon on the Task Bar.click the tray icon to quickly open your Vanehold Service "
     "Center.Sync files,access your files,recover lost files and change your Vanehold option."},
    {"Sync Files",
     "Put a file into your \"My Vanehold\" folder and it is synchronized automatically: every change is backed up "
     "at once and reaches your other computers by itself."},
    {"Your files, anywhere on the web",
     "You can easily access all your files from any computer running a browser with Internet connectivity."},
    {"Share a folder with friends or colleagues",
     "You can share any folder in your Vanehold with friends or colleagues,and send an invite message to fiends or "
     "colleagues to join the folder."},
    {"Get a public link to a file using Vanehold",
     "You can select any file in your Vanehold account, and right click to select the Get Public Link command."},
};

QLabel* Paragraph(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #37474f; font-size: 13px;"));
  return label;
}

// A page named by its caption, with its title on a blue band; the content goes into the layout
// returned.
QVBoxLayout* AddPage(QStackedWidget* book, const char* caption, const QString& title) {
  auto* page = new QWidget();
  // The page's object name is its caption, such as "Login" or "part3", so a page can be found by
  // name.
  page->setObjectName(QString::fromLatin1(caption));
  page->setStyleSheet(QStringLiteral("background: white;"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* band = new QLabel(title);
  band->setObjectName(QStringLiteral("lblTitle"));
  band->setFixedHeight(64);
  // The longer titles take a smaller size rather than run off the window.
  QFont font = band->font();
  font.setBold(true);
  int size = 19;
  // Tries sizes 19 down to 14 and stops at the first whose width fits. If none fits, the loop ends
  // at 13, which is used without being measured. Example: a title measuring 440 px at 19 falls
  // until a size measures 425 or less.
  for (; size > 13; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(title) <= kTitleWidth) break;
  }
  // Only the style sheet's font-size is applied to the band; the QFont above serves only to
  // measure the title.
  band->setStyleSheet(QStringLiteral(
      "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #42a5f5, stop:1 #1565c0);"
      " color: white; font-size: %1px; font-weight: bold; padding-left: 24px;").arg(size));
  column->addWidget(band);
  auto* content = new QVBoxLayout();
  content->setContentsMargins(30, 18, 30, 8);
  content->setSpacing(10);
  column->addLayout(content);
  // Pages enter the stack in call order, which gives them their indices.
  book->addWidget(page);
  return content;
}

QLineEdit* Field(const char* name, bool secret = false) {
  auto* edit = new QLineEdit();
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMinimumHeight(24);
  if (secret) {
    edit->setEchoMode(QLineEdit::Password);
    // The password is shown as stars, as everywhere in the client.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  }
  return edit;
}

QCheckBox* EncryptionBox(const char* name) {
  auto* box = new QCheckBox(QStringLiteral("Enable 128-bit SSL Encryption (SSL Encryption is default)"));
  box->setObjectName(QString::fromLatin1(name));
  // Shown checked and cannot be changed by the user.
  box->setChecked(true);
  box->setEnabled(false);
  return box;
}

QFormLayout* Form(QVBoxLayout* content) {
  auto* form = new QFormLayout();
  // Labels are right-aligned so they line up against the fields.
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(9);
  content->addLayout(form);
  return form;
}

void BuildWelcome(QStackedWidget* book, WelcomePages& pages) {
  QVBoxLayout* content = AddPage(book, "Welcome", QStringLiteral("Welcome to Vanehold"));
  content->addWidget(Paragraph(QStringLiteral(
      "Vanehold backs up your folders online, keeps them in step on all your computers and lets you share them.")));
  content->addSpacing(12);
  pages.no_account = new QRadioButton(QStringLiteral("I don't have a Vanehold account"));
  pages.no_account->setObjectName(QStringLiteral("rbNoAccount"));
  // Both radio buttons share the page as their parent, so checking one clears the other; "no
  // account" starts checked.
  pages.no_account->setChecked(true);
  pages.has_account = new QRadioButton(QStringLiteral("I already have a Vanehold account"));
  pages.has_account->setObjectName(QStringLiteral("rbHaveAccount"));
  for (QRadioButton* choice : {pages.no_account, pages.has_account}) {
    choice->setStyleSheet(QStringLiteral("font-size: 14px;"));
    content->addWidget(choice);
  }
  content->addStretch();
  auto* picture = new QLabel();
  // Tour picture 1 also appears on the first tour page.
  picture->setPixmap(TourPicture(1, kPictureWidth, kPictureHeight));
  picture->setAlignment(Qt::AlignCenter);
  content->addWidget(picture);
  content->addStretch();
}

void BuildCreate(QStackedWidget* book, WelcomePages& pages) {
  QVBoxLayout* content = AddPage(book, "Create", QStringLiteral("Sign up your Vanehold"));
  QFormLayout* form = Form(content);
  pages.name = Field("edtName");
  pages.email = Field("edtEmail");
  pages.password = Field("edtPassword", true);
  pages.confirmation = Field("edtConfirmPassword", true);
  pages.check_code = Field("edtCheckCode");
  // Created with no picture; this builder sets only its size, cursor and tooltip.
  pages.check_code_picture = new QLabel();
  pages.check_code_picture->setObjectName(QStringLiteral("imgCheckCode"));
  pages.check_code_picture->setFixedSize(100, 30);
  pages.check_code_picture->setCursor(Qt::PointingHandCursor);
  pages.check_code_picture->setToolTip(QStringLiteral("Another code"));
  // The code field and its picture share one form row.
  auto* code_row = new QHBoxLayout();
  code_row->addWidget(pages.check_code);
  code_row->addWidget(pages.check_code_picture);
  pages.computer_name = Field("edtPCName");
  form->addRow(QStringLiteral("Your Name:"), pages.name);
  form->addRow(QStringLiteral("Email Address:"), pages.email);
  form->addRow(QStringLiteral("Password:"), pages.password);
  form->addRow(QStringLiteral("Confirm Password:"), pages.confirmation);
  form->addRow(QStringLiteral("Check Code :"), code_row);
  form->addRow(QStringLiteral("PC Name :"), pages.computer_name);
  content->addWidget(EncryptionBox("chkSSL"));
  content->addStretch();
}

void BuildLogin(QStackedWidget* book, WelcomePages& pages) {
  QVBoxLayout* content = AddPage(book, "Login", QStringLiteral("Welcome to Vanehold"));
  QFormLayout* form = Form(content);
  pages.login_email = Field("edtLoginEmail");
  pages.login_password = Field("edtLoginPassword", true);
  pages.login_computer_name = Field("edtLoginPCName");
  form->addRow(QStringLiteral("Email:"), pages.login_email);
  form->addRow(QStringLiteral("Password:"), pages.login_password);
  form->addRow(QStringLiteral("PC Name :"), pages.login_computer_name);
  // The anchor makes the text a link. With openExternalLinks off by default, a click is reported
  // through linkActivated and does not open anything by itself.
  pages.forgot_password = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:#1565c0;\">Forgot password</a>"));
  pages.forgot_password->setObjectName(QStringLiteral("lblForgotPassword"));
  pages.forgot_password->setCursor(Qt::PointingHandCursor);
  // An empty label puts the link in the field column, under the fields.
  form->addRow(QString(), pages.forgot_password);
  content->addWidget(EncryptionBox("chkLoginSSL"));
  content->addStretch();
}

// One default folder: its check box and, below it, the path it stands for.
void AddFolderChoice(QVBoxLayout* group, QCheckBox*& box, QLabel*& path, const char* box_name,
                     const char* path_name, const QString& caption) {
  box = new QCheckBox(caption);
  box->setObjectName(QString::fromLatin1(box_name));
  box->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: bold;"));
  // Left empty here; the path can be selected with the mouse for copying.
  path = new QLabel();
  path->setObjectName(QString::fromLatin1(path_name));
  path->setStyleSheet(QStringLiteral("color: #78909c; padding-left: 24px;"));
  path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  group->addWidget(box);
  group->addWidget(path);
}

void BuildFinish(QStackedWidget* book, WelcomePages& pages) {
  QVBoxLayout* content = AddPage(book, "Finish", QStringLiteral("Select Vanehold Folder"));
  content->addWidget(Paragraph(QStringLiteral(
      "Please select folders to sync to your account.Sync Folders are stored securely online,available for remote "
      "access,and can be shared.")));
  auto* box = new QGroupBox(QStringLiteral("Select folders to sync to your account"));
  box->setObjectName(QStringLiteral("grpFolders"));
  auto* group = new QVBoxLayout(box);
  group->setSpacing(3);
  AddFolderChoice(group, pages.vanehold_folder, pages.vanehold_path, "chkMyvaneholdTile", "lblMyvaneholdPath",
                  QStringLiteral("My Vanehold"));
  AddFolderChoice(group, pages.documents, pages.documents_path, "chkMyDocumentsTitle", "lblMyDocumentsPath",
                  QStringLiteral("My Documents"));
  AddFolderChoice(group, pages.favorites, pages.favorites_path, "chkFavoritesTitle", "lblFavoritesPath",
                  QStringLiteral("Favorites"));
  // Sign-in has made it a backup folder already.
  pages.vanehold_folder->setChecked(true);
  // Disabled so the user cannot uncheck it.
  pages.vanehold_folder->setEnabled(false);
  content->addWidget(box);
  content->addStretch();
}

void BuildTour(QStackedWidget* book) {
  for (int part = 1; part <= 6; ++part) {
    const TourPage& tour = kTour[part - 1];
    // Captions run "part1" to "part6".
    const QByteArray caption = "part" + QByteArray::number(part);
    QVBoxLayout* content = AddPage(book, caption.constData(), QString::fromUtf8(tour.title));
    content->addWidget(Paragraph(QString::fromUtf8(tour.text)));
    auto* picture = new QLabel();
    picture->setObjectName(QStringLiteral("imgPart%1").arg(part));
    picture->setPixmap(TourPicture(part, kPictureWidth, kPictureHeight));
    picture->setAlignment(Qt::AlignCenter);
    // The stretches above and below centre the picture vertically.
    content->addStretch();
    content->addWidget(picture);
    content->addStretch();
  }
}

}  // namespace

WelcomePages BuildWelcomePages(QWidget* parent) {
  WelcomePages pages;
  // Parented to `parent`, so the stack and every page in it are deleted with the parent.
  pages.book = new QStackedWidget(parent);
  pages.book->setObjectName(QStringLiteral("nbWelcome"));
  BuildWelcome(pages.book, pages);
  BuildCreate(pages.book, pages);
  BuildLogin(pages.book, pages);
  BuildFinish(pages.book, pages);
  // The tour pages go last, after Finish.
  BuildTour(pages.book);
  return pages;
}

}  // namespace vh::ui
