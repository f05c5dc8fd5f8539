/*
 * Composes the sharing windows' labels and the questions asked before ending, leaving or trimming
 * a share.
 */
#include "presentation/share_texts.h"

namespace vh::presentation {

std::string JoinedShareText(const index::TShareFoldInfo& share) {
  return share.foldername + "(Invited by " + share.sSurname + ")";
}

std::string MemberText(const app::ShareMember& member) { return member.name + "(" + member.email + ")"; }

QuestionText UnshareQuestion() { return {"Vanehold-sharing", "Are you sure you would like to unshare this folder?"}; }

QuestionText LeaveShareQuestion() {
  return {"Vanehold-sharing", "Are you sure you would like to Leave this shared folder?"};
}

QuestionText RemoveMemberQuestion(const app::ShareMember& member) {
  // This caption capitalises "Sharing", unlike the other two questions, and the text ends with a
  // blank after the question mark.
  return {"Vanehold-Sharing", "Are you sure you would like to remove \"" + MemberText(member) + "\"? "};
}

}  // namespace vh::presentation
