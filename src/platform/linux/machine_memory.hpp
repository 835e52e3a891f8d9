#pragma once
// How much memory the shell's processes may use in all: the machine's, or less where the
// shell runs in a memory cgroup (a systemd slice, a container) that allows less.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindel::gtk {

// The memory cgroups a process belongs to, as /proc/PID/cgroup names them.
struct CgroupPaths {
  std::optional<std::string> unified;    // cgroup v2: the "0::" line
  std::optional<std::string> v1_memory;  // cgroup v1: the line whose controllers include memory
};
[[nodiscard]] CgroupPaths parse_proc_cgroup(std::string_view text);

// Where those hierarchies are mounted, from /proc/PID/mountinfo: the mount point, and the
// cgroup it shows at that point (its root within the hierarchy).
struct CgroupMount {
  std::string root;
  std::string mount_point;
};
struct CgroupMounts {
  std::optional<CgroupMount> unified;
  std::optional<CgroupMount> v1_memory;
};
[[nodiscard]] CgroupMounts parse_mountinfo(std::string_view text);

// The folders of `cgroup` and of each cgroup above it, as far up as `mount` shows them, the
// cgroup's own first; empty when the mount does not show it.
[[nodiscard]] std::vector<std::string> cgroup_folders(const CgroupMount& mount, std::string_view cgroup);

// A memory.max (v2) or memory.limit_in_bytes (v1) file's contents: bytes, or none for "max".
[[nodiscard]] std::optional<std::uint64_t> parse_memory_limit(std::string_view text);

// The smaller of the physical memory and every memory limit of the cgroups this process is
// in (its own and those above it, v2 and v1).
[[nodiscard]] std::uint64_t machine_memory_bytes();

}  // namespace brindel::gtk
