#pragma once

#include <string>

#include "app/share.h"
#include "presentation/notice_texts.h"

namespace vh::presentation {

// The texts of the shared folders window and the share options window, for the windows and
// the command line alike.

inline constexpr const char* kSharesRoot = "Shared Folders";
inline constexpr const char* kOwnShares = "Folders i own";
inline constexpr const char* kJoinedShares = "Folders i joined";
inline constexpr const char* kShareFailed = "We encountered an internal error. Please try again.";
inline constexpr const char* kShareCaption = "Vanehold - Share";
inline constexpr const char* kSharingCaption = "Vanehold - Sharing";
inline constexpr const char* kBadEmail = "The Email you entered is incorrect.";
inline constexpr const char* kNoDownloadPath = "Please choose a download path.";
// The lower-case captions of the download and leave messages, and the "Add" field's.
inline constexpr const char* kSharingLowerCaption = "Vanehold - sharing";
inline constexpr const char* kFriendCaption = "Vanehold - friend";
inline constexpr const char* kFriendFailedCaption = "Vanehold - Friend";
inline constexpr const char* kShareOptionCaption = "Shared Folder Option";
inline constexpr const char* kDownloadBrowseTitle = "Choose a download path";

// A joined folder in the tree: its name, then directly "(Invited by " + owner's name + ")".
std::string JoinedShareText(const index::TShareFoldInfo& share);
// A member in the member list: name + "(" + e-mail + ")".
std::string MemberText(const app::ShareMember& member);

// Asked before a share ends, before leaving another's share, and before a member is removed.
QuestionText UnshareQuestion();
QuestionText LeaveShareQuestion();
QuestionText RemoveMemberQuestion(const app::ShareMember& member);

}  // namespace vh::presentation
