#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include <map>

#include "presentation/recycle_filter.h"

namespace vh::ui {

class NavigationPicture;

// The recycle bin's filter: one kind of file, or all, and a text the names must contain. Made
// once for the run and kept, so what the user set stays in force for every later listing; OK
// (accepted) asks the recycle bin page to list again, Cancel leaves the controls as set and the
// next listing applies them.
class RecycleFilterDialog : public QDialog {
  Q_OBJECT

 public:
  explicit RecycleFilterDialog(QWidget* parent = nullptr);

  // The filter as the controls hold it now.
  presentation::RecycleFilter Filter() const;

 private:
  QRadioButton* all_files_;
  std::map<presentation::FileCategory, QRadioButton*> categories_;
  QLineEdit* include_;
};

}  // namespace vh::ui
