// UI timers on a GLib main loop: periodic ticks, Stop from inside a tick, destruction.
#include "Keel/Core/Timer.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs a fresh loop on the default main context until a one-shot timeout quits it after ms
// milliseconds, so other sources on that context dispatch meanwhile. G_SOURCE_REMOVE drops the
// quit source after its single run.
void RunLoopFor(unsigned ms) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(
      ms,
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

TEST(Timer, TicksPeriodicallyUntilStopped) {
  int ticks = 0;
  std::unique_ptr<keel::Timer> timer(keel::Timer::Create([&](keel::Timer&) { ++ticks; }, 5));
  ASSERT_TRUE(timer->IsRunning());
  RunLoopFor(80);
  // A 5 ms period over 80 ms could give about 16 ticks; only 3 are required, which leaves slack
  // for a loaded machine.
  EXPECT_GE(ticks, 3);
  timer->Stop();
  const int stopped = ticks;
  RunLoopFor(40);
  EXPECT_EQ(ticks, stopped);
}

TEST(Timer, StopFromInsideItsOwnTickEndsIt) {
  int ticks = 0;
  std::unique_ptr<keel::Timer> timer(keel::Timer::Create(
      [&](keel::Timer& t) {
        // Stop is called from inside the callback on the second tick, so the count must end at
        // exactly 2 and the timer must report itself stopped.
        if (++ticks == 2)
          t.Stop();
      },
      5));
  RunLoopFor(80);
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(timer->IsRunning());
}

TEST(Timer, DestroyedTimerNeverFiresAgainWhileOthersRun) {
  int a = 0, b = 0;
  auto* first = keel::Timer::Create([&](keel::Timer&) { ++a; }, 5);
  std::unique_ptr<keel::Timer> second(keel::Timer::Create([&](keel::Timer&) { ++b; }, 5));
  // The first timer is deleted before the loop ever runs, so no tick of it may fire. The second
  // timer's ticks show the loop did run.
  delete first;
  RunLoopFor(50);
  EXPECT_EQ(a, 0);
  EXPECT_GE(b, 2);
}

} // namespace
