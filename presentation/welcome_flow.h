#pragma once

#include <optional>
#include <random>
#include <string>

namespace vh::presentation {

// The first-run wizard's states, in their stored order.
enum TWelcomeOperate { woWelcome, woLogin, woCreate, woFinish, woPart1, woPart2, woPart3, woPart4, woPart5, woPart6 };

// What the wizard shows in a state: its page (by caption), the picture buttons, and the tour's
// "Part N of 6" (empty where the label is hidden).
struct WelcomeButtons {
  std::string page;
  bool back = false;
  bool next = false;
  bool connect = false;
  bool sign_up = false;
  bool finish = false;
  std::string part;
};

WelcomeButtons SetButtonState(TWelcomeOperate state);
// Where Next and Back lead; the state itself where they do nothing. On the welcome page Next
// follows the choice of radio button.
TWelcomeOperate NextState(TWelcomeOperate state, bool has_account);
TWelcomeOperate BackState(TWelcomeOperate state);

// The sign-up page as typed.
struct SignUpPage {
  std::string name;
  std::string email;
  std::string password;
  std::string confirmation;
  std::string check_code;
  std::string computer_name;
};

enum class SignUpField { kName, kEmail, kPassword, kConfirmation, kCheckCode, kComputerName };

// The first check the page fails, in the page's order: what it says, where the focus goes, and
// whether the password fields are emptied or a new check code drawn.
struct SignUpRefusal {
  std::string message;
  SignUpField focus = SignUpField::kName;
  bool clear_passwords = false;
  bool new_check_code = false;
};

std::optional<SignUpRefusal> CheckSignUpPage(const SignUpPage& page, int check_code);

// A new check code, 1000 to 9998.
int DrawCheckCode(std::mt19937& random);

// The folder offered on the last page, by the name it takes in the account.
inline constexpr const char* kDocumentsFolderName = "My Documents";
inline constexpr const char* kFavoritesFolderName = "Favorites";
// Shown when the service did not take the folders picked on the last page.
std::string DefaultFoldersRefusedText();

}  // namespace vh::presentation
