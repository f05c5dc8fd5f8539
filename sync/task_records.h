#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/busy_marks.h"

namespace vh::sync {

// Task records: plain values owned by whoever holds them (producer, list, then worker).
// `InTime` is the queuing time (seconds since the epoch here); no decision reads it.

struct TCreateFolderInfo {
  std::string guid, FolderName, ParentDir;
  double InTime = 0;
  int InCount = 0;
};

struct TRenameFolderInfo {
  std::string guid, OldFolderName, NewFolderName, ParentDir;
  double InTime = 0;
  int InCount = 0;
};

struct TDeleteFolderInfo {
  std::string guid, FolderName, ParentDir;
  double InTime = 0;
  int InCount = 0;
};

struct TRenameFileInfo {
  std::string guid, OldFileName, NewFileName, ParentDir;
  double InTime = 0;
  int InCount = 0;
  // The folder's id when the change was seen (empty when the index did not know it): the folder
  // may be renamed or moved before the worker runs, and the worker follows it.
  std::string folderid;
};

struct TDeleteFileInfo {
  std::string guid, FileName, ParentDir;
  double InTime = 0;
  int InCount = 0;
  // The folder's id when the change was seen (empty when the index did not know it): the folder
  // may be renamed or moved before the worker runs, and the worker follows it.
  std::string folderid;
};

struct TUploadFileInfo {
  std::string guid, FileName, ParentDir;
  // The folder's id when the upload was queued (empty for a folder without one yet): a rename
  // made elsewhere may move the folder here before the upload runs.
  std::string folderid;
  std::optional<platform::BusyMark> HMutex;  // the file's busy mark, held until the worker ends
  double InTime = 0;
  int InCount = 0;
  std::string Status;
};

struct TDownloadFileInfo {
  std::int64_t Userid = 0;
  std::string UserName, s3fileid, LocalFileMD5, folderid, FileName, FullFilename;
  std::int64_t version = 0;
  std::string act;
  std::int64_t filesize = 0;
  std::string lastmodifiedtime;
  std::string CheckSameMD5 = "N";
  std::int64_t pcid = 0;
  double InTime = 0;
  int InCount = 0;
  // Empty: FullFilename lies in a bound backup folder, whose index the download updates.
  // Otherwise a folder the user chose (a restore to another place, a shared file fetched): the
  // file goes below it and nothing is indexed.
  std::string ChosenFolder;
  // A version the user brings back (ChosenFolder is set: a backup folder's root or another
  // folder). Content there that is not LocalFileMD5 is moved aside under a conflict name, never
  // replaced; folders made for it are the user's, and in a backup folder the file then goes up
  // like one the user put there.
  bool Restore = false;
};

struct TSimpleFileSynchronizeInfo {
  std::string folderid, s3fileid, LocalFileMD5, FileName, ParentDir;
  std::int64_t version = 0;
  std::string act;
  std::int64_t filesize = 0;
  std::string CheckSameMD5 = "N";
  std::int64_t pcid = 0;
  double InTime = 0;
  int InCount = 0;
};

struct TCheckBothFileInfo : TSimpleFileSynchronizeInfo {};

struct TReportFileInfo {
  std::string s3fileid, folderid, FileName;
  std::int64_t version = 0;
  std::string act;
  std::int64_t filesize = 0;
  std::string lastmodifiedtime;
  std::int64_t pcid = 0;
  double InTime = 0;
  int InCount = 0;
};

struct TReportFolderInfo {
  std::string folderid, prefolderid, foldername, act, lastmodifiedtime;
  std::int64_t pcid = 0;
  double InTime = 0;
  int InCount = 0;
};

}  // namespace vh::sync
