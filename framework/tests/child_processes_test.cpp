#include "child_processes.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using weft::detail::parse_process_status;

TEST(ProcessStatus, ReadsNameStateAndParent) {
  struct Case {
    const char* line;
    const char* name;
    char state;
    int parent;
  } cases[] = {
      {"4321 (WebKitNetworkPr) S 4300 4300 4300 0 -1 4194560 1200", "WebKitNetworkPr", 'S', 4300},
      // A command name may hold spaces and parentheses; it ends at the last ')'.
      {"17 (a) b (c)) Z 1 17 17 0", "a) b (c)", 'Z', 1},
      {"9 (x) R 2", "x", 'R', 2},
  };
  for (const auto& c : cases) {
    auto status = parse_process_status(c.line);
    ASSERT_TRUE(status) << c.line;
    EXPECT_EQ(status->name, c.name);
    EXPECT_EQ(status->state, c.state);
    EXPECT_EQ(status->parent, c.parent);
  }
  for (const char* bad : {"", "12 WebKit S 4", "12 (x)", "12 (x) S", "12 (x) S ten 3", ")12 (x S 4"}) {
    EXPECT_FALSE(parse_process_status(bad)) << bad;
  }
}

pid_t start(const char* program) {
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(program), const_cast<char*>("30"), nullptr};
  EXPECT_EQ(posix_spawnp(&pid, program, nullptr, nullptr, argv, environ), 0);
  return pid;
}

bool becomes_ended(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (weft::detail::child_ended(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ChildProcesses, FindsRunningChildrenByNameAndSeesThemEnd) {
  const pid_t child = start("sleep");
  auto found = weft::detail::child_processes_named("slee");
  EXPECT_NE(std::find(found.begin(), found.end(), child), found.end());
  EXPECT_TRUE(weft::detail::child_processes_named("WebKit").empty());
  EXPECT_FALSE(weft::detail::child_ended(child));

  ::kill(child, SIGKILL);
  // Not yet collected: a zombie counts as ended, and is no longer listed.
  EXPECT_TRUE(becomes_ended(child));
  found = weft::detail::child_processes_named("slee");
  EXPECT_EQ(std::find(found.begin(), found.end(), child), found.end());
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(weft::detail::child_ended(child));
}

// A restart hands the children it leaves behind to the next program, which must collect them: a child
// gone from /proc (not merely a zombie) has been collected.
bool becomes_gone(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 500; ++i) {
    if (::access(path.c_str(), F_OK) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ChildProcesses, CollectsInheritedChildrenWhetherTheyEndedBeforeOrAfter) {
  const pid_t ended_first = start("sleep");
  const pid_t ends_later = start("sleep");
  ::kill(ended_first, SIGKILL);
  ASSERT_TRUE(becomes_ended(ended_first));
  auto all = weft::detail::child_processes();
  EXPECT_NE(std::find(all.begin(), all.end(), ended_first), all.end()) << "a zombie is still a child";
  EXPECT_NE(std::find(all.begin(), all.end(), ends_later), all.end());

  weft::detail::collect_children_in_background({ended_first, ends_later});
  EXPECT_TRUE(becomes_gone(ended_first));
  ::kill(ends_later, SIGKILL);
  EXPECT_TRUE(becomes_gone(ends_later));
}

TEST(ChildProcesses, ReadsAListOfPidsAndNothingElse) {
  using weft::detail::parse_pid_list;
  EXPECT_EQ(parse_pid_list("12"), std::vector<int>{12});
  EXPECT_EQ(parse_pid_list("12,345,6"), (std::vector<int>{12, 345, 6}));
  for (const char* bad : {"", ",", "12,", ",12", "12,,3", "-4", "0", "1 2", "12;rm", "99999999999", "x"}) {
    EXPECT_TRUE(parse_pid_list(bad).empty()) << bad;
  }
}

// The inherited list is the environment's: only pids that are this process's children when it reads
// the list are taken, so no pid that a later child of ours gets is waited on by the collector.
TEST(ChildProcesses, TakesOnlyItsOwnChildrenFromAnInheritedList) {
  const pid_t running = start("sleep");
  const pid_t ended = start("sleep");
  ::kill(ended, SIGKILL);
  ASSERT_TRUE(becomes_ended(ended));
  int unused = 4'000'000;  // above the usual pid range; searched down for one no process has
  while (::access(("/proc/" + std::to_string(unused)).c_str(), F_OK) == 0) --unused;

  const std::string list = std::to_string(running) + "," + std::to_string(::getppid()) + ",1," +
                           std::to_string(::getpid()) + "," + std::to_string(ended) + "," + std::to_string(unused);
  EXPECT_EQ(weft::detail::inherited_children(list), (std::vector<int>{running, ended}));
  EXPECT_TRUE(weft::detail::inherited_children("12;rm").empty());

  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
  ::waitpid(ended, nullptr, 0);
}

}  // namespace
