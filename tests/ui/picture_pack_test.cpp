/*
 * Checks the pictures drawn for the tray icon and the button pictures loaded by name and state.
 * Tray pictures are drawn at each size in kTrayPictureSizes and converted to one pixel format, so
 * images compare by their pixels. The tests require a round, opaque picture of the exact size,
 * seven different pictures at each size, grey only for the disconnected picture, and an icon that
 * carries one pixmap per size equal to the drawn picture. Button pictures are looked up by a name
 * ending in a state digit together with a skin tag.
 */
#include "ui/picture_pack.h"

#include <gtest/gtest.h>

#include <QImage>

namespace vh::ui {
namespace {

using presentation::TrayIcon;

// The seven TrayIcon values that every test here goes through.
constexpr TrayIcon kAllPictures[] = {TrayIcon::Connected, TrayIcon::Disconnected, TrayIcon::Frame0,
                                     TrayIcon::Frame1,    TrayIcon::Frame2,       TrayIcon::Frame3,
                                     TrayIcon::Frame4};

QImage Picture(TrayIcon picture, int size) {
  return DrawTrayPicture(picture, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A pixel counts as grey when its red, green and blue are equal; alpha is ignored, so a fully
// transparent black corner also counts as grey.
bool AllGrey(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) return false;
    }
  return true;
}

TEST(PicturePackTest, EveryTrayPictureIsItsOwnAtEveryTraySize) {
  for (int size : kTrayPictureSizes) {
    std::vector<QImage> drawn;
    for (TrayIcon picture : kAllPictures) {
      const QImage image = Picture(picture, size);
      EXPECT_EQ(image.size(), QSize(size, size));
      // The centre pixel must be opaque; at size 16 that is pixel (8, 8).
      EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << "size " << size;
      EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "size " << size;  // a disc, corners left clear
      // Each picture is compared with every earlier picture of the same size, so the seven
      // pictures give 21 pairwise checks per size.
      for (const QImage& other : drawn) EXPECT_NE(image, other) << "size " << size;
      drawn.push_back(image);
    }
  }
}

TEST(PicturePackTest, OnlyTheDisconnectedPictureIsGrey) {
  for (int size : kTrayPictureSizes)
    for (TrayIcon picture : kAllPictures)
      EXPECT_EQ(AllGrey(Picture(picture, size)), picture == TrayIcon::Disconnected)
          << "picture " << static_cast<int>(picture) << " size " << size;
}

TEST(PicturePackTest, TheTrayIconHoldsAPictureDrawnForEachSize) {
  const QIcon icon = TrayPictureIcon(TrayIcon::Frame3);
  for (int size : kTrayPictureSizes) {
    // availableSizes lists only the sizes added to the icon, so a pixmap scaled from another size
    // would fail here; each pixmap must also match a freshly drawn picture.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    EXPECT_EQ(icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32),
              Picture(TrayIcon::Frame3, size));
  }
}

TEST(PicturePackTest, ButtonPicturesByNameAndStateKeepASelectedButtonsPicture) {
  // The trailing digit picks the state and is only found from 1 to 3; a name with no digit or with
  // 4 is not found. With the selected tag nothing is returned even for a known name, so the button
  // keeps the picture it already shows.
  struct Case {
    const char* name;
    int tag;
    bool found;
  } cases[] = {
      {"imgApply1", kSkinNormal, true},       {"imgApply2", kSkinHover, true},
      {"imgVHFolder3", kSkinNormal, true},    {"imgServiceState2", kSkinNormal, true},
      {"imgVHFolder1", kSkinSelected, false}, {"imgApply2", kSkinSelected, false},
      {"imgNothing1", kSkinNormal, false},    {"imgApply", kSkinNormal, false},
      {"imgApply4", kSkinNormal, false},
  };
  for (const Case& c : cases) {
    const std::optional<QPixmap> picture = LoadSkinImage(QString::fromLatin1(c.name), c.tag);
    EXPECT_EQ(picture.has_value(), c.found) << c.name << " tag " << c.tag;
    // A picture that is found must also be a loaded, non-null pixmap.
    if (picture) {
      EXPECT_FALSE(picture->isNull()) << c.name;
    }
  }
}

TEST(PicturePackTest, TheThreeStatesOfAButtonLookDifferent) {
  std::vector<QImage> states;
  for (const char* name : {"imgRecycleBin1", "imgRecycleBin2", "imgRecycleBin3"}) {
    // value() throws if a state is missing, which fails the test; each state must differ from the
    // ones before it.
    const QImage image = LoadSkinImage(QString::fromLatin1(name), kSkinNormal).value().toImage();
    for (const QImage& other : states) EXPECT_NE(image, other) << name;
    states.push_back(image);
  }
}

}  // namespace
}  // namespace vh::ui
