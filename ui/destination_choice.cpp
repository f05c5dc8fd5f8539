/*
 * A group box for choosing where restored files go: either another folder, picked through the
 * questions' folder chooser into a read-only field, or the original location. Allow sets which
 * choices are possible. EnableFolder keeps the field and Browse button usable only while another
 * folder is both allowed and chosen. A status line below shows green or red messages.
 */
#include "ui/destination_choice.h"

#include <QGridLayout>

#include <utility>

namespace vh::ui {

DestinationChoice::DestinationChoice(const QString& title, const DestinationNames& names, QString browse_title,
                                     UserQuestions questions, QWidget* parent)
    : QGroupBox(title, parent), browse_title_(std::move(browse_title)), questions_(std::move(questions)) {
  setObjectName(QString::fromLatin1(names.group));
  other_ = new QRadioButton(QStringLiteral("Other localizations (Recommended) "));
  other_->setObjectName(QString::fromLatin1(names.other));
  // Another folder is the starting choice.
  other_->setChecked(true);
  original_ = new QRadioButton(QStringLiteral("Original location (This option will overwrite previous files.)  "));
  original_->setObjectName(QString::fromLatin1(names.original));
  directory_ = new QLineEdit();
  directory_->setObjectName(QString::fromLatin1(names.directory));
  // Read-only, so the path comes only from Browse.
  directory_->setReadOnly(true);
  directory_->setPlaceholderText(QStringLiteral("No folder chosen"));
  browse_ = new QPushButton(QStringLiteral("Browse"));
  browse_->setObjectName(QStringLiteral("btnRestoreBrowse"));
  browse_->setCursor(Qt::PointingHandCursor);
  connect(browse_, &QPushButton::clicked, this, &DestinationChoice::Browse);
  // Only this button's toggle is watched. Both buttons share the group box as parent and are
  // auto-exclusive, so choosing the original location also fires it with false.
  connect(other_, &QRadioButton::toggled, this, &DestinationChoice::EnableFolder);

  status_ = new QLabel();
  status_->setObjectName(QString::fromLatin1(names.status));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->hide();

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 8, 10, 8);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->addWidget(other_, 0, 0);
  grid->addWidget(directory_, 0, 1);
  grid->addWidget(browse_, 0, 2);
  grid->addWidget(original_, 1, 0, 1, 3);
  grid->addWidget(status_, 2, 0, 1, 3);
  grid->setColumnStretch(1, 1);
}

void DestinationChoice::Allow(bool other, bool original) {
  other_allowed_ = other;
  other_->setEnabled(other);
  original_->setEnabled(original);
  // When only another folder is allowed, it is forced on, so no disabled choice stays selected.
  if (other && !original) other_->setChecked(true);
  EnableFolder();
}

void DestinationChoice::EnableFolder() {
  // other_allowed_ is checked too, because a disabled button can still be checked.
  const bool chosen = other_allowed_ && other_->isChecked();
  directory_->setEnabled(chosen);
  browse_->setEnabled(chosen);
}

void DestinationChoice::Browse() {
  const QString chosen = questions_.choose_folder(this, browse_title_);
  // An empty result, as from a cancelled chooser, keeps the previous folder.
  if (!chosen.isEmpty()) directory_->setText(chosen);
}

void DestinationChoice::ShowStatus(const QString& text, bool warning) {
  status_->setStyleSheet(warning ? QStringLiteral("color: #c62828;") : QStringLiteral("color: #2e7d32;"));
  status_->setText(text);
  status_->show();
}

void DestinationChoice::ClearStatus() {
  status_->clear();
  // Hidden as well as emptied, so the empty line takes no room.
  status_->hide();
}

}  // namespace vh::ui
