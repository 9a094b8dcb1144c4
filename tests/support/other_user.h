#pragma once
// Cases that need their own process: a limit taken away, or a user other than root (root passes over the
// permission bits), without touching the test's own process.
#include <sys/types.h>

#include <functional>
#include <string>

namespace kiwora::testing {

inline constexpr uid_t kNobody = 65534;

struct ChildOutcome {
  int exitCode = -1;  // -1: ended by a signal
  std::string out;    // what it wrote to the pipe it was given
};

// Runs `body` in a child process, which writes what the test reads to the descriptor it is given.
ChildOutcome inChild(const std::function<void(int out)>& body);

void writeAll(int fd, const std::string& text);

// In a process run as root: becomes the user "nobody". True when the process is not root's afterwards.
bool withoutRootsRights();

// Whether this process could become the user "nobody" (asked in a child of its own).
bool canActAsNobody();

#ifdef KIWORA_BINARY
// The program where every user may run it. The build tree may lie in a folder that only its owner may
// enter (a clone in root's home), so a case that plays it as another user runs it from a folder of this
// test's own, which every user may pass through.
const std::string& programForEveryUser();
#endif

}  // namespace kiwora::testing
