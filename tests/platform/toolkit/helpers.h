/*
 * Lets a test steer a window's run and look back at it. Recording logs each event that reaches
 * TakeEvent, offers it to onEvent, then hands it to the base dispatch; the other overrides call
 * their own hook or return Benign when none is set. ToolkitTest supplies the session and turns its
 * failures into test failures.
 */
#pragma once
// A window manager for tests: logs every event and lets a test hook in where it needs to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/toolkit.h"
#include "platform/toolkit/session.h"

namespace kv::tk::test {

struct Logged {
  int event;
  int field;
  int key;
  friend bool operator==(const Logged&, const Logged&) = default;
};

// Lets gtest print readable values when a comparison of logs fails.
inline std::ostream& operator<<(std::ostream& os, const Logged& l) {
  return os << "{" << l.event << "," << l.field << "," << l.key << "}";
}

class Recording : public WindowManager {
 public:
  std::function<Level(Window&)> onInit;
  std::function<Level(Window&)> onEvent;  // before the default dispatch
  std::function<Level(Window&)> onAccepted;
  std::function<Level(Window&)> onClose;
  std::function<Level(Window&)> onWindowEvent;
  std::function<Level(Window&)> onField;
  std::vector<Logged> log;

  Level Init(Window& w) override { return onInit ? onInit(w) : Level::Benign; }
  Level TakeEvent(Window& w) override {
    log.push_back({w.EventNo(), w.Field(), w.KeyCode()});
    if (onEvent) {
      Level l = onEvent(w);
      // Any level but Benign ends the event here, without the base dispatch.
      if (l != Level::Benign) return l;
    }
    return WindowManager::TakeEvent(w);
  }
  Level TakeAccepted(Window& w) override { return onAccepted ? onAccepted(w) : Level::Benign; }
  Level TakeCloseEvent(Window& w) override { return onClose ? onClose(w) : Level::Benign; }
  Level TakeWindowEvent(Window& w) override { return onWindowEvent ? onWindowEvent(w) : Level::Benign; }
  Level TakeFieldEvent(Window& w) override { return onField ? onField(w) : Level::Benign; }

  // The events of one kind, in order.
  std::vector<Logged> Only(int event) const {
    std::vector<Logged> out;
    for (const auto& l : log)
      if (l.event == event) out.push_back(l);
    return out;
  }
};

// A session whose agent failures fail the test.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.OnFailure([this](const std::string& m) {
      // The flag is read when the failure happens, so a test can set it after SetUp.
      if (!expectFailure) ADD_FAILURE() << m;
    });
    session.SetIdleLimit(std::chrono::milliseconds(2000));
  }
  // Clears the clock a test may have set, before the fixture's own clock is destroyed.
  void TearDown() override { SetClock(nullptr); }

  Session session;
  TestClock clock;
  bool expectFailure = false;
};

}  // namespace kv::tk::test
