/*
 * Tests EventLoop, which delivers posted messages and numbered timer ticks to the handlers set on
 * it. With a ManualClock, time moves only through Advance, which fires due timers in time order
 * and delivers the messages they post before the next tick. ProcessPosted and ProcessDue run one
 * pass by hand. With the default clock, Run drives real timers on the calling thread until Quit.
 * Post and StartTimer may come from other threads and wake the loop.
 */
#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vh::platform {
namespace {

using std::chrono::milliseconds;

// Records what a loop delivers as "m<id>" for messages and "t<id>" for timer ticks.
struct Recorder {
  std::vector<std::string> events;

  void Attach(EventLoop& loop) {
    loop.SetMessageHandler(
        [this](const Message& m) { events.push_back("m" + std::to_string(m.id)); });
    loop.SetTimerHandler([this](int id) { events.push_back("t" + std::to_string(id)); });
  }
};

// ProcessPosted takes only the messages queued when it starts, so a post made inside a handler
// waits for the next call. It returns the number delivered.
TEST(EventLoopTest, ProcessPostedDeliversInOrderOnlyWhatWasQueued) {
  EventLoop loop(ManualClock{});
  std::vector<Message> seen;
  loop.SetMessageHandler([&](const Message& m) {
    seen.push_back(m);
    if (m.id == 2) loop.Post({9, 0, 0});  // posted while delivering: waits for the next call
  });
  loop.Post({1, 10, -10});
  loop.Post({2, 20, -20});
  loop.Post({3, 30, -30});

  EXPECT_EQ(loop.ProcessPosted(), 3u);
  ASSERT_EQ(seen.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].id, i + 1);
    EXPECT_EQ(seen[i].wparam, (i + 1) * 10);
    EXPECT_EQ(seen[i].lparam, -(i + 1) * 10);
  }
  EXPECT_EQ(loop.ProcessPosted(), 1u);
  EXPECT_EQ(seen.back().id, 9);
  EXPECT_EQ(loop.ProcessPosted(), 0u);
}

TEST(EventLoopTest, TimersFireInTimeOrderAsOftenAsDue) {
  // Over 455 ms: 1003 fires at 100 and 200, 1005 at 250, 1003 at 300 and 400, and 1010 at 449. The
  // next 1003 tick, at 500, falls outside the range.
  const std::vector<std::string> expected = {"t1003", "t1003", "t1005", "t1003", "t1003", "t1010"};
  // One big step and many small ones see the same ticks.
  for (const milliseconds step : {milliseconds(450), milliseconds(50), milliseconds(7)}) {
    SCOPED_TRACE(step.count());
    EventLoop loop(ManualClock{});
    Recorder recorder;
    recorder.Attach(loop);
    loop.StartTimer(1003, milliseconds(100));
    loop.StartTimer(1005, milliseconds(250));
    loop.StartTimer(1010, milliseconds(449));
    // Steps stop before passing 455 ms: 450 once, 50 nine times to 450, or 7 sixty-five times to
    // 455. All three reach 449.
    for (milliseconds passed{0}; passed + step <= milliseconds(455); passed += step) {
      loop.Advance(step);
    }
    EXPECT_EQ(recorder.events, expected);
  }
}

TEST(EventLoopTest, RestartingATimerStartsItsIntervalAnew) {
  EventLoop loop(ManualClock{});
  Recorder recorder;
  recorder.Attach(loop);
  loop.StartTimer(1, milliseconds(100));
  loop.Advance(milliseconds(90));
  // Restarting at 90 ms moves the tick to 190, so nothing fires at 100 or at 180.
  loop.StartTimer(1, milliseconds(100));
  loop.Advance(milliseconds(90));
  EXPECT_TRUE(recorder.events.empty());
  loop.Advance(milliseconds(10));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"t1"});
  EXPECT_TRUE(loop.TimerActive(1));
}

TEST(EventLoopTest, HandlersKillAndRestartTimersReentrantly) {
  EventLoop loop(ManualClock{});
  std::vector<std::string> events;
  int ticks_of_1 = 0;
  loop.SetTimerHandler([&](int id) {
    events.push_back("t" + std::to_string(id));
    if (id == 1 && ++ticks_of_1 == 3) loop.KillTimer(1);  // hides on the third tick
    if (id == 2) {
      loop.KillTimer(3);                     // 3 was due in the same step: never fires
      loop.StartTimer(2, milliseconds(50));  // ticks faster from now on
    }
  });
  loop.StartTimer(1, milliseconds(100));
  loop.StartTimer(2, milliseconds(120));
  loop.StartTimer(3, milliseconds(130));
  // Over 1000 ms: 1 fires at 100, then 2 at 120 kills 3 and reschedules itself for 170. Then come
  // 1 at 200 and 2 at 220, and 1 stops after its tick at 300.
  loop.Advance(milliseconds(1000));

  EXPECT_EQ(ticks_of_1, 3);
  EXPECT_FALSE(loop.TimerActive(1));
  EXPECT_FALSE(loop.TimerActive(3));
  EXPECT_TRUE(loop.TimerActive(2));
  // 2 ticks at 120, then every 50 ms: 170, 220, ..., 970 => 18 ticks.
  EXPECT_EQ(std::count(events.begin(), events.end(), "t2"), 18);
  EXPECT_EQ(std::count(events.begin(), events.end(), "t3"), 0);
  const std::vector<std::string> start(events.begin(), events.begin() + 5);
  EXPECT_EQ(start, (std::vector<std::string>{"t1", "t2", "t2", "t1", "t2"}));
}

