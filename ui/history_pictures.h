#pragma once

#include <QIcon>
#include <QPixmap>

#include <string_view>

namespace vh::ui {

// The pictures of the history pages' trees and detail panel, drawn like the rest of the client's
// pictures so that they look the same on any desktop, themed or not.

inline constexpr int kNodePictureSize = 16;
inline constexpr int kEventPictureSize = 24;
inline constexpr int kDetailPictureSize = 32;

// The root of the folder trees: the client's cloud.
QIcon RootNodeIcon();
// A backup folder, or a folder on disk.
QIcon FolderNodeIcon();
// A file: a sheet whose band is coloured by the kind of file its name tells (documents,
// pictures, music, video, anything else).
QPixmap DrawFilePicture(std::string_view file_name, int size = kNodePictureSize);
QIcon FileNodeIcon(std::string_view file_name);

// The events tree's pictures by number: 0 every event, 1 folders, 2 files, 3 added, 4 changed
// (edited or renamed), 5 deleted, 6 restored, 8 downloaded.
QPixmap DrawEventPicture(int picture, int size = kEventPictureSize);
// The detail panel's picture of an event: a folder or a file.
QPixmap DrawEventSubjectPicture(bool folder);

}  // namespace vh::ui
