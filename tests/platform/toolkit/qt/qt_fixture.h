#pragma once
// The windowed backend under the offscreen platform: started once for a suite, windows run on
// their own threads as window procedures do, widgets checked and driven on the GUI thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/toolkit/qt/qt_backend.h"
#include "tests/platform/toolkit/helpers.h"

namespace kv::tk::test {

inline void StartOffscreen() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string error;
  ASSERT_TRUE(qt::Start(error)) << error;
}

// Runs check on the GUI thread until it holds; false when it never did within the limit.
inline bool OnGuiUntil(const std::function<bool()>& check, std::chrono::seconds limit = std::chrono::seconds(10)) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    bool held = false;
    qt::RunOnGui([&] { held = check(); });
    if (held) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

inline void OnGui(const std::function<void()>& fn) { qt::RunOnGui(fn); }

// A window procedure's thread: runs the window, joined at the end of the scope.
class ProcedureThread {
 public:
  explicit ProcedureThread(std::function<void()> body) : thread_(std::move(body)) {}
  ~ProcedureThread() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// A window manager whose log other threads may read while the window runs.
class SharedLog : public Recording {
 public:
  Level TakeEvent(Window& w) override {
    {
      std::lock_guard lock(mutex_);
      shared_.push_back({w.EventNo(), w.Field(), w.KeyCode()});
    }
    return Recording::TakeEvent(w);
  }
  std::vector<Logged> Shared() const {
    std::lock_guard lock(mutex_);
    return shared_;
  }
  bool Saw(int event, int field) const {
    for (const auto& l : Shared())
      if (l.event == event && l.field == field) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Logged> shared_;
};

class QtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartOffscreen(); }
  static void TearDownTestSuite() { qt::Stop(); }
  void SetUp() override {
    session.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
  }

  // The newest window shown, once it is the one of this procedure.
  int32_t Shown(const std::string& procedure) {
    int32_t handle = 0;
    OnGuiUntil([&] {
      QWidget* top = qt::TopWindow();
      if (!top || top->objectName().toStdString() != procedure || !top->isVisible()) return false;
      handle = qt::TopWindowHandle();
      return true;
    });
    return handle;
  }

  Session session;
};

}  // namespace kv::tk::test
