// The modal loop: nesting, close vetoes, timers on the test clock, and events posted from
// other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "tests/platform/toolkit/helpers.h"

namespace kv::tk::test {
namespace {

using Loop = ToolkitTest;

// The script plays the user and the Recording logs what reaches each window, while the Level its
// callbacks return tells the loop how to go on. Pressing "Otwórz" opens the inner window from
// within the outer one's handler, so inner.Run nests inside outer.Run on one call stack.
// CurrentWindow follows that nesting: outer, inner, outer again, then null once both are closed.
TEST_F(Loop, NestedWindowsRunOnTheirThreadsStackAndTheOuterOneRegainsTheFocus) {
  Window outer("Outer", "Zewnętrzne");
  int open = outer.AddButton({4, 4, 40, 14}, "Otwórz");
  session.Add(Script().Window("Outer").Button("Otwórz").Window("Inner").Close().Window("Outer").Close());
  Recording om;
  int32_t innerHandle = 0;
  bool innerWasCurrent = false;
  // Everything in this handler happens while outer.Run is still in progress. The inner window has
  // to be closed, here by the script, before the handler can return and the outer loop can take
  // its next event.
  om.onAccepted = [&](Window& w) {
    EXPECT_EQ(w.Field(), open);
    EXPECT_EQ(CurrentWindow(), &outer);
    Window inner("Inner", "Wewnętrzne");
    inner.AddEntry({4, 4, 40, 10}, "A");
    Recording im;
    im.onInit = [&](Window& iw) {
      innerHandle = iw.Handle();
      innerWasCurrent = CurrentWindow() == &iw;
      return Level::Benign;
    };
    inner.Run(im);
    EXPECT_EQ(CurrentWindow(), &outer);
    return Level::Benign;
  };
  outer.Run(om);
  EXPECT_TRUE(innerWasCurrent);
  EXPECT_NE(innerHandle, 0);
  EXPECT_NE(innerHandle, outer.Handle());
  EXPECT_EQ(om.Only(kEventGainFocus).size(), 2u);  // when it opened, and when the inner one closed
  EXPECT_EQ(CurrentWindow(), nullptr);
  // The handle was copied out because the inner window is already destroyed here. Posting to a
  // handle whose window is gone returns false instead of failing harder.
  EXPECT_FALSE(PostEvent(innerHandle, kEventUser + 1));
}

TEST_F(Loop, AHandlerCanVetoAClose) {
  Window w("Dlg", "Okno");
  w.AddButton({4, 4, 40, 14}, "OK");
  session.Add(Script().Window("Dlg").Close().Close());
  Recording m;
  int asked = 0;
  // Notify from the close handler refuses the close and Benign lets it through. The first Close
  // step makes asked 1 and is vetoed, so the window is still there for the second, which makes it
  // 2 and ends Run.
  m.onClose = [&](Window&) { return ++asked == 1 ? Level::Notify : Level::Benign; };
  w.Run(m);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(session.ScriptDone());
}

TEST_F(Loop, InitCanRefuseToOpenAndKillStillRuns) {
  Window w("Dlg", "Okno");
  // Init returning Notify stops the window from opening: Run comes back without a single
  // TakeEvent, yet Kill is still called. Cleanup placed in Kill therefore has to cope with an Init
  // that refused.
  struct Refusing : WindowManager {
    bool killed = false;
    int events = 0;
    Level Init(Window&) override { return Level::Notify; }
    Level TakeEvent(Window&) override { return ++events, Level::Benign; }
    void Kill(Window&) override { killed = true; }
  } m;
  w.Run(m);
  EXPECT_TRUE(m.killed);
  EXPECT_EQ(m.events, 0);
}

TEST_F(Loop, TimersRunOnTheTestClockWithoutWaiting) {
  // No line of this test advances the clock. The loop moves it to each due time by itself, so a
  // timer of 50 fires at 50, 100 and 150 with no real delay.
  SetClock(&clock);
  Window w("Zegar", "Zegar");
  Recording m;
  int ticks = 0;
  int64_t at[3] = {};
  m.onInit = [&](Window& win) {
    win.SetTimer(50);
    return Level::Benign;
  };
  m.onWindowEvent = [&](Window&) {
    // The event is already in the log when this callback runs, so the last entry is the one being
    // handled.
    if (m.log.back().event == kEventTimer) {
      at[ticks] = clock.Now();
      // Fatal ends the loop from inside a handler, so no Close step is needed. It also bounds the
      // array: a fourth tick would write past at[2].
      if (++ticks == 3) return Level::Fatal;
    }
    return Level::Benign;
  };
  w.Run(m);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(at[0], 50);
  EXPECT_EQ(at[1], 100);
  EXPECT_EQ(at[2], 150);
}

TEST_F(Loop, AScriptCanLetATimerRunBeforeItsNextStep) {
  SetClock(&clock);
  Window w("Zegar", "Zegar");
  w.AddButton({4, 4, 40, 14}, "OK");
  // Timer(4) holds the Close step back until four timer events have run. With a timer of 100 that
  // puts the clock at 400 when the window closes.
  session.Add(Script().Window("Zegar").Timer(4).Close());
  Recording m;
  m.onInit = [&](Window& win) {
    win.SetTimer(100);
    return Level::Benign;
  };
  w.Run(m);
  EXPECT_EQ(m.Only(kEventTimer).size(), 4u);
  EXPECT_EQ(clock.Now(), 400);
}

TEST_F(Loop, TenThousandEventsPostedFromAnotherThreadArriveInOrder) {
  constexpr int kCount = 10000;
  Window w("Odbior", "Odbiór");
  std::vector<int64_t> got;
  std::thread poster;
  Recording m;
  // The poster starts in onInit, where the window already has a handle to post to. It captures a
  // copy of the handle because this local is gone once the callback returns, while the thread runs
  // on.
  m.onInit = [&](Window& win) {
    int32_t handle = win.Handle();
    poster = std::thread([handle] {
      for (int i = 0; i < kCount; ++i) EXPECT_TRUE(PostEvent(handle, kEventUser + 7, 0, i));
    });
    return Level::Benign;
  };
  m.onWindowEvent = [&](Window& win) {
    if (win.EventNo() == kEventUser + 7) {
      got.push_back(win.Current().value);
      // The window ends itself on the last expected event, so leaving the loop depends on all
      // 10000 arriving. Comparing each value with its index afterwards catches reordering and
      // duplicates as well.
      if (static_cast<int>(got.size()) == kCount) return Level::Fatal;
    }
    return Level::Benign;
  };
  w.Run(m);
  // Run may return while the thread is still finishing, and destroying a std::thread that was not
  // joined would terminate the process.
  poster.join();
  ASSERT_EQ(static_cast<int>(got.size()), kCount);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(got[static_cast<size_t>(i)], i);
}

TEST_F(Loop, AnEventPostedToAWindowWaitsWhileAModalWindowIsOpenAboveIt) {
  Window outer("Czekaj", "Czekaj");
  outer.AddButton({4, 4, 40, 14}, "Pytaj");
  session.Add(Script().Window("Czekaj").Button("Pytaj").Box("Pytanie").Timer(3).Close());
  Recording om;
  std::vector<int> innerSaw;
  int received = 0;
  om.onAccepted = [&](Window& w) {
    int32_t target = w.Handle();
    Window question("Question", "Pytanie");
    Recording qm;
    std::thread poster;
    qm.onInit = [&](Window& q) {
      q.SetTimer(10);
      poster = std::thread([target] {
        for (int i = 1; i <= 3; ++i) PostEvent(target, kEventUser + i);
      });
      // Joining inside onInit guarantees that all three events are queued for the outer window
      // before the question handles its first event. The three timer ticks in the script then give
      // the question's loop time in which it could wrongly receive them.
      poster.join();
      return Level::Benign;
    };
    qm.onEvent = [&](Window& q) {
      if (q.EventNo() >= kEventUser) innerSaw.push_back(q.EventNo());
      return Level::Benign;
    };
    question.Run(qm);
    return Level::Benign;
  };
  om.onWindowEvent = [&](Window& w) {
    // The script has no Close step for the outer window, so it ends only when the third held event
    // is delivered, after the question has closed.
    if (w.EventNo() >= kEventUser && ++received == 3) return Level::Fatal;
    return Level::Benign;
  };
  SetClock(&clock);
  outer.Run(om);
  EXPECT_TRUE(innerSaw.empty());
  EXPECT_EQ(received, 3);
  auto users = om.Only(kEventUser + 1);
  ASSERT_EQ(users.size(), 1u);
}

TEST_F(Loop, TheTimeANestedWindowWasOpenDoesNotCountAsTheOuterOneIdling) {
  // A slow job in a nested window (as a printer job in its wait dialog) outlasts the idle limit;
  // the outer window then still waits its full limit for what is posted to it.
  session.SetIdleLimit(std::chrono::milliseconds(150));
  Window outer("Outer", "Zewnętrzne");
  outer.AddButton({4, 4, 40, 14}, "Drukuj");
  session.Add(Script().Window("Outer").Button("Drukuj"));
  // The thread is declared outside the handler because it outlives the nested window: it still
  // posts to the outer one after the dialog has ended.
  std::thread job;
  Recording om;
  om.onAccepted = [&](Window& w) {
    int32_t target = w.Handle();
    Window wait("Wait", "Proszę czekać");
    Recording wm;
    wm.onInit = [&](Window& ww) {
      int32_t dialog = ww.Handle();
      // Progress every 80 ms keeps the dialog busy; the end comes after 240 ms.
      job = std::thread([dialog, target] {
        for (int i = 1; i <= 3; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(80));
          PostEvent(dialog, kEventUser + i);
        }
        // The last post comes about 300 ms after the start, twice the limit of 150. The dialog
        // closes at about 240, so the outer window itself waits only some 60 ms. Each 80 ms gap in
        // the dialog is below the limit too.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        PostEvent(target, kEventUser + 9);
      });
      return Level::Benign;
    };
    wm.onWindowEvent = [](Window& ww) { return ww.EventNo() == kEventUser + 3 ? Level::Fatal : Level::Benign; };
    wait.Run(wm);
    return Level::Benign;
  };
  om.onWindowEvent = [](Window& w) { return w.EventNo() == kEventUser + 9 ? Level::Fatal : Level::Benign; };
  outer.Run(om);
  job.join();
  EXPECT_EQ(om.Only(kEventUser + 9).size(), 1u);
  EXPECT_TRUE(session.Failures().empty());
}

TEST_F(Loop, EachThreadRunsItsOwnWindows) {
  // Two threads each open a window and nest a second one; their scenes interleave.
  session.Add(Script()
                  .Window("A1").Button("Dalej")
                  .Window("B1").Button("Dalej")
                  .Window("A2").Close()
                  .Window("B2").Close()
                  .Window("A1").Close()
                  .Window("B1").Close());
  // The lambda captures nothing and gets its own name and its own vector, so the two threads share
  // no test data and need no lock. The vectors are read after both joins.
  auto run = [](std::string name, std::vector<std::string>* seen) {
    Window w(name + "1", name + "1");
    w.AddButton({4, 4, 40, 14}, "Dalej");
    Recording m;
    m.onAccepted = [&](Window&) {
      Window inner(name + "2", name + "2");
      Recording im;
      im.onInit = [&](Window&) {
        seen->push_back(CurrentWindow()->Procedure());
        return Level::Benign;
      };
      inner.Run(im);
      seen->push_back(CurrentWindow()->Procedure());
      return Level::Benign;
    };
    w.Run(m);
  };
  std::vector<std::string> a, b;
  std::thread ta(run, "A", &a), tb(run, "B", &b);
  ta.join();
  tb.join();
  EXPECT_EQ(a, (std::vector<std::string>{"A2", "A1"}));
  EXPECT_EQ(b, (std::vector<std::string>{"B2", "B1"}));
  EXPECT_TRUE(session.ScriptDone());
}

// A hidden window: its loop, timer and posted events run as usual, while the user agent never
// sees it (no step taken, nothing in the transcript) and a window it opens is seen as usual.
TEST_F(Loop, AHiddenWindowRunsUnseenAndWhatItOpensIsSeen) {
  SetClock(&clock);
  std::vector<std::string> seen;
  // One transcript entry is expected in the end, the one for the box. An entry for the hidden
  // window would raise the count or contain its title.
  session.SetTranscript([&](const std::string& t) { seen.push_back(t); });
  // Steps for the hidden window stay unused; the box it opens takes its own.
  session.Add(Script().Box("Pytanie").Answer("Tak"));
  session.Add(Script().Window("Ukryte").Close().Press("Esc"));
  Window w("Ukryte", "Ukryte okno");
  w.AddButton({4, 4, 40, 14}, "Przerwij", kKeyEsc);
  w.SetWindowHidden(true);
  std::thread poster;
  int boxAnswer = 0;
  bool rehideRefused = false;
  Recording m;
  m.onInit = [&](Window& win) {
    // Whether a window is hidden is fixed once it is open: changing it throws std::logic_error,
    // which is caught here so that the run can go on.
    try {
      win.SetWindowHidden(false);
    } catch (const std::logic_error&) {
      rehideRefused = true;
    }
    win.SetTimer(100);
    int32_t handle = win.Handle();
    poster = std::thread([handle] { EXPECT_TRUE(PostEvent(handle, kEventUser + 5)); });
    return Level::Benign;
  };
  m.onWindowEvent = [&](Window& win) {
    if (win.EventNo() == kEventUser + 5) {
      kv::MessageBoxSpec box;
      box.title = "Pytanie";
      box.text = "Dalej?";
      box.buttons = kButtonYes | kButtonNo;
      boxAnswer = MessageBox(box);
    }
    // The posted event comes from another thread in real time, so any number of ticks may pass
    // before it. The window therefore waits for both the third tick and the answer, and the checks
    // below accept more than three ticks: five would mean a clock at 500.
    if (win.EventNo() == kEventTimer && m.Only(kEventTimer).size() >= 3 && boxAnswer != 0) return Level::Fatal;
    return Level::Benign;
  };
  w.Run(m);
  poster.join();
  EXPECT_TRUE(rehideRefused) << "an open window keeps how it was opened";
  EXPECT_TRUE(w.IsWindowHidden());
  EXPECT_EQ(m.Only(kEventUser + 5).size(), 1u);
  EXPECT_GE(m.Only(kEventTimer).size(), 3u);
  EXPECT_EQ(clock.Now(), 100 * static_cast<int64_t>(m.Only(kEventTimer).size())) << "the timer ran on the clock";
  EXPECT_TRUE(m.Only(kEventCloseWindow).empty()) << "no step of its scene reached it";
  EXPECT_EQ(boxAnswer, kButtonYes);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("Dalej?"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[0].find("Ukryte okno"), std::string::npos) << seen[0];
  EXPECT_FALSE(session.ScriptDone()) << "the hidden window's scene is left";

  // Its popup menu has nobody to choose in it.
  Window m2("Ukryte2", "Ukryte okno");
  m2.SetWindowHidden(true);
  int chosen = -1;
  Recording mm;
  mm.onInit = [&](Window& win) {
    // Posting to itself delays the menu until the loop handles events, so Ask is called from an
    // event handler and not from onInit.
    win.Post(kEventUser + 1);
    return Level::Benign;
  };
  mm.onWindowEvent = [&](Window& win) {
    if (win.EventNo() != kEventUser + 1) return Level::Benign;
    // Ask returns 0, nothing chosen, instead of waiting for a user. The start value of -1 tells
    // that result from a call that never happened.
    chosen = PopupMenu("Jeden|Dwa").Ask();
    return Level::Fatal;
  };
  m2.Run(mm);
  EXPECT_EQ(chosen, 0);
}

TEST_F(Loop, AHiddenWindowThatNothingReachesFailsWithoutBeingRendered) {
  expectFailure = true;
  // With no timer, post or script step, nothing can reach this window. The idle limit is what ends
  // Run: it records one failure and leaves the window closed.
  session.SetIdleLimit(std::chrono::milliseconds(60));
  Window w("Ukryte", "Ukryte okno");
  w.AddButton({4, 4, 40, 14}, "Przerwij");
  w.SetWindowHidden(true);
  Recording m;
  w.Run(m);
  auto failures = session.Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("hidden window \"Ukryte okno\" (Ukryte) idle"), std::string::npos) << failures[0];
  // The button's caption would turn up in the message if the window's contents had been rendered
  // for it.
  EXPECT_EQ(failures[0].find("Przerwij"), std::string::npos) << "never rendered: " << failures[0];
  EXPECT_FALSE(w.IsOpen());
}

TEST_F(Loop, TheFirstThreadIsKnown) {
  EXPECT_TRUE(IsFirstThread());
  // Starting from true means that false can come only from the other thread's call.
  bool other = true;
  std::thread([&] { other = IsFirstThread(); }).join();
  EXPECT_FALSE(other);
}

}  // namespace
}  // namespace kv::tk::test
