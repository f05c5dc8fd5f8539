#pragma once

// The paths of the service's web interface, as the client posts to them and the stand-in answers
// them. The names are the service's own and fixed: a misspelling ("samedile") included.
namespace vh::protocol {

inline constexpr const char* kTestConnectPath = "/interface/win/testconnect_d.php";

// Account: registration is unsigned, sign-in signed with the account name.
inline constexpr const char* kRegisterPath = "/interface/win/reguser_d.php";
inline constexpr const char* kSignInPath = "/interface/win/userlogin_d.php";

// The index and the change report: XML documents, signed with userid + pcid.
inline constexpr const char* kIndexPath = "/interface/win/getnewdata_d.php";
inline constexpr const char* kReportPath = "/interface/win/report_d.php";

// File contents and names.
inline constexpr const char* kSameContentPath = "/interface/win/checkwebsamedile_d.php";
inline constexpr const char* kUploadReportPath = "/interface/win/s3uplist_d.php";
inline constexpr const char* kKnownContentPath = "/interface/win/checklocalfileisupload_d.php";
inline constexpr const char* kRenameFilePath = "/interface/win/renamefile_d.php";
inline constexpr const char* kDeleteFilePath = "/interface/win/delonefile_d.php";

// Folders inside backup folders.
inline constexpr const char* kCreateFolderPath = "/interface/win/createfolder_d.php";
inline constexpr const char* kUpdateFolderPath = "/interface/win/updatefolder_d.php";
inline constexpr const char* kDeleteFolderPath = "/interface/win/delfolder_d.php";

// History: a file's versions and the recycle bin are XML documents like the index, signed with
// userid (+ folderid for the versions); the purges answer the account's bytes in use. Two of
// these names have no "_d": the service's own.
inline constexpr const char* kFileVersionsPath = "/interface/win/getfileversion.php";
inline constexpr const char* kDeletedFilesPath = "/interface/win/getdeletefile.php";
inline constexpr const char* kEmptyRecycleBinPath = "/interface/win/emptydeletefile_d.php";
inline constexpr const char* kPurgeDeletedFilePath = "/interface/win/emptydeletefile_onefile_d.php";

// The backup folders themselves.
inline constexpr const char* kAddBackupFolderPath = "/interface/win/addwatchdir_d.php";
inline constexpr const char* kBindBackupFolderPath = "/interface/win/bindwatchdir_d.php";
inline constexpr const char* kUnbindBackupFolderPath = "/interface/win/unbindwatchdir_d.php";
inline constexpr const char* kRemoveBackupFolderPath = "/interface/win/permanentdelfolder_d.php";
// The further folders a new user picks at the end of the first-run wizard, in one request.
inline constexpr const char* kCreateBackupFoldersPath = "/interface/win/createwatchdir_d.php";

// Sharing: folders shared with other accounts and their members, file links, contacts and
// groups, referral. The capital "L" and the two names without "_d" are the service's own.
inline constexpr const char* kJoinedSharesPath = "/interface/win/getothersharefolder_d.php";
inline constexpr const char* kShareItemsPath = "/interface/win/getshareitem_d.php";
inline constexpr const char* kUnshareFolderPath = "/interface/win/delsharefolder_d.php";
inline constexpr const char* kLeaveShareFolderPath = "/interface/win/Leavesharefolder_d.php";
inline constexpr const char* kShareFolderPath = "/interface/win/addsharefolder_d.php";
inline constexpr const char* kInvitePath = "/interface/win/sendmail_d.php";
inline constexpr const char* kRemoveMemberPath = "/interface/win/delsharefolderfriend_d.php";

inline constexpr const char* kLinksPath = "/interface/win/getlinkinfo_d.php";
inline constexpr const char* kLinkFilesPath = "/interface/win/getsharefile_d.php";
inline constexpr const char* kCheckLinkPath = "/interface/win/checkifshare_d.php";
inline constexpr const char* kUpdateLinkPath = "/interface/win/updatelinkinfo_d.php";
inline constexpr const char* kAddLinkFilePath = "/interface/win/addsharefile_d.php";
inline constexpr const char* kRemoveLinkFilePath = "/interface/win/delsharefile_d.php";
inline constexpr const char* kDeleteLinkPath = "/interface/win/dellinkinfo_d.php";

inline constexpr const char* kAddGroupPath = "/interface/win/addgroup_d.php";
inline constexpr const char* kRenameGroupPath = "/interface/win/renamegroup_d.php";
inline constexpr const char* kDeleteGroupPath = "/interface/win/delgroup_d.php";
inline constexpr const char* kAddContactPath = "/interface/win/addfriend_d.php";
inline constexpr const char* kEditContactPath = "/interface/win/editfriend_d.php";
inline constexpr const char* kDeleteContactPath = "/interface/win/delfriend_d.php";

inline constexpr const char* kReferralLinkPath = "/interface/win/getreferallink_d.php";
inline constexpr const char* kReferralStatusPath = "/interface/win/getreferralstatus.php";

// The public pages of shares and links: the service's address, this prefix, the token.
inline constexpr const char* kPublicFolderPrefix = "/folder/";
inline constexpr const char* kPublicFilePrefix = "/file/";

}  // namespace vh::protocol
