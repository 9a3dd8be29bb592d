// A JACK client's close that does not come back (libjack can wait for good on its own lock) leaves its
// caller free: the close runs on a thread of its own, and while it waits the process opens and closes no
// client. libjack's hang cannot be had on demand, so a close that waits for the test stands in for it.
#include "library/JackClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(JackClientClose, ACloseThatDoesNotReturnInTimeLeavesTheCallerFreeUntilItReturns) {
  std::promise<void> letGo;
  std::shared_future<void> released = letGo.get_future().share();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(vlm::CloseJackClientWithin([released] { released.wait(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "the caller waited for the close";
  EXPECT_TRUE(vlm::JackCloseWaits());
  letGo.set_value();
  for (int i = 0; i < 200 && vlm::JackCloseWaits(); ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(vlm::JackCloseWaits()) << "the close returned";
  bool closed = false;
  EXPECT_TRUE(vlm::CloseJackClientWithin([&closed] { closed = true; }));
  EXPECT_TRUE(closed);
}

} // namespace
