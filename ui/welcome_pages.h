#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

namespace vh::ui {

// The wizard's pages and the fields the wizard reads and moves between.
struct WelcomePages {
  QStackedWidget* book = nullptr;  // nbWelcome; each page's object name is its caption

  QRadioButton* no_account = nullptr;
  QRadioButton* has_account = nullptr;

  QLineEdit* name = nullptr;
  QLineEdit* email = nullptr;
  QLineEdit* password = nullptr;
  QLineEdit* confirmation = nullptr;
  QLineEdit* check_code = nullptr;
  QLabel* check_code_picture = nullptr;  // imgCheckCode
  QLineEdit* computer_name = nullptr;

  QLineEdit* login_email = nullptr;
  QLineEdit* login_password = nullptr;
  QLineEdit* login_computer_name = nullptr;
  QLabel* forgot_password = nullptr;

  QCheckBox* vanehold_folder = nullptr;  // chkMyvaneholdTile
  QCheckBox* documents = nullptr;        // chkMyDocumentsTitle
  QCheckBox* favorites = nullptr;        // chkFavoritesTitle
  QLabel* vanehold_path = nullptr;
  QLabel* documents_path = nullptr;
  QLabel* favorites_path = nullptr;
};

// Builds every page into a new notebook, a child of `parent`.
WelcomePages BuildWelcomePages(QWidget* parent);

}  // namespace vh::ui
