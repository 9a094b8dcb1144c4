#include "support/other_user.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace kiwora::testing {

ChildOutcome inChild(const std::function<void(int out)>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    body(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildOutcome o;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (n > 0) o.out.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
  return o;
}

void writeAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool withoutRootsRights() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && ::geteuid() == kNobody;
}

bool canActAsNobody() {
  return inChild([](int out) { writeAll(out, withoutRootsRights() ? "dropped" : ""); }).out == "dropped";
}

#ifdef KIWORA_BINARY
namespace {

namespace fs = std::filesystem;

// A folder that every user may pass through, removed with what it holds when the test's process ends (and
// only then: a child that ends through exit() leaves it to its parent).
class PassableFolder {
 public:
  PassableFolder() : owner_(::getpid()) {
    std::string tmpl = (fs::temp_directory_path() / "kiwora-program-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return;
    path_ = tmpl;
    ::chmod(path_.c_str(), 0711);
  }
  ~PassableFolder() {
    std::error_code ec;
    if (!path_.empty() && ::getpid() == owner_) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  pid_t owner_;
  std::string path_;
};

std::string placeProgram() {
  static PassableFolder folder;
  if (folder.path().empty()) return KIWORA_BINARY;
  const std::string copy = folder.path() + "/kiwora";
  // A second name of the same file where it may be run by others, which costs nothing; a copy otherwise.
  struct stat st {};
  if (::stat(KIWORA_BINARY, &st) == 0 && (st.st_mode & S_IXOTH) && ::link(KIWORA_BINARY, copy.c_str()) == 0)
    return copy;
  std::error_code ec;
  fs::copy_file(KIWORA_BINARY, copy, fs::copy_options::overwrite_existing, ec);
  if (ec || ::chmod(copy.c_str(), 0755) != 0) return KIWORA_BINARY;
  return copy;
}

}  // namespace

const std::string& programForEveryUser() {
  static const std::string path = placeProgram();
  return path;
}
#endif

}  // namespace kiwora::testing
