/*
 * Starts from the physical memory and lowers the figure with each cgroup limit that can be read.
 * The text of two /proc/self files is parsed into cgroup paths and mounts, these are joined into
 * folders, and one limit file is tried in each folder, for v2 and then v1. The parsers work on
 * text alone and skip lines they cannot use, so a file that is absent or odd leaves the figure as
 * it was instead of causing an error.
 */
#include "platform/linux/machine_memory.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace brindel::gtk {
namespace {

// The parts are views into the caller's text, which must outlive them. Empty parts are kept, so
// "a,,b" gives three, and empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::vector<std::string_view> lines(std::string_view text) {
  auto all = split(text, '\n');
  // Text ending in a newline splits into one empty part too many: "a\n" gives "a" and "". Only
  // that last one is dropped.
  if (!all.empty() && all.back().empty()) all.pop_back();
  return all;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // Copies until end of file instead of asking for a size, because /proc files report a size of
  // zero.
  text << in.rdbuf();
  return text.str();
}

// mountinfo escapes blanks and a few other characters in paths as octal (\040).
std::string unescape_octal(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Three characters must follow the backslash; a shorter tail is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size()) {
      const auto digits = text.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a space. The loop's own step then passes the
        // last digit.
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

CgroupPaths parse_proc_cgroup(std::string_view text) {
  CgroupPaths paths;
  for (auto line : lines(text)) {
    // hierarchy-ID:controller-list:cgroup-path; the path may itself hold colons.
    const auto first = line.find(':');
    if (first == std::string_view::npos) continue;
    const auto second = line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const auto id = line.substr(0, first);
    const auto controllers = line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    // A v2 line looks like "0::/user.slice"; v1 lines name their controllers, possibly several, as
    // in "cpu,memory".
    if (id == "0" && controllers.empty()) {
      paths.unified = path;
    } else {
      for (auto controller : split(controllers, ',')) {
        if (controller == "memory") paths.v1_memory = path;
      }
    }
  }
  return paths;
}

CgroupMounts parse_mountinfo(std::string_view text) {
  CgroupMounts mounts;
  for (auto line : lines(text)) {
    // ID parent major:minor root mount-point options [optional fields...] - type source super-options
    const auto fields = split(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    // The mount point is the fifth field, and the separator needs three fields after it, which
    // makes four with the dash itself counted.
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
    const std::string_view type = *(dash + 1);
    const std::string_view super_options = *(dash + 3);
    // Unescaped only after the split, so a blank inside a path is not taken for a field separator.
    CgroupMount mount{unescape_octal(fields[3]), unescape_octal(fields[4])};
    if (type == "cgroup2") {
      if (!mounts.unified) mounts.unified = std::move(mount);
    } else if (type == "cgroup") {
      for (auto option : split(super_options, ',')) {
        if (option == "memory" && !mounts.v1_memory) mounts.v1_memory = mount;
      }
    }
  }
  return mounts;
}

std::vector<std::string> cgroup_folders(const CgroupMount& mount, std::string_view cgroup) {
  if (cgroup.empty() || cgroup.front() != '/') return {};
  std::string_view root = mount.root;
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  // The part of the path below the mount's root; a cgroup outside it is not shown there.
  std::string_view below;
  if (root == "/") {
    below = cgroup;
  } else if (cgroup == root) {
    // With root "/a/b", the cgroup "/a/b/c" becomes "/c", while "/a/bc" is refused because no
    // slash follows the root.
    below = "/";
  } else if (cgroup.substr(0, root.size()) == root && cgroup.size() > root.size() && cgroup[root.size()] == '/') {
    below = cgroup.substr(root.size());
  } else {
    return {};
  }
  std::vector<std::string> folders;
  std::string path(below);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // For "/a/b" mounted at /m this gives /m/a/b, /m/a and /m. A slash at position 0 turns the path
  // into "/", which ends the loop.
  for (;;) {
    folders.push_back(path == "/" ? mount.mount_point : mount.mount_point + path);
    if (path == "/") return folders;
    const auto slash = path.rfind('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

std::optional<std::uint64_t> parse_memory_limit(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::uint64_t bytes = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  // The whole text must be one number: "max", a trailing unit and a value beyond 64 bits all give
  // none.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return bytes;
}

std::uint64_t machine_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // If sysconf fails, the largest value stands in, so any limit found below replaces it.
  std::uint64_t bytes = pages > 0 && page_size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)
                                                   : UINT64_MAX;
  const auto proc_cgroup = read_file("/proc/self/cgroup");
  const auto mountinfo = read_file("/proc/self/mountinfo");
  if (!proc_cgroup || !mountinfo) return bytes;
  const CgroupPaths paths = parse_proc_cgroup(*proc_cgroup);
  const CgroupMounts mounts = parse_mountinfo(*mountinfo);
  auto lower_to = [&bytes](const std::optional<CgroupMount>& mount, const std::optional<std::string>& cgroup,
                           const char* file) {
    if (!mount || !cgroup) return;
    // Every level is read, since a parent may allow less than the cgroup itself.
    for (const auto& folder : cgroup_folders(*mount, *cgroup)) {
      if (const auto text = read_file(folder + "/" + file)) {
        if (const auto limit = parse_memory_limit(*text)) bytes = std::min(bytes, *limit);
      }
    }
  };
  lower_to(mounts.unified, paths.unified, "memory.max");
  lower_to(mounts.v1_memory, paths.v1_memory, "memory.limit_in_bytes");
  return bytes;
}

}  // namespace brindel::gtk
