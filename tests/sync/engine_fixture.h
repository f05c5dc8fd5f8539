/*
 * Builds a fixture holding a TaskEngine with its default limits and a WorkerProbe, plus helpers
 * that append one task of a given kind to the engine's list by name alone. The constructor hands
 * out the comparison slots, and tests then start the engine against the probe's workers. The
 * destructor lets the probe's held workers go before it stops and joins the engine's threads.
 * Tasks may be queued before or after the start.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sync/engine_start.h"
#include "tests/sync/worker_probe.h"

namespace vh::sync::testing {

// A real engine with the controller's start-up limits, served by probe workers.
class EngineTest : public ::testing::Test {
 public:
  EngineTest() {
    engine.SetDefaultLimits();
    // The controller gives the comparison workers their slots at start-up.
    engine.CheckBothFileSemaphore.Release(engine.nCheckBothFileThreadCount);
  }
  // Releasing the probe first lets any worker it still holds return, so JoinAll is not left
  // waiting on one.
  ~EngineTest() override {
    probe.AllowAll();
    engine.Threads.RequestStopAll();
    engine.Threads.JoinAll();
  }

  // Only the name and the parent directory are set; by default the parent is a path the tests
  // never create.
  void QueueUpload(const std::string& name, const std::string& dir = "/nonexistent") {
    TUploadFileInfo t;
    t.FileName = name;
    t.ParentDir = dir;
    engine.UploadFileList.Append(std::move(t));
  }
  void QueueCreateFolder(const std::string& name) {
    TCreateFolderInfo t;
    t.FolderName = name;
    engine.CreateFolderList.Append(std::move(t));
  }
  void QueueDownload(const std::string& name) {
    TDownloadFileInfo t;
    t.FileName = name;
    engine.DownloadFileList.Append(std::move(t));
  }
  void QueueDeleteFolder(const std::string& name) {
    TDeleteFolderInfo t;
    t.FolderName = name;
    engine.DeleteFolderList.Append(std::move(t));
  }
  void QueueDeleteFile(const std::string& name) {
    TDeleteFileInfo t;
    t.FileName = name;
    engine.DeleteFileList.Append(std::move(t));
  }
  // Both names are set to the one given, so each rename task is known by a single name.
  void QueueRenameFolder(const std::string& name) {
    TRenameFolderInfo t;
    t.OldFolderName = t.NewFolderName = name;
    engine.RenameFolderList.Append(std::move(t));
  }
  void QueueRenameFile(const std::string& name) {
    TRenameFileInfo t;
    t.OldFileName = t.NewFileName = name;
    engine.RenameFileList.Append(std::move(t));
  }
  void QueueSimple(const std::string& name) {
    TSimpleFileSynchronizeInfo t;
    t.FileName = name;
    engine.SimpleFileSynchronizeList.Append(std::move(t));
  }
  void QueueCheckBoth(const std::string& name) {
    TCheckBothFileInfo t;
    t.FileName = name;
    engine.CheckBothFileList.Append(std::move(t));
  }
  void QueueReportFile(const std::string& name) {
    TReportFileInfo t;
    t.FileName = name;
    engine.ReportFileList.Append(std::move(t));
  }
  void QueueReportFolder(const std::string& name) {
    TReportFolderInfo t;
    t.foldername = name;
    engine.ReportFolderList.Append(std::move(t));
  }

  WorkerProbe probe;  // outlives the engine, whose threads use it
  // Must stay declared after probe: members are destroyed in reverse order of declaration, so the
  // engine and its threads go first.
  TaskEngine engine;
};

}  // namespace vh::sync::testing
