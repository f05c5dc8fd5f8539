#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace vh::ui {

// The busy mark over a window's content while the window waits for the client: a ring of dots
// turning one step every 120 ms above a caption. Meanwhile the window's buttons and pictures
// are disabled, so nothing is asked twice; the window itself keeps drawing and moving.
class WaitingPanel : public QWidget {
  Q_OBJECT

 public:
  // A child of `host` that covers it, hidden until Start.
  explicit WaitingPanel(QWidget* host, const QString& caption = QStringLiteral("Loading..."));

  // Shows the mark and disables the enabled buttons of the host's window; a second Start
  // before End changes nothing.
  void Start();
  // Hides the mark and enables again exactly the buttons Start disabled.
  void End();
  bool running() const { return timer_.isActive(); }
  // What the mark says under the ring from now on.
  void SetCaption(const QString& caption) {
    caption_ = caption;
    update();
  }
  const QString& caption() const { return caption_; }
  int frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString caption_;
  QTimer timer_;
  int frame_ = 0;
  std::vector<QPointer<QAbstractButton>> disabled_;
};

}  // namespace vh::ui
