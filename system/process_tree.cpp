/*
 * Finds the processes below this one and signals them. One pass over /proc turns each numeric
 * entry into a parent, group and start time; the parent links are then inverted and walked from
 * this program's own pid. Signalling uses that same snapshot for the walk and for the group check,
 * so both see the same state.
 */
#include "system/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace System {
namespace {

// unique_ptr skips this for a null handle, so a failed opendir closes nothing.
struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

std::unordered_map<pid_t, ProcessStat> readProcessTable() {
  std::unordered_map<pid_t, ProcessStat> table;
  const std::unique_ptr<DIR, DirectoryCloser> proc(::opendir("/proc"));
  if (!proc) return table;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string_view name = entry->d_name;
    int pid = 0;
    const auto parsed = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number: "123" passes, "self" fails to parse, and "12ab" stops short
    // of its end.
    if (parsed.ec != std::errc() || parsed.ptr != name.data() + name.size() || pid <= 0)
      continue;
    // A process can end between the listing and this read; it is then left out.
    if (const std::optional<ProcessStat> stat = readProcessStat(pid)) table.emplace(pid, *stat);
  }
  return table;
}

std::vector<pid_t> descendantsIn(const std::unordered_map<pid_t, ProcessStat>& table) {
  std::unordered_multimap<pid_t, pid_t> children;
  // A process whose parent has ended appears under its new parent, so the walk may no longer reach
  // it.
  for (const auto& [pid, stat] : table) children.emplace(stat.parent, pid);
  std::vector<pid_t> found;
  std::vector<pid_t> parents{::getpid()};
  // Breadth first: a process is listed before its children. The table is a snapshot, so
  // every pid is visited once even if /proc changed while it was read.
  for (std::size_t next = 0; next < parents.size(); ++next) {
    // The list of parents grows inside the loop, hence an index and not an iterator. If this
    // process is 10, 10 started 20 and 20 started 30, the result is 20, 30.
    const auto range = children.equal_range(parents[next]);
    for (auto child = range.first; child != range.second; ++child) {
      found.push_back(child->second);
      parents.push_back(child->second);
    }
  }
  return found;
}

}  // namespace

std::optional<ProcessStat> readProcessStat(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  // The command's name, in parentheses, may hold spaces and parentheses itself: the fields
  // are counted from the last ")". After it: the state, the parent, the group, ..., the
  // start time (the 20th field after the name).
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  // For "7 (a) b) S 1 7 ..." the last parenthesis leaves S as field 0, parent 1 as field 1 and
  // group 7 as field 2.
  const auto nameEnd = text.rfind(')');
  if (nameEnd == std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> fields;
  std::string_view rest = text.substr(nameEnd + 1);
  while (!rest.empty() && fields.size() < 20) {
    const std::size_t begin = rest.find_first_not_of(" \n");
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(rest.find_first_of(" \n", begin), rest.size());
    fields.push_back(rest.substr(begin, end - begin));
    rest.remove_prefix(end);
  }
  if (fields.size() < 20 || fields[0].empty()) return std::nullopt;
  const auto number = [](std::string_view field, auto& value) {
    return std::from_chars(field.data(), field.data() + field.size(), value).ec == std::errc();
  };
  ProcessStat stat;
  stat.state = fields[0].front();
  int parent = 0;
  int group = 0;
  if (!number(fields[1], parent) || !number(fields[2], group) || !number(fields[19], stat.start))
    return std::nullopt;
  stat.parent = parent;
  stat.group = group;
  return stat;
}

std::vector<pid_t> descendantProcesses() { return descendantsIn(readProcessTable()); }

int signalDescendants(int signal) noexcept {
  try {
    const pid_t ownGroup = ::getpgrp();
    const auto table = readProcessTable();
    const std::vector<pid_t> descendants = descendantsIn(table);
    for (const pid_t pid : descendants) {
      ::kill(pid, signal);
      const auto found = table.find(pid);
      // A leader's group number equals its own pid, and a negative pid signals the whole group,
      // including members the walk missed.
      if (found != table.end() && found->second.group == pid && pid != ownGroup)
        ::kill(-pid, signal);
    }
    // Counts the descendants found, whether or not a signal reached them.
    return static_cast<int>(descendants.size());
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace System
