#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "app/client_status.h"

namespace vh::ui {

// The service centre's page "About": the account's space figures, the version and contacts.
class AboutPage : public QWidget {
  Q_OBJECT

 public:
  explicit AboutPage(QWidget* parent = nullptr);
  void ShowFigures(const app::ClientStatus& status);

 private:
  QLabel* AddFigure(QGridLayout* grid, const char* caption, const char* object_name);

  QLabel* total_;
  QLabel* use_;
  QLabel* previous_;
  QLabel* account_;
  QLabel* registered_;
  QLabel* low_space_picture_;
  QLabel* low_space_;
};

}  // namespace vh::ui
