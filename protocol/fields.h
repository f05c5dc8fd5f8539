#pragma once

// The form field names of the web interface's requests. Which of them an endpoint signs, and in
// which order, is part of each typed call (web/) and of each endpoint (service/).
namespace vh::protocol::field {

inline constexpr const char* kUserId = "userid";       // the account number
inline constexpr const char* kComputerId = "pcid";     // the computer number
inline constexpr const char* kUserName = "username";   // the account name (an e-mail address)
inline constexpr const char* kDisplayName = "surname"; // Base64
inline constexpr const char* kPassword = "pwd";        // as typed; registration only
inline constexpr const char* kComputerName = "pcname"; // Base64
inline constexpr const char* kMac = "mac";
inline constexpr const char* kLanguage = "language";

inline constexpr const char* kFolderId = "folderid";
inline constexpr const char* kParentFolderId = "prefolderid";
inline constexpr const char* kFolderName = "foldername";  // Base64
inline constexpr const char* kFolderPath = "folderpath";  // Base64 of the local path
inline constexpr const char* kAct = "act";
inline constexpr const char* kSeen = "seen";
inline constexpr const char* kIsBackupFolder = "iswatcherdir";
// Base64 of "id|name|path*" for each new backup folder, one after another.
inline constexpr const char* kFolderList = "folderlist";

inline constexpr const char* kContentId = "s3fileid";  // the content's MD5
inline constexpr const char* kFileName = "filename";   // Base64
inline constexpr const char* kVersion = "version";
inline constexpr const char* kSize = "size";

inline constexpr const char* kLastDownload = "lastlogindate";
inline constexpr const char* kReportTime = "reporttime";

// Sharing (Base64 of UTF-8 where marked).
inline constexpr const char* kShareId = "sharefolderid";
inline constexpr const char* kShareAddress = "shareaddr";  // Base64 when a share is made
inline constexpr const char* kContactId = "friendid";
inline constexpr const char* kEmail = "email";             // Base64
inline constexpr const char* kInviterEmail = "youremail";  // Base64
inline constexpr const char* kInviterName = "yourname";    // Base64
inline constexpr const char* kShareUrl = "yoururl";        // Base64
inline constexpr const char* kInviteMessage = "yourmessage";  // Base64
inline constexpr const char* kShareName = "yoursharename";    // Base64
inline constexpr const char* kInviteeName = "sendname";       // Base64
inline constexpr const char* kInviteeEmail = "sendemail";     // Base64
inline constexpr const char* kLinkId = "linkinfoid";
inline constexpr const char* kLinkName = "linkname";  // Base64
inline constexpr const char* kLinkAddress = "linkaddr";
inline constexpr const char* kSummary = "summary";  // Base64
inline constexpr const char* kGroupId = "groupid";
inline constexpr const char* kGroupName = "gname";     // Base64
inline constexpr const char* kContactName = "fname";   // Base64
// Registration's optional code of the referral link the account came through; the client never
// sends it (the service's web site would): the stand-in's tests do.
inline constexpr const char* kReferral = "referral";

}  // namespace vh::protocol::field
