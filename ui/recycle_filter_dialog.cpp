/*
 * A modal dialog where the user picks one file category, or all files, and an include text.
 * Filter() reads the choices back into a RecycleFilter. The OK and Cancel picture buttons accept
 * and reject the dialog.
 */
#include "ui/recycle_filter_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/navigation_picture.h"

namespace vh::ui {
namespace {

using presentation::FileCategory;

const char* ControlName(FileCategory category) {
  switch (category) {
    case FileCategory::kDocuments: return "rbDocumentfiles";
    case FileCategory::kPictures: return "rbPicturePhoto";
    case FileCategory::kMusic: return "rbMusic";
    case FileCategory::kVideo: return "rbVideoMovies";
  }
  return "";
}

QLabel* Caption(const char* text) {
  auto* label = new QLabel(QString::fromLatin1(text));
  label->setStyleSheet(QStringLiteral("font-weight: bold; color: #37474f;"));
  return label;
}

}  // namespace

RecycleFilterDialog::RecycleFilterDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmRecycleFilter"));
  setWindowTitle(QStringLiteral("Filter"));
  // Application-modal: no other window takes input until this one closes.
  setWindowModality(Qt::ApplicationModal);

  auto* choices = new QVBoxLayout();
  choices->setSpacing(6);
  choices->addWidget(Caption("File Filter"));
  all_files_ = new QRadioButton(QStringLiteral("All files"));
  all_files_->setObjectName(QStringLiteral("rbAllFiles"));
  // All the radio buttons end up in one group box, so as auto-exclusive siblings exactly one stays
  // checked, starting with All files.
  all_files_->setChecked(true);
  choices->addWidget(all_files_);
  // One button per entry of kFileCategories, in that order, captioned by CategoryCaption and named
  // by ControlName.
  for (FileCategory category : presentation::kFileCategories) {
    auto* choice = new QRadioButton(QString::fromLatin1(presentation::CategoryCaption(category)));
    choice->setObjectName(QString::fromLatin1(ControlName(category)));
    // Kept per category so Filter() can tell which one is checked.
    categories_[category] = choice;
    choices->addWidget(choice);
  }
  choices->addSpacing(8);
  choices->addWidget(Caption("Include"));
  include_ = new QLineEdit(QStringLiteral("*"));
  include_->setObjectName(QStringLiteral("edtInclude"));
  include_->setToolTip(QStringLiteral("Only names that contain this text; * lists every name"));
  choices->addWidget(include_);
  auto* group = new QGroupBox();
  group->setObjectName(QStringLiteral("grpFileFilter"));
  group->setToolTip(QStringLiteral("File Filter"));
  group->setLayout(choices);

  auto* ok = new NavigationPicture(QStringLiteral("imgOK"), this);
  auto* cancel = new NavigationPicture(QStringLiteral("imgCancel"), this);
  connect(ok, &NavigationPicture::clicked, this, &QDialog::accept);
  connect(cancel, &NavigationPicture::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(12);
  column->addWidget(group);
  column->addLayout(buttons);
  setFixedWidth(300);
}

presentation::RecycleFilter RecycleFilterDialog::Filter() const {
  presentation::RecycleFilter filter;
  // At most one button is checked; when it is All files, no category matches and filter.category
  // keeps RecycleFilter's default.
  for (const auto& [category, choice] : categories_)
    if (choice->isChecked()) filter.category = category;
  // Passed on as typed, the default * included.
  filter.include = include_->text().toStdString();
  return filter;
}

}  // namespace vh::ui
