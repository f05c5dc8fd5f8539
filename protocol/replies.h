#pragma once

#include <cstddef>

// Status codes (line 0) and line numbers of the web interface's text replies.
namespace vh::protocol {

namespace status {
inline constexpr const char* kFailed = "0";
inline constexpr const char* kAccepted = "1";
inline constexpr const char* kFinalRefusal = "9";  // decided: no (a check's "no" included)
inline constexpr const char* kSignInRefused = "98";
inline constexpr const char* kSignInRefusedOld = "200";  // older services' "98"
}  // namespace status

// Registration of a taken name: "0", lines 1 to 4 empty, this code on line 5.
inline constexpr std::size_t kAccountExistsLine = 5;
inline constexpr const char* kAccountExistsCode = "1062";

// The 29-line reply of a successful sign-in or registration.
namespace account_line {
inline constexpr std::size_t kAccountNumber = 1;
inline constexpr std::size_t kComputerNumber = 2;
inline constexpr std::size_t kPublicKey = 3;
inline constexpr std::size_t kPrivateKey = 4;
inline constexpr std::size_t kUserType = 5;
inline constexpr std::size_t kRegistrationTime = 6;
inline constexpr std::size_t kQuotaGib = 7;
inline constexpr std::size_t kSetupCode = 9;
inline constexpr std::size_t kUpdaterVersion = 11;
inline constexpr std::size_t kAppVersion = 12;
inline constexpr std::size_t kUpdaterMd5 = 13;
inline constexpr std::size_t kAppMd5 = 14;
inline constexpr std::size_t kLanguageVersion = 15;
inline constexpr std::size_t kLanguageMd5 = 16;
inline constexpr std::size_t kShellExt32Version = 17;
inline constexpr std::size_t kShellExt32Md5 = 18;
inline constexpr std::size_t kShellExt64Version = 19;
inline constexpr std::size_t kShellExt64Md5 = 20;
inline constexpr std::size_t kMainDbMd5 = 21;
inline constexpr std::size_t kShellDbMd5 = 22;
inline constexpr std::size_t kBytesInUse = 23;
inline constexpr std::size_t kDisplayName = 24;  // Base64; of "nil" when there is none
inline constexpr std::size_t kContextMenu32Version = 25;
inline constexpr std::size_t kContextMenu32Md5 = 26;
inline constexpr std::size_t kContextMenu64Version = 27;
inline constexpr std::size_t kContextMenu64Md5 = 28;
inline constexpr std::size_t kCount = 29;
}  // namespace account_line

// The upload report's reply: line 0 the code (1 to 6).
namespace upload_line {
inline constexpr std::size_t kConflictName = 1;  // code 6: Base64 of the client copy's new name
inline constexpr std::size_t kVersion = 2;
inline constexpr std::size_t kAct = 3;
inline constexpr std::size_t kTime = 4;
inline constexpr std::size_t kKeptTime = 5;       // code 6: the kept version's time
inline constexpr std::size_t kKeptContentId = 6;  // code 6: the kept version's content
inline constexpr int kConflictCode = 6;
}  // namespace upload_line

// A folder creation refused because the parent has a live folder of the name: "9", its id here.
inline constexpr std::size_t kExistingFolderLine = 1;
// A folder deletion's "1" is followed by the ids of folders kept for changes made elsewhere.
inline constexpr std::size_t kFirstKeptFolderLine = 1;

// A purge's reply: line 0 the account's bytes in use afterwards, in decimal. "0" is failure, so a
// purge that leaves nothing stored cannot be told from a refusal.
inline constexpr std::size_t kUsedBytesLine = 0;

// Sharing's "1" that makes something (a share, a contact, a group) carries its new id here; the
// referral link's "1" carries the link's path on the service.
inline constexpr std::size_t kNewIdLine = 1;
inline constexpr std::size_t kReferralPathLine = 1;

// The probe's whole answer when the service is up.
inline constexpr const char* kProbeAnswer = "1";

}  // namespace vh::protocol
