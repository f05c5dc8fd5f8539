/*
 * Draws a translucent busy overlay over its host and freezes the window's buttons while it runs.
 * The timer doubles as the running flag. Start disables each enabled button in the window, records
 * it, raises the panel and starts the timer. End stops the timer, hides the panel and re-enables
 * only the recorded buttons. An event filter on the host keeps the panel the host's size.
 */
#include "ui/waiting_panel.h"

#include <QEvent>
#include <QPainter>

namespace vh::ui {
namespace {

constexpr int kFrameMs = 120;
constexpr int kDots = 12;
constexpr int kRingRadius = 16;
constexpr int kDotRadius = 3;

}  // namespace

WaitingPanel::WaitingPanel(QWidget* host, const QString& caption) : QWidget(host), caption_(caption) {
  setObjectName(QStringLiteral("WaitingPanel1"));
  setGeometry(host->rect());
  // The filter lets eventFilter see the host's resizes.
  host->installEventFilter(this);
  timer_.setInterval(kFrameMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // The frame counts 0 to 11 and wraps, and each step repaints.
    frame_ = (frame_ + 1) % kDots;
    update();
  });
  hide();
}

void WaitingPanel::Start() {
  if (running()) return;
  for (QAbstractButton* button : window()->findChildren<QAbstractButton*>()) {
    // Buttons that were already disabled are not recorded, so End does not enable a button that
    // was off before Start.
    if (!button->isEnabled()) continue;
    button->setEnabled(false);
    // QPointer turns a button deleted while waiting into null, and End skips it.
    disabled_.emplace_back(button);
  }
  frame_ = 0;
  // The geometry is set again in case the host changed size while the panel was hidden.
  setGeometry(parentWidget()->rect());
  raise();
  show();
  timer_.start();
}

void WaitingPanel::End() {
  timer_.stop();
  hide();
  for (const QPointer<QAbstractButton>& button : disabled_)
    if (button) button->setEnabled(true);
  disabled_.clear();
}

void WaitingPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(255, 255, 255, 210));
  // The ring sits 12 px above the middle to leave room for the caption below it.
  const QPointF centre(width() / 2.0, height() / 2.0 - 12);
  painter.setPen(Qt::NoPen);
  // The dot at the frame's step is darkest; the ones behind it fade.
  for (int dot = 0; dot < kDots; ++dot) {
    // Example: at frame 3, dot 3 has behind 0 and alpha 1.0, while dot 4 has behind 11 and alpha 1
    // − 0.8·11/11 = 0.2.
    const int behind = (frame_ - dot + kDots) % kDots;
    QColor colour(0x1e, 0x88, 0xe5);
    colour.setAlphaF(1.0 - 0.8 * behind / (kDots - 1));
    painter.setBrush(colour);
    painter.save();
    painter.translate(centre);
    painter.rotate(360.0 * dot / kDots);
    painter.drawEllipse(QPointF(0, -kRingRadius), kDotRadius, kDotRadius);
    painter.restore();
  }
  painter.setPen(QColor(0x45, 0x5a, 0x64));
  painter.drawText(QRectF(0, centre.y() + kRingRadius + 10, width(), 24), Qt::AlignHCenter | Qt::AlignTop, caption_);
}

bool WaitingPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // Returns the base result, so the host still gets its own resize.
  return QWidget::eventFilter(watched, event);
}

}  // namespace vh::ui
