#pragma once

#include "presentation/tray_presenter.h"
#include "tests/app/controller_test_fixture.h"
#include "tests/support/recording_shell.h"

namespace vh::presentation {

// A controller whose events the tray presenter shows on a recording shell.
class PresentedControllerTest : public app::ControllerTest {
 protected:
  PresentedControllerTest() {
    subscription_ = events.Subscribe([this](const app::ClientEvent& e) { presenter.OnEvent(e); });
  }
  ~PresentedControllerTest() override { events.Unsubscribe(subscription_); }

  test::RecordingShell shell;
  TrayPresenter presenter{shell, [this](std::uint64_t id, bool yes) { controller->AnswerQuestion(id, yes); }};

 private:
  int subscription_ = 0;
};

}  // namespace vh::presentation
