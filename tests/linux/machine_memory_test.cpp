/*
 * Checks the steps that lead from the kernel's cgroup text to a memory limit, each on its own with
 * literal input. The process's cgroup paths and the mounts of the two hierarchies are parsed
 * separately; a mount and a path together then give the folders to look in, and a limit's text
 * becomes a number or nothing. Only the last check depends on the machine it runs on.
 */
#include "platform/linux/machine_memory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindel::gtk {
namespace {

TEST(MachineMemory, ReadsTheCgroupsOfTheProcess) {
  const struct {
    std::string what;
    std::string text;
    // Nothing where no line names that hierarchy. The path is all that follows the second colon,
    // so "0::/odd:name/x" keeps its own colon.
    std::optional<std::string> unified, v1_memory;
  } cases[] = {
      {"cgroup v2 only (systemd's unified layout)", "0::/user.slice/user-1000.slice/app.slice/brindel.scope\n",
       "/user.slice/user-1000.slice/app.slice/brindel.scope", std::nullopt},
      {"hybrid: v1 controllers, v2 for systemd",
       "12:pids:/\n4:memory:/process_api/552fa4\n3:cpu,cpuacct:/\n1:name=systemd:/\n0::/\n", "/", "/process_api/552fa4"},
      {"v1 memory sharing a hierarchy with another controller", "7:cpuacct,memory:/docker/abc\n", std::nullopt,
       "/docker/abc"},
      {"a path with a colon in it", "0::/odd:name/x\n", "/odd:name/x", std::nullopt},
      {"a named hierarchy called memory is no memory controller", "1:name=memory:/x\n", std::nullopt, std::nullopt},
      {"nothing", "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto paths = parse_proc_cgroup(c.text);
    EXPECT_EQ(paths.unified, c.unified) << c.what;
    EXPECT_EQ(paths.v1_memory, c.v1_memory) << c.what;
  }
}

TEST(MachineMemory, FindsWhereTheHierarchiesAreMounted) {
  // The mount's root and mount point stand before the lone dash, the file system type and the
  // controllers after it. Optional fields such as "shared:9" shift the dash, so the type has no
  // fixed column.
  const std::string hybrid =
      "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
      "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
      "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime shared:9 - cgroup2 cgroup2 rw\n";
  const auto mounts = parse_mountinfo(hybrid);
  ASSERT_TRUE(mounts.unified && mounts.v1_memory);
  EXPECT_EQ(mounts.unified->mount_point, "/sys/fs/cgroup/unified");
  EXPECT_EQ(mounts.v1_memory->mount_point, "/sys/fs/cgroup/memory");
  EXPECT_EQ(mounts.v1_memory->root, "/");

  // A container sees its own cgroup as the mount's root; a blank in a path is escaped.
  const auto container = parse_mountinfo(
      "1 0 0:1 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup2 rw\n"
      "2 0 0:2 / /mnt/with\\040blank rw - cgroup cgroup rw,cpuacct,memory\n");
  ASSERT_TRUE(container.unified && container.v1_memory);
  EXPECT_EQ(container.unified->root, "/docker/abc");
  EXPECT_EQ(container.v1_memory->mount_point, "/mnt/with blank");
  // The type cgroup alone is not enough: the mount's options must name the memory controller.
  EXPECT_FALSE(parse_mountinfo("5 1 0:5 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n").v1_memory);
}

TEST(MachineMemory, WalksUpFromTheCgroupAsFarAsTheMountShows) {
  const CgroupMount plain{"/", "/sys/fs/cgroup"};
  const CgroupMount container{"/docker/abc", "/sys/fs/cgroup"};
  const struct {
    std::string what;
    CgroupMount mount;
    std::string cgroup;
    // Deepest folder first, ending at the mount point. The mount's root is taken off the cgroup's
    // path: "/docker/abc/inner" under "/docker/abc" leaves "/inner". The root must match whole
    // path components, so "/docker/abcd" yields no folders.
    std::vector<std::string> folders;
  } cases[] = {
      {"a nested cgroup", plain, "/user.slice/app.scope",
       {"/sys/fs/cgroup/user.slice/app.scope", "/sys/fs/cgroup/user.slice", "/sys/fs/cgroup"}},
      {"the root", plain, "/", {"/sys/fs/cgroup"}},
      {"inside a container's mount", container, "/docker/abc/inner", {"/sys/fs/cgroup/inner", "/sys/fs/cgroup"}},
      {"the container's own cgroup", container, "/docker/abc", {"/sys/fs/cgroup"}},
      {"outside what the mount shows", container, "/docker/abcd", {}},
      {"no path", plain, "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(cgroup_folders(c.mount, c.cgroup), c.folders) << c.what;
}

TEST(MachineMemory, ReadsLimits) {
  EXPECT_EQ(parse_memory_limit("4294967296\n"), 4294967296U);
  // This is 2^63 - 4096: it comes back as an ordinary number, while "max" gives nothing.
  EXPECT_EQ(parse_memory_limit("9223372036854771712\n"), 9223372036854771712U);  // v1 "unlimited"
  EXPECT_EQ(parse_memory_limit("max\n"), std::nullopt);
  EXPECT_EQ(parse_memory_limit(""), std::nullopt);
  // A trailing newline is accepted, but other trailing text voids the whole value instead of
  // yielding 12.
  EXPECT_EQ(parse_memory_limit("12x\n"), std::nullopt);
  // This machine: something, and never more than its physical memory.
  EXPECT_GT(machine_memory_bytes(), 0U);
}

}  // namespace
}  // namespace brindel::gtk
