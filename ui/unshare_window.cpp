/*
 * Builds the confirmation window for ending one folder's sharing, and sends the request when the
 * user presses Unshare. The constructor lays out a picture, a rich-text message naming the folder
 * and its path, and the two buttons, then puts a WaitingPanel over the content. Unshare starts the
 * panel and a wait cursor and hands the path to commands_.unshare. ToWindow routes the answer to a
 * lambda that gets the window, which undoes the cursor and panel before it shows any message or
 * closes. The destructor restores the cursor if the window is destroyed while still waiting.
 */
#include "ui/unshare_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/paths.h"
#include "presentation/share_texts.h"
#include "ui/gui_thread.h"
#include "ui/history_pictures.h"
#include "ui/user_questions.h"
#include "ui/waiting_panel.h"

namespace vh::ui {

UnshareWindow::UnshareWindow(std::string path, TrayCommands commands, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), name_(base::NameOf(path_)), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("frmUnShareFolders"));
  const QString name = QString::fromStdString(name_);
  setWindowTitle(QStringLiteral("Unshare \"%1\"").arg(name));
  setAutoFillBackground(true);
  // Auto-filled background with a white Window colour, so the window is white behind its labels.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);

  auto* picture = new QLabel();
  picture->setPixmap(DrawEventSubjectPicture(true));
  picture->setAlignment(Qt::AlignTop);
  // Both the name and the path are HTML-escaped because the label shows rich text; a folder name
  // holding "<" or "&" would otherwise be read as markup.
  auto* text = new QLabel(
      QStringLiteral("<span style=\"font-size: 14px; font-weight: bold; color: #1a237e;\">Stop sharing "
                     "\u201c%1\u201d?</span><br><br>The people you invited will no longer see this folder or fetch "
                     "its files, and its public address stops working. The folder and its files stay on this "
                     "computer and in your backup.<br><br><span style=\"color: #78909c;\">%2</span>")
          .arg(name.toHtmlEscaped(), QString::fromStdString(path_).toHtmlEscaped()));
  text->setObjectName(QStringLiteral("lblUnshare"));
  text->setWordWrap(true);
  auto* body = new QHBoxLayout();
  body->setSpacing(14);
  body->addWidget(picture);
  body->addWidget(text, 1);

  auto* unshare = new QPushButton(QStringLiteral("Unshare"));
  unshare->setObjectName(QStringLiteral("btnUnshare"));
  // As the default button, Unshare is pressed by Enter.
  unshare->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(unshare, &QPushButton::clicked, this, &UnshareWindow::Unshare);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(unshare);
  buttons->addWidget(cancel);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 16, 18, 14);
  column->setSpacing(14);
  column->addLayout(body, 1);
  column->addLayout(buttons);
  // The panel is not added to the layout: it is a child that covers the whole window and follows
  // its size by itself.
  waiting_ = new WaitingPanel(this);
  resize(440, 210);
}

UnshareWindow::~UnshareWindow() {
  // The override cursor is a stack; a window destroyed in mid-wait pops the one Unshare pushed, so
  // the wait cursor does not stay behind.
  if (waiting_->running()) QApplication::restoreOverrideCursor();
}

void UnshareWindow::Unshare() {
  // Does nothing while a request is pending or when no unshare command was given, so one press
  // sends at most one request.
  if (waiting_->running() || !commands_.unshare) return;
  waiting_->SetCaption(QStringLiteral("Unshare: ") + QString::fromStdString(name_));
  waiting_->Start();
  // Pushed here and popped once: in the answer, or in the destructor if no answer came.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  commands_.unshare(path_, ToWindow<app::ShareResult, UnshareWindow>(this, [](UnshareWindow& window,
                                                                              app::ShareResult result) {
    QApplication::restoreOverrideCursor();
    window.waiting_->End();
    // Only these two results give a warning; any other result shows no message.
    if (result == app::ShareResult::kFailed || result == app::ShareResult::kNotSignedIn)
      ShowMessageBox(QMessageBox::Warning, QString::fromLatin1(presentation::kSharingCaption),
                     QString::fromLatin1(presentation::kShareFailed), QStringLiteral("shareMessage"), &window);
    // Emitted before any close, so a listener sees the answer while the window is still open.
    Q_EMIT window.unshareAnswered();
    // A folder that is not shared: nothing happens, and the window stays.
    if (result == app::ShareResult::kDone) window.close();
  }));
}

}  // namespace vh::ui
