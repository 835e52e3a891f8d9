/*
 * Checks two calculations on plain byte counts, so no real machine or disk is needed.
 * page_memory_limits is a pure mapping from machine memory to a limit and its fractions, tested
 * row by row. DiskRoom keeps state between calls, so its rows are sequences of readings fed to one
 * object in order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/disk_room.hpp"
#include "core/memory_limits.hpp"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// The expected limit is a quarter of the machine, held between 1024 and 3072 MB, but no more than
// half the machine. For 3 GiB the quarter is 768, raised to 1024; for 1.5 GiB half is 768, which
// beats the floor. Zero still yields 64.
TEST(PageMemoryLimits, SizedFromTheMachineAndNeverNearAnOrdinaryDay) {
  const struct {
    std::string what;
    std::uint64_t machine;
    std::uint64_t limit_mb;
  } cases[] = {
      {"a 24 GiB workstation: at most 3 GiB", 24 * kGiB, 3072},
      {"a 16 GiB laptop", 16 * kGiB, 3072},
      {"an 8 GiB laptop: a quarter", 8 * kGiB, 2048},
      {"a 6 GiB machine", 6 * kGiB, 1536},
      {"a 4 GiB cgroup: never below 1 GiB", 4 * kGiB, 1024},
      {"a 3 GiB machine", 3 * kGiB, 1024},
      {"a 2 GiB machine: half of it", 2 * kGiB, 1024},
      {"a 1.5 GiB cgroup: half of it", 3 * kGiB / 2, 768},
      {"a 512 MiB cgroup", 512 * kMiB, 256},
      {"nothing sensible reported", 0, 64},
      {"no limit known", UINT64_MAX, 3072},
  };
  for (const auto& c : cases) {
    const auto limits = brindel::memory::page_memory_limits(c.machine);
    EXPECT_EQ(limits.limit_mb, c.limit_mb) << c.what;
    // The engine's own rules for the fractions: 0 < conservative < strict < 1, kill above strict.
    EXPECT_GT(limits.conservative, 0.0) << c.what;
    EXPECT_LT(limits.conservative, limits.strict) << c.what;
    EXPECT_LT(limits.strict, 1.0) << c.what;
    EXPECT_GT(limits.kill, limits.strict) << c.what;
    EXPECT_GT(limits.poll_seconds, 0.0) << c.what;
  }
  // Wherever the floor holds, a busy day's page (some 400 MB at the most) stays short of even
  // the first step by a quarter.
  for (std::uint64_t machine : {3 * kGiB, 4 * kGiB, 8 * kGiB, 64 * kGiB}) {
    const auto limits = brindel::memory::page_memory_limits(machine);
    // 1.25 × 400 is 500 MB, so at the 1024 MB floor the conservative fraction must be at least
    // about 0.49. Lowering either one can break this.
    EXPECT_GE(static_cast<double>(limits.limit_mb) * limits.conservative, 1.25 * 400.0) << machine;
  }
}

// Two thresholds keep the notice from repeating. A reading below kFull tells once; only a reading
// of kRoomAgain or more arms it again. kFull itself does not tell, and kRoomAgain - 1 does not
// arm.
TEST(DiskRoom, ToldOnceWhenTheRoomRunsOutAndAgainOnlyAfterThereWasRoom) {
  using brindel::storage::DiskRoom;
  const struct {
    std::string what;
    std::vector<std::uint64_t> available;
    std::vector<bool> told;
  } cases[] = {
      {"plenty of room", {10 * kGiB, 9 * kGiB, 8 * kGiB}, {false, false, false}},
      {"full at start, and staying full", {0, 0, 1 * kMiB}, {true, false, false}},
      {"filling up during a run", {64 * kMiB, 16 * kMiB, DiskRoom::kFull, DiskRoom::kFull - 1, 0}, {false, false, false, true, false}},
      {"hovering at the edge is one notice",
       {DiskRoom::kFull - 1, DiskRoom::kFull + 1, DiskRoom::kFull - 1, DiskRoom::kRoomAgain - 1, 0},
       {true, false, false, false, false}},
      {"room again, then full again: told again",
       {0, DiskRoom::kRoomAgain, 0, 1 * kGiB, 2 * kMiB},
       {true, false, true, false, true}},
  };
  for (const auto& c : cases) {
    // A new object for each row, since tell remembers what it has already told.
    DiskRoom room;
    std::vector<bool> told;
    for (auto available : c.available) told.push_back(room.tell(available));
    EXPECT_EQ(told, c.told) << c.what;
  }
}

}  // namespace
