/*
 * Words the results, time column and delete questions of links, for the links window and the
 * command line.
 */
#include "presentation/link_texts.h"

namespace vh::presentation {

std::string LinkFailureText(app::LinkResult result, const std::string& path) {
  switch (result) {
    case app::LinkResult::kDone:
      return {};
    case app::LinkResult::kNotSignedIn:
      return "Vanehold has not signed in to the service yet. Try again once it has.";
    case app::LinkResult::kNotInBackupFolder:
      return "\"" + path + "\" is not a file of a backup folder on this computer.";
    case app::LinkResult::kEmptyName:
      return kEnterLinkName;
    case app::LinkResult::kFailed:
      return kLinkFailed;
  }
  // Values outside the enumerators get the same generic failure text as kFailed.
  return kLinkFailed;
}

// Keeps the first 16 characters, or the whole text when it is shorter.
std::string LinkTimeColumn(const std::string& created) { return created.substr(0, 16); }

QuestionText DeleteLinkQuestion(const std::string& link_name) {
  return {"Vanehold", "Are you sure you would like to delete \"" + link_name + "\"? "};
}

QuestionText RemoveLinkFileQuestion(const std::string& file_name) {
  return {"Vanehold", "Are you sure you would like to remove \"" + file_name + "\"? "};
}

}  // namespace vh::presentation
