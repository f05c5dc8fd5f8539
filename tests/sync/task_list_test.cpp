/*
 * Tests TaskList's blocking waits and its stable sort. Each wait runs through std::async and has
 * kPatience to finish, so a wake that never comes fails the test instead of hanging it.
 */
#include "sync/task_list.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vh::sync {
namespace {

// A generous bound, so only a wait that never wakes can exceed it.
constexpr auto kPatience = std::chrono::seconds(30);

TEST(TaskList, WaitUntilNotEmptyLeavesTheTaskQueued) {
  TaskList<std::string> list;
  std::stop_source stop;
  auto waited =
      std::async(std::launch::async, [&] { return list.WaitUntilNotEmpty(stop.get_token()); });
  list.Append("a");
  ASSERT_EQ(waited.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(waited.get());
  EXPECT_EQ(list.Count(), 1);
}

TEST(TaskList, WaitUntilEmptyWakesWhenTheLastTaskIsTakenOrCleared) {
  // Both ways of emptying the list must wake a waiter.
  for (bool clear : {false, true}) {
    TaskList<std::string> list;
    list.Append("a");
    list.Append("b");
    std::stop_source stop;
    auto waited =
        std::async(std::launch::async, [&] { return list.WaitUntilEmpty(stop.get_token()); });
    // One task remains after this take; only the second take or Clear empties the list.
    ASSERT_TRUE(list.TryTakeHead());
    if (clear) {
      list.Clear();
    } else {
      ASSERT_TRUE(list.TryTakeHead());
    }
    ASSERT_EQ(waited.wait_for(kPatience), std::future_status::ready) << clear;
    EXPECT_TRUE(waited.get());
  }
}

TEST(TaskList, WaitsEndOnStop) {
  TaskList<std::string> empty, full;
  full.Append("x");
  std::stop_source stop;
  auto a =
      std::async(std::launch::async, [&] { return empty.WaitUntilNotEmpty(stop.get_token()); });
  auto b = std::async(std::launch::async, [&] { return full.WaitUntilEmpty(stop.get_token()); });
  auto c =
      std::async(std::launch::async, [&] { return empty.TakeHead(stop.get_token()).has_value(); });
  // Whether or not the three waits have begun when the stop arrives, each must end and report
  // false.
  stop.request_stop();
  for (auto* f : {&a, &b, &c}) {
    ASSERT_EQ(f->wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(f->get());
  }
  // The stopped emptiness wait left the task of `full` in place.
  EXPECT_EQ(full.Count(), 1);
}

TEST(TaskList, StableSortByKeepsQueueOrderOfEqualKeys) {
  TaskList<std::pair<int, std::string>> list;
  for (auto item : std::vector<std::pair<int, std::string>>{
           {3, "a"}, {1, "b"}, {3, "c"}, {-1, "d"}, {1, "e"}}) {
    list.Append(item);
  }
  list.StableSortBy([](const auto& item) { return item.first; });
  std::vector<std::string> order;
  while (auto item = list.TryTakeHead()) order.push_back(item->second);
  // Keys 3, 1, 3, -1, 1 sort to -1 (d), then 1 (b before e), then 3 (a before c).
  EXPECT_EQ(order, (std::vector<std::string>{"d", "b", "e", "a", "c"}));
}

}  // namespace
}  // namespace vh::sync
