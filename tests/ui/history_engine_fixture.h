#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/client_api.h"
#include "app/engine_host.h"
#include "base/digest.h"
#include "store/ini_file.h"
#include "tests/app/controller_test_fixture.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/service_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

// The whole client on its own thread, signed up to the real stand-in service and through its
// first synchronisation, so that the files the test writes in the default folder are sent as
// they would be on a desktop; the pages get its real commands, and the test answers the
// questions and the folder browser.
class HistoryEngineTest : public ::testing::Test {
 protected:
  static constexpr auto kServiceLimit = std::chrono::seconds(60);

  void SetUp() override {
    store::IniFile ini(data.PathOf("VHConfig.ini"));
    ini.Write("Service", "URL", service.Url());
    ini.Write("Service", "S3", service.S3Url());
    ini.Write("Service", "CAFile", service.CertPath());
    ASSERT_TRUE(ini.Save());
    host = std::make_unique<app::EngineHost>(app::EngineHost::Setup{
        data.Path(), data.PathOf("busy"), "VHFolder.ico", &notifier, [] { return std::string(app::kTestMachineKey); }});
    host->events().Subscribe([this](const app::ClientEvent& event) {
      if (const auto* phase = std::get_if<app::PhaseChanged>(&event); phase && phase->phase == app::Phase::kRunning)
        running = true;
    });
    host->Create();
    host->Start();
    ASSERT_EQ(app::Await<app::AccountOutcome>([&](auto done) {
                host->api().Register({"ann@example.com", "Ann", "annpassword1", "DESK"}, done);
              }).result,
              app::AccountResult::kSignedIn);
    host->Connect();
    ASSERT_TRUE(Within([&] { return running.load(); })) << "the first synchronisation did not finish";
    commands = CommandsOf(host->api(), {});
    questions.choose_folder = [this](QWidget*, const QString& title) {
      browser_titles.push_back(title);
      return QString::fromStdString(chosen);
    };
    questions.ask = [this](QWidget*, const presentation::QuestionText& question, QMessageBox::Icon icon) {
      asked.push_back(question.caption + "|" + question.text);
      icons.push_back(icon);
      return answer;
    };
  }

  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(widget)) delete widget;
    host.reset();
  }

  // Keeps the GUI's events flowing while it waits.
  template <typename Condition>
  static bool Within(Condition condition, std::chrono::milliseconds limit = kServiceLimit) {
    return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
  }

  std::string Folder() const { return home.Path() + "/Desktop/My VaneHold"; }
  std::string PathOf(const std::string& name) const { return Folder() + "/" + name; }

  std::vector<app::FileVersion> VersionsOf(const std::string& path) {
    return app::Await<app::HistoryListing>([&](auto done) { host->api().ListVersions(path, done); }).rows;
  }
  std::vector<app::FileVersion> DeletedFiles() {
    return app::Await<app::HistoryListing>([&](auto done) { host->api().ListDeletedFiles(done); }).rows;
  }

  // Writes the files and waits until the service holds each one's content as its newest version.
  void WriteVersions(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, content] : files) {
      const std::string path = PathOf(name);
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }
    for (const auto& [name, content] : files) {
      const std::string path = PathOf(name);
      const std::string id = base::MD5Hex(content);
      ASSERT_TRUE(Within([&] {
        const auto versions = VersionsOf(path);
        return !versions.empty() && versions.back().object_id == id;
      })) << name << " was not sent";
    }
  }
  void WriteVersion(const std::string& name, const std::string& content) { WriteVersions({{name, content}}); }
  // Deletes the files and waits until the service has them in the recycle bin.
  void DeleteFiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) std::filesystem::remove(PathOf(name));
    ASSERT_TRUE(Within([&] {
      std::size_t found = 0;
      for (const app::FileVersion& file : DeletedFiles())
        found += std::count(names.begin(), names.end(), file.file_name);
      return found == names.size();
    })) << "not every file reached the recycle bin";
  }

  static std::vector<QMessageBox*> Messages() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget);
          box && box->isVisible() && box->objectName() == QStringLiteral("historyMessage"))
        boxes.push_back(box);
    return boxes;
  }
  // "caption|text" of the one message on screen, which is closed; empty when none is shown.
  static std::string TakeMessage(QMessageBox::Icon* icon = nullptr) {
    const auto boxes = Messages();
    if (boxes.size() != 1) return boxes.empty() ? std::string() : "several messages";
    if (icon) *icon = boxes[0]->icon();
    const std::string shown = boxes[0]->windowTitle().toStdString() + "|" + boxes[0]->text().toStdString();
    delete boxes[0];
    return shown;
  }

  test::TempDir home;
  test::ScopedEnv home_env{"HOME", home.Path()};
  test::ScopedEnv config_home{"XDG_CONFIG_HOME", home.MakeDir(".config")};
  test::TempDir data;
  test::ServiceProcess service;
  platform::NoopShellNotifier notifier;
  std::atomic<bool> running{false};
  std::unique_ptr<app::EngineHost> host;
  TrayCommands commands;
  UserQuestions questions;
  std::string chosen;  // what the folder browser returns
  bool answer = false;
  std::vector<QString> browser_titles;
  std::vector<std::string> asked;
  std::vector<QMessageBox::Icon> icons;
};

}  // namespace vh::ui
