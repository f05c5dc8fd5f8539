/*
 * Maps each service centre page to its stable name and to its navigation picture's object name,
 * and gives every page its white background. PageNamed inverts PageName by searching.
 */
#include "ui/centre_page.h"

namespace vh::ui {

QString PageName(CentrePage page) {
  switch (page) {
    case CentrePage::VHFolder: return QStringLiteral("VHFolder");
    case CentrePage::Versions: return QStringLiteral("Versions");
    case CentrePage::Recycle: return QStringLiteral("Recycle");
    case CentrePage::ShareFolders: return QStringLiteral("ShareFolders");
    case CentrePage::ShareFiles: return QStringLiteral("ShareFiles");
    case CentrePage::Option: return QStringLiteral("Option");
    case CentrePage::Events: return QStringLiteral("Events");
    case CentrePage::About: return QStringLiteral("About");
    case CentrePage::ReferFriends: return QStringLiteral("ReferFriends");
  }
  // Reached only for a value outside the nine enumerators, which gets an empty name.
  return {};
}

std::optional<CentrePage> PageNamed(const QString& name) {
  // A linear search against PageName, so the match is exact and case-sensitive: "About" finds the
  // page, while "about" gives nothing.
  for (CentrePage page : {CentrePage::VHFolder, CentrePage::Versions, CentrePage::Recycle, CentrePage::ShareFolders,
                          CentrePage::ShareFiles, CentrePage::Option, CentrePage::Events, CentrePage::About,
                          CentrePage::ReferFriends})
    if (PageName(page) == name) return page;
  return std::nullopt;
}

QString NavigationControl(CentrePage page) {
  switch (page) {
    case CentrePage::VHFolder: return QStringLiteral("imgVHFolder");
    case CentrePage::Versions: return QStringLiteral("imgPreviousVersions");
    case CentrePage::Recycle: return QStringLiteral("imgRecycleBin");
    case CentrePage::ShareFolders: return QStringLiteral("imgSharedFolders");
    case CentrePage::ShareFiles: return QStringLiteral("imgShareFiles");
    case CentrePage::Option: return QStringLiteral("imgOption");
    case CentrePage::Events: return QStringLiteral("imgRecenEvents");
    // The About page is reached through the service-state picture.
    case CentrePage::About: return QStringLiteral("imgServiceState");
    case CentrePage::ReferFriends: return QStringLiteral("imgReferFriends");
  }
  return {};
}

void DressPage(QWidget& page, const char* object_name, const char* caption) {
  page.setObjectName(QString::fromLatin1(object_name));
  page.setWindowTitle(QString::fromLatin1(caption));
  // Without auto-fill, the palette's Window colour would not be painted and the page would show
  // its parent's background.
  page.setAutoFillBackground(true);
  QPalette colours = page.palette();
  colours.setColor(QPalette::Window, Qt::white);
  page.setPalette(colours);
}

}  // namespace vh::ui
