#pragma once

#include <QIcon>

namespace vh::ui {

// The pictures of the contacts window's group list, drawn like the client's other pictures.
enum class GroupPicture {
  kAllContacts,  // two people
  kGroup,        // one person on a card
  kRecent,       // a clock
};
inline constexpr int kGroupPictureSize = 20;
QIcon GroupIcon(GroupPicture picture);

}  // namespace vh::ui