TEST(EventLoopTest, MessagesPostedByATimerAreDeliveredBeforeTheNextTick) {
  EventLoop loop(ManualClock{});
  Recorder recorder;
  loop.SetMessageHandler(
      [&](const Message& m) { recorder.events.push_back("m" + std::to_string(m.id)); });
  loop.SetTimerHandler([&](int id) {
    recorder.events.push_back("t" + std::to_string(id));
    // Each tick posts id + 1, which is delivered before any later tick due within the same
    // Advance: 10 at 100, 20 at 160, 10 at 200 and 10 at 300.
    loop.Post({id + 1});
  });
  loop.StartTimer(10, milliseconds(100));
  loop.StartTimer(20, milliseconds(160));
  loop.Advance(milliseconds(300));
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"t10", "m11", "t20", "m21", "t10", "m11", "t10", "m11"}));
}

TEST(EventLoopTest, ZeroIntervalCannotSpin) {
  EventLoop loop(ManualClock{});
  int ticks = 0;
  loop.SetTimerHandler([&](int) { ++ticks; });
  // Five ticks in 5 ms show that a zero interval still moves on by one millisecond per tick, so
  // Advance returns.
  loop.StartTimer(7, milliseconds(0));
  loop.Advance(milliseconds(5));
  EXPECT_EQ(ticks, 5);
}

TEST(EventLoopTest, ProcessDueReportsTheTimeToTheNextTimer) {
  EventLoop loop(ManualClock{});
  Recorder recorder;
  recorder.Attach(loop);
  // With nothing scheduled ProcessDue returns no value. Once messages are delivered it returns the
  // wait until the earliest timer: 100 ms, then 60 ms after 40 have passed.
  EXPECT_FALSE(loop.ProcessDue().has_value());
  loop.Post({4});
  loop.StartTimer(1, milliseconds(100));
  EXPECT_EQ(loop.ProcessDue(), std::optional<EventLoop::Clock::duration>(milliseconds(100)));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"m4"});
  loop.Advance(milliseconds(40));
  EXPECT_EQ(loop.ProcessDue(), std::optional<EventLoop::Clock::duration>(milliseconds(60)));
  loop.KillTimer(1);
  EXPECT_FALSE(loop.ProcessDue().has_value());
}

TEST(EventLoopTest, RunDeliversEverythingPostedFromAnotherThreadThenQuits) {
  // The default loop uses the real clock, and handlers run on the thread that calls Run.
  EventLoop loop;
  std::vector<std::int64_t> seen;
  std::atomic<bool> handlers_on_loop_thread = true;
  loop.SetMessageHandler([&](const Message& m) {
    handlers_on_loop_thread = handlers_on_loop_thread && loop.IsLoopThread();
    seen.push_back(m.wparam);
  });
  std::atomic<bool> poster_is_loop_thread = true;
  std::jthread poster([&] {
    for (int i = 0; i < 100; ++i) loop.Post({1, i});
    poster_is_loop_thread = loop.IsLoopThread();
    // Quit follows all 100 posts from the same thread, and Run returns its code only after
    // delivering every one, in order.
    loop.Quit(7);
  });
  EXPECT_EQ(loop.Run(), 7);
  poster.join();
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_TRUE(handlers_on_loop_thread);
  EXPECT_FALSE(poster_is_loop_thread);
}

TEST(EventLoopTest, RunFiresRealTimersOnTheLoopThread) {
  EventLoop loop;
  int ticks = 0;
  bool on_loop_thread = true;
  loop.SetTimerHandler([&](int id) {
    on_loop_thread = on_loop_thread && loop.IsLoopThread();
    if (++ticks == 3) {
      loop.KillTimer(id);
      loop.Quit(0);
    }
  });
  // The timer is started from another thread before Run begins, yet it still fires on the thread
  // running the loop.
  std::jthread starter([&] { loop.StartTimer(1005, milliseconds(1)); });
  starter.join();
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(on_loop_thread);
}

TEST(EventLoopTest, WakeHandlerHearsPostsFromOtherThreads) {
  EventLoop loop(ManualClock{});
  std::atomic<int> wakes = 0;
  // A post and a timer start from another thread each call the wake handler once; the message
  // still waits for ProcessPosted.
  loop.SetWakeHandler([&] { ++wakes; });
  std::jthread poster([&] {
    loop.Post({1});
    loop.StartTimer(2, milliseconds(10));
  });
  poster.join();
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(loop.ProcessPosted(), 1u);
}

}  // namespace
}  // namespace vh::platform
