#include "system/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace System {
namespace {

struct ProcessLinks {
  pid_t parent = 0;
  pid_t group = 0;
};

// The parent and the process group of one process, from /proc/<pid>/stat. The command name
// stands in parentheses and may hold anything, spaces and parentheses included: the fields
// after it are counted from its last ")".
bool readLinks(pid_t pid, ProcessLinks& links) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1024];
  const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (got <= 0) return false;
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  const auto nameEnd = text.rfind(')');
  if (nameEnd == std::string_view::npos || nameEnd + 4 > text.size()) return false;
  // ") S <parent> <group> ..."
  const char* at = text.data() + nameEnd + 4;
  const char* const end = text.data() + text.size();
  int parent = 0;
  int group = 0;
  auto parsed = std::from_chars(at, end, parent);
  if (parsed.ec != std::errc() || parsed.ptr >= end) return false;
  parsed = std::from_chars(parsed.ptr + 1, end, group);
  if (parsed.ec != std::errc()) return false;
  links.parent = parent;
  links.group = group;
  return true;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

std::unordered_map<pid_t, ProcessLinks> readProcessTable() {
  std::unordered_map<pid_t, ProcessLinks> table;
  const std::unique_ptr<DIR, DirectoryCloser> proc(::opendir("/proc"));
  if (!proc) return table;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string_view name = entry->d_name;
    int pid = 0;
    const auto parsed = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (parsed.ec != std::errc() || parsed.ptr != name.data() + name.size() || pid <= 0)
      continue;
    ProcessLinks links;
    if (readLinks(pid, links)) table.emplace(pid, links);
  }
  return table;
}

std::vector<pid_t> descendantsIn(const std::unordered_map<pid_t, ProcessLinks>& table) {
  std::unordered_multimap<pid_t, pid_t> children;
  for (const auto& [pid, links] : table) children.emplace(links.parent, pid);
  std::vector<pid_t> found;
  std::vector<pid_t> parents{::getpid()};
  // Breadth first: a process is listed before its children. The table is a snapshot, so
  // every pid is visited once even if /proc changed while it was read.
  for (std::size_t next = 0; next < parents.size(); ++next) {
    const auto range = children.equal_range(parents[next]);
    for (auto child = range.first; child != range.second; ++child) {
      found.push_back(child->second);
      parents.push_back(child->second);
    }
  }
  return found;
}

}  // namespace

std::vector<pid_t> descendantProcesses() { return descendantsIn(readProcessTable()); }

int signalDescendants(int signal) noexcept {
  try {
    const pid_t ownGroup = ::getpgrp();
    const auto table = readProcessTable();
    const std::vector<pid_t> descendants = descendantsIn(table);
    for (const pid_t pid : descendants) {
      ::kill(pid, signal);
      const auto found = table.find(pid);
      if (found != table.end() && found->second.group == pid && pid != ownGroup)
        ::kill(-pid, signal);
    }
    return static_cast<int>(descendants.size());
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace System
