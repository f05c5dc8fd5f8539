/*
 * Tests the welcome wizard: the page, buttons and part label of each state, the Next and Back
 * moves, the order of the sign-up checks, and the range of drawn check codes.
 */
#include "presentation/welcome_flow.h"

#include <gtest/gtest.h>

#include <set>

namespace vh::presentation {
namespace {

// Lists the page, then the shown buttons in a fixed order, then the part label in brackets when
// there is one, so a whole state compares as one string.
std::string Shown(const WelcomeButtons& b) {
  std::string text = b.page + ":";
  if (b.back) text += " Back";
  if (b.next) text += " Next";
  if (b.connect) text += " Connect";
  if (b.sign_up) text += " Sign up";
  if (b.finish) text += " Finish";
  return text + (b.part.empty() ? "" : " [" + b.part + "]");
}

TEST(WelcomeFlowTest, EachStateShowsItsPageButtonsAndPart) {
  // Part pages show Back from part 2 on, and the finish state shows only its own button.
  const std::pair<TWelcomeOperate, const char*> cases[] = {
      {woWelcome, "Welcome: Next"},
      {woLogin, "Login: Back Connect"},
      {woCreate, "Create: Back Sign up"},
      {woPart1, "part1: Next [Part 1 of 6]"},
      {woPart2, "part2: Back Next [Part 2 of 6]"},
      {woPart5, "part5: Back Next [Part 5 of 6]"},
      {woPart6, "part6: Back Next [Part 6 of 6]"},
      {woFinish, "Finish: Finish"},
  };
  for (const auto& [state, shown] : cases) EXPECT_EQ(Shown(SetButtonState(state)), shown) << state;
}

TEST(WelcomeFlowTest, NextAndBackFollowTheTableAndDoNothingElsewhere) {
  struct Case {
    TWelcomeOperate from;
    bool has_account;
    TWelcomeOperate next, back;
  };
  // Next from the welcome page goes to login with an account and to create without one. Login,
  // create and finish stay put on Next. Back also stays put on the welcome page and on part 1.
  const Case cases[] = {
      {woWelcome, false, woCreate, woWelcome},
      {woWelcome, true, woLogin, woWelcome},
      {woLogin, true, woLogin, woWelcome},
      {woCreate, false, woCreate, woWelcome},
      {woPart1, false, woPart2, woPart1},
      {woPart3, false, woPart4, woPart2},
      {woPart6, false, woFinish, woPart5},
      {woFinish, false, woFinish, woFinish},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextState(c.from, c.has_account), c.next) << c.from;
    EXPECT_EQ(BackState(c.from), c.back) << c.from;
  }
}

TEST(WelcomeFlowTest, SignUpChecksRunInThePagesOrderWithTheirMessagesAndMoves) {
  // The check code the page must match. The good page's code and confirmation carry blanks that
  // the check trims.
  const int code = 4321;
  const SignUpPage good{"Ann", "ann_lee@example.com", "secret_1", " secret_1 ", " 4321 ", "DESK"};
  struct Case {
    const char* what;
    SignUpPage page;
    const char* message;  // empty: accepted
    SignUpField focus;
    bool clear_passwords, new_code;
  };
  const auto with = [&good](auto change) {
    SignUpPage page = good;
    change(page);
    return page;
  };
  // The first failing field in page order wins, as the all-wrong page refused for its name shows.
  // In its case, a wrong code is checked before the missing computer name. A mismatch focuses the
  // password and clears both fields, and a wrong code asks for a new one. Passwords with blanks,
  // hyphens or non-Latin letters are refused.
  const Case cases[] = {
      {"all fine (an underscore in the address)", good, "", SignUpField::kName, false, false},
      {"blank name, and everything else wrong too", with([](SignUpPage& p) { p = {" ", "x", "a b", "", "", ""}; }),
       "Enter your Name.", SignUpField::kName, false, false},
      {"no domain", with([](SignUpPage& p) { p.email = "ann@example"; }), "The Email you entered is incorrect.",
       SignUpField::kEmail, false, false},
      {"a blank in the password", with([](SignUpPage& p) { p.password = p.confirmation = "two words"; }),
       "The Password you entered is incorrect.", SignUpField::kPassword, false, false},
      {"a hyphen in the password", with([](SignUpPage& p) { p.password = p.confirmation = "sec-ret"; }),
       "The Password you entered is incorrect.", SignUpField::kPassword, false, false},
      {"a non-Latin letter in the password", with([](SignUpPage& p) { p.password = p.confirmation = "pässword"; }),
       "The Password you entered is incorrect.", SignUpField::kPassword, false, false},
      {"no confirmation", with([](SignUpPage& p) { p.confirmation = "  "; }), "Enter your Confirm Password.",
       SignUpField::kConfirmation, false, false},
      {"confirmation differs", with([](SignUpPage& p) { p.confirmation = "secret_2"; }),
       "The passwords do not match. Try again.", SignUpField::kPassword, true, false},
      {"wrong code, and no computer name", with([](SignUpPage& p) { p.check_code = "4322", p.computer_name = ""; }),
       "The Check Code do not match. Try again.", SignUpField::kCheckCode, false, true},
      {"no computer name", with([](SignUpPage& p) { p.computer_name = "  "; }), "Enter your PC Name.",
       SignUpField::kComputerName, false, false},
  };
  for (const Case& c : cases) {
    const std::optional<SignUpRefusal> refusal = CheckSignUpPage(c.page, code);
    if (*c.message == '\0') {
      EXPECT_FALSE(refusal.has_value()) << c.what << ": " << refusal->message;
      continue;
    }
    ASSERT_TRUE(refusal.has_value()) << c.what;
    EXPECT_EQ(refusal->message, c.message) << c.what;
    EXPECT_EQ(refusal->focus, c.focus) << c.what;
    EXPECT_EQ(refusal->clear_passwords, c.clear_passwords) << c.what;
    EXPECT_EQ(refusal->new_check_code, c.new_code) << c.what;
  }
}

TEST(WelcomeFlowTest, CheckCodesAreFourDigitsUpTo9998) {
  // A fixed seed keeps the draws repeatable. Across 5000 draws every code lies between 1000 and
  // 9998, and more than 2500 of them differ.
  std::mt19937 random(7);
  std::set<int> seen;
  for (int i = 0; i < 5000; ++i) {
    const int code = DrawCheckCode(random);
    ASSERT_GE(code, 1000);
    ASSERT_LE(code, 9998);
    seen.insert(code);
  }
  EXPECT_GT(seen.size(), 2500u);  // drawn, not repeated
}

}  // namespace
}  // namespace vh::presentation
