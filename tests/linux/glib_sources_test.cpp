// The owners of main-loop sources and signal connections: what an owner started stops with
// it, also when the call itself starts, stops or ends its owner.
#include "platform/linux/glib/sources.hpp"
#include "pump.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using brindel::gtk::Connections;
using brindel::gtk::Source;

using brindel::test::pump_until;

void pump_for(std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
}

TEST(GlibSources, AOneShotFiresOnceAndMayStartItselfAgain) {
  Source source;
  int fired = 0;
  std::function<void()> again = [&] {
    if (++fired < 3) source.once(0ms, again);
  };
  source.once(1ms, again);
  EXPECT_TRUE(source.active());
  ASSERT_TRUE(pump_until([&] { return fired == 3; }));
  EXPECT_FALSE(source.active());
  pump_for(20ms);
  EXPECT_EQ(fired, 3);
}

TEST(GlibSources, WhatIsPendingGoesWithItsOwnerOrWithANewStart) {
  int fired = 0;
  {
    Source source;
    source.once(5ms, [&] { ++fired; });
  }
  Source replaced;
  replaced.once(5ms, [&] { fired += 10; });
  replaced.idle([&] { fired += 100; });
  pump_for(40ms);
  EXPECT_EQ(fired, 100) << "only the idle call that replaced the timer";
  EXPECT_FALSE(replaced.active());
}

TEST(GlibSources, ACallMayEndItsOwnerAndWhatItThrowsStopsThere) {
  auto owner = std::make_optional<Source>();
  bool ended = false;
  owner->once(0ms, [&] {
    owner.reset();
    ended = true;
    throw std::runtime_error("stops at the source");
  });
  ASSERT_TRUE(pump_until([&] { return ended; }));

  // A repeating source that stops itself from its own call.
  Source repeating;
  int rounds = 0;
  repeating.idle([] {});  // replaced below
  auto tick = [&] {
    if (++rounds == 2) repeating.stop();
  };
  repeating.every(1s, tick);
  ASSERT_TRUE(pump_until([&] { return rounds == 2; }));
  pump_for(30ms);
  EXPECT_EQ(rounds, 2);
  EXPECT_FALSE(repeating.active());
}

TEST(GlibSources, ConnectionsGoWithTheirOwnerUnlessTheInstanceWentFirst) {
  // Disconnecting from an instance that is gone would be a critical warning: fatal here.
  g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
  GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  int notified = 0;
  const auto on_notify = +[](GObject*, GParamSpec*, gpointer data) { ++*static_cast<int*>(data); };
  {
    Connections connections;
    connections.connect(object, "notify", G_CALLBACK(on_notify), &notified);
    g_signal_emit_by_name(object, "notify", nullptr);
  }
  g_signal_emit_by_name(object, "notify", nullptr);
  EXPECT_EQ(notified, 1);

  Connections outlived;
  outlived.connect(object, "notify", G_CALLBACK(on_notify), &notified);
  g_object_unref(object);
  outlived.clear();  // nothing left to disconnect
}

}  // namespace
