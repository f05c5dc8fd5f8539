#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace vh::ui {

// The pages of the service centre, in the order of its navigation column; the referral page's
// picture is in the header.
enum class CentrePage { VHFolder, Versions, Recycle, ShareFolders, ShareFiles, Option, Events, About, ReferFriends };

// The page's name ("VHFolder", "About", ...) and its navigation picture.
QString PageName(CentrePage page);
// The page of a name, as PageName gives it (case included); nothing for another text.
std::optional<CentrePage> PageNamed(const QString& name);
QString NavigationControl(CentrePage page);

// Names a page's window and gives it the white ground every page stands on.
void DressPage(QWidget& page, const char* object_name, const char* caption);

}  // namespace vh::ui
