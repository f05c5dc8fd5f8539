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

}  // namespace vh::protocol
