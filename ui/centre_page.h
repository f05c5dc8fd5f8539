#pragma once

#include <QString>

namespace vh::ui {

// The pages of the service centre, in the order of its navigation column.
enum class CentrePage { VHFolder, Versions, Recycle, ShareFolders, ShareFiles, Option, Events, About };

// The page's name ("VHFolder", "About", ...) and its navigation picture.
QString PageName(CentrePage page);
QString NavigationControl(CentrePage page);

}  // namespace vh::ui
