// A file that cannot be opened is refused by every reader with the system's cause, under a first line that
// gives no advice on the file's format: nothing of the file was read. Each case runs in a child process, so
// that it can take away the rights of root or every free descriptor without touching the test's own process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "files/input_file.h"
#include "files/loci_selection_file.h"
#include "support/app_fixture.h"
#include "support/other_user.h"
#include "support/played_process.h"

namespace kiwora {
namespace {

using testing::ChildOutcome;
using testing::inChild;
using testing::kDemoFile;
using testing::TempDir;
using testing::withoutRootsRights;
using testing::writeAll;

// What the child does before the file is chosen: nothing, or take away what the case needs gone. Each
// returns false when it cannot.
using Restriction = std::function<bool()>;

bool unrestricted() { return true; }

// Every descriptor the limit allows is in use: the lowest free one is taken, and the limit set just above it.
bool noFreeDescriptor() {
  const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  rlimit r{};
  if (lowestFree < 0 || ::getrlimit(RLIMIT_NOFILE, &r) != 0) return false;
  r.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
  return ::setrlimit(RLIMIT_NOFILE, &r) == 0 && ::open("/dev/null", O_RDONLY | O_CLOEXEC) < 0 && errno == EMFILE;
}

// A reader as the user reaches it: what must be done before (script lines), the command whose dialog takes
// the file, and the first line of its refusal.
struct Reader {
  const char* name;
  const char* before;
  const char* command;
  const char* head;
};

const Reader kReaders[] = {
    {"data file", "", "menu OpenPopGen", kFileNotReadMessage},
    {"reference file", "", "menu OpenRefFile", kFileNotReadMessage},
    {"test groups", "file ref.txt\nmenu OpenRefFile", "menu OpenTestFile", kFileNotReadMessage},
    {"loci selection", "file data.txt\nmenu OpenPopGen\nmenu EL", "menu File_Select_Loci", kLociFileRefusedMessage},
    {"import table", "menu importTable", "click Command2", kFileNotReadMessage},
};

// The one message the reader shows for `path`, chosen after `restrict`; or what went wrong instead.
std::string readerMessage(const Reader& reader, const std::string& base, const std::string& path, const Restriction& restrict) {
  ScriptedServices services;
  services.setDate("01/02/2026");
  App app(services);
  registerWindows(app);
  startProgram(app);
  std::ostringstream log;
  ScriptPlayer player(app, services, log, base);
  std::istringstream before(reader.before);
  for (std::string line; std::getline(before, line);)
    if (const auto o = player.execute(line); !o.ok) return "the step " + line + " failed: " + o.error;
  // The command once with a file that does not exist, so that all it does before it opens the file has been
  // done once: a sanitizer's checks need descriptors of their own the first time they meet a call.
  player.execute("file " + base + "/missing.txt");
  player.execute(reader.command);
  const std::size_t shown = services.messages().size();
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (!restrict()) return "the case could not be set up";
  player.execute("file " + path);
  const auto o = player.execute(reader.command);
  ::setrlimit(RLIMIT_NOFILE, &limit);  // for what the sanitizers do at the end
  if (!o.ok) return "refused: " + o.error;
  if (services.messages().size() != shown + 1) return std::to_string(services.messages().size() - shown) + " messages";
  return services.messages().back();
}

struct Cause {
  const char* what;
  std::string path;
  std::string detail;  // the second line of the message, naming the cause
};

std::string notOpened(const std::string& path, int err) {
  return "The file " + path + " cannot be opened (" + std::strerror(err) + ").";
}

// Every reader refuses each case with its own first line and the cause, and no word of the format.
void expectEveryReaderNamesTheCause(const std::string& base, const Cause& c, const Restriction& restrict) {
  for (const Reader& r : kReaders) {
    const ChildOutcome child = inChild([&](int out) { writeAll(out, readerMessage(r, base, c.path, restrict)); });
    EXPECT_EQ(child.out, std::string(r.head) + "\n" + c.detail) << r.name << ", " << c.what;
    EXPECT_EQ(child.out.find("format"), std::string::npos) << r.name << ", " << c.what;
  }
#ifdef KIWORA_BINARY
  // The program refuses a script it cannot open the same way.
  const std::string& program = testing::programForEveryUser();
  const ChildOutcome played = inChild([&](int out) {
    if (!restrict()) return;
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(program.c_str(), program.c_str(), "--play", c.path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  });
  EXPECT_EQ(played.exitCode, 2) << "script, " << c.what;
  EXPECT_EQ(played.out, "kiwora: cannot play the script: " + c.detail + "\n") << "script, " << c.what;
#endif
}

class UnopenableFile : public ::testing::Test {
 protected:
  UnopenableFile() {
    dir.write("data.txt", kDemoFile);
    dir.write("ref.txt", kDemoFile);
  }
  TempDir dir;
};

TEST_F(UnopenableFile, EveryReaderNamesTheSystemsCause) {
  std::filesystem::create_symlink("loop-b", dir.file("loop-a"));
  std::filesystem::create_symlink("loop-a", dir.file("loop-b"));
  std::filesystem::create_directory(dir.file("folder"));
  // Links whose target is gone, directly or at the end of a chain: named as links, not as missing files.
  std::filesystem::create_symlink("gone.txt", dir.file("dangling"));
  std::filesystem::create_symlink("dangling", dir.file("to-dangling"));
  const std::string throughFile = dir.file("data.txt/inside.txt");
  const std::string longName = dir.file(std::string(300, 'n') + ".txt");
  const Cause cases[] = {
      {"a loop of symbolic links", dir.file("loop-a"), notOpened(dir.file("loop-a"), ELOOP)},
      {"a path through a file", throughFile, notOpened(throughFile, ENOTDIR)},
      {"a name too long", longName, notOpened(longName, ENAMETOOLONG)},
      {"a folder", dir.file("folder"), dir.file("folder") + " is a folder, not a file."},
      {"a link whose target does not exist", dir.file("dangling"),
       "The file " + dir.file("dangling") + " is a symbolic link whose target does not exist (it leads to gone.txt)."},
      {"a link to such a link", dir.file("to-dangling"),
       "The file " + dir.file("to-dangling") + " is a symbolic link whose target does not exist (it leads to dangling)."},
  };
  for (const Cause& c : cases) expectEveryReaderNamesTheCause(dir.path(), c, unrestricted);
}

TEST_F(UnopenableFile, EveryReaderNamesTooManyOpenFiles) {
  const Cause c{"no free descriptor", dir.file("data.txt"), notOpened(dir.file("data.txt"), EMFILE)};
  for (const Reader& r : kReaders) {
    const ChildOutcome child = inChild([&](int out) { writeAll(out, readerMessage(r, dir.path(), c.path, noFreeDescriptor)); });
    EXPECT_EQ(child.out, std::string(r.head) + "\n" + c.detail) << r.name;
  }
}

#ifdef KIWORA_BINARY
// The program needs descriptors of its own before it reads the script (to load, and a pipe for the stop
// signals, which it does without when it cannot have one): the limit is raised a descriptor at a time until
// the script is the first thing it cannot open.
TEST_F(UnopenableFile, AScriptIsRefusedWithTooManyOpenFiles) {
#ifdef KIWORA_PLAYED_UNDER_ASAN
  GTEST_SKIP() << "the sanitizers' checks open a pipe of their own at their first call, so the program cannot "
                  "start with no descriptor left for the script";
#endif
  const std::string script = dir.write("ok.kws", "expect-window frmStart\n");
  std::string out;
  for (int spare = 1; spare <= 64 && out.find("cannot play the script") == std::string::npos; ++spare) {
    out = inChild([&](int outFd) {
            const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // closed again by exec
            rlimit r{};
            ::getrlimit(RLIMIT_NOFILE, &r);
            r.rlim_cur = static_cast<rlim_t>(lowestFree + spare);
            ::setrlimit(RLIMIT_NOFILE, &r);
            ::dup2(outFd, 1);
            ::dup2(outFd, 2);
            ::execl(KIWORA_BINARY, KIWORA_BINARY, "--play", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
          }).out;
  }
  EXPECT_EQ(out, "kiwora: cannot play the script: " + notOpened(script, EMFILE) + "\n");
}
#endif

// A folder the user may not enter hides the file in it; a file the user may not read is there but closed.
// Root passes over both, so the cases run as the user "nobody" when the tests run as root.
TEST_F(UnopenableFile, EveryReaderNamesAMissingPermission) {
  if (::geteuid() == 0 && !testing::canActAsNobody())
    GTEST_SKIP() << "running as root without the right to become another user: the permission cases cannot be made";
  namespace fs = std::filesystem;
  // The temporary folder is the test's own: others may pass through it to the files below.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  for (const char* f : {"data.txt", "ref.txt"})
    fs::permissions(dir.file(f), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(dir.file("closed"));
  dir.write("closed/data.txt", kDemoFile);
  fs::permissions(dir.file("closed"), fs::perms::none);
  dir.write("secret.txt", kDemoFile);
  fs::permissions(dir.file("secret.txt"), fs::perms::none);
  const Cause cases[] = {
      {"a folder that may not be entered", dir.file("closed/data.txt"), notOpened(dir.file("closed/data.txt"), EACCES)},
      {"a file that may not be read", dir.file("secret.txt"), notOpened(dir.file("secret.txt"), EACCES)},
  };
  for (const Cause& c : cases) expectEveryReaderNamesTheCause(dir.path(), c, withoutRootsRights);
  fs::permissions(dir.file("closed"), fs::perms::owner_all);
}

// A result file that the load may not write is there but closed to the user: it "cannot be written", with
// the system's cause; one that may not be made in its folder "cannot be created". The data are loaded all
// the same. Root writes whatever it likes, so the cases run as the user "nobody" when the tests run as root.
TEST_F(UnopenableFile, AResultFileTheLoadMayNotWriteIsNamedSoWithTheCause) {
  const bool root = ::geteuid() == 0;
  if (root && inChild([](int out) { writeAll(out, withoutRootsRights() ? "dropped" : ""); }).out != "dropped")
    GTEST_SKIP() << "running as root without the right to become another user: the permission cases cannot be made";
  namespace fs = std::filesystem;
  const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms passable = readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const struct {
    const char* what;
    bool earlier;      // a result file stands there before the load
    bool othersFile;   // it belongs to another user (root's, when the case runs as nobody)
    const char* verb;  // what the message says of it
  } cases[] = {
      {"a read-only result file of the user's own", true, false, " cannot be written"},
      {"another user's result file", true, true, " cannot be written"},
      {"no result file, in a folder the user may not write", false, false, " cannot be created"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.othersFile && !root) continue;  // only root can give a file to another user
    const std::string folder = dir.file(c.earlier ? (c.othersFile ? "others" : "own") : "closed-folder");
    fs::create_directory(folder);
    const std::string data = folder + "/data.txt", out = folder + "/data-out.txt";
    dir.write(folder.substr(dir.path().size() + 1) + "/data.txt", kDemoFile);
    fs::permissions(data, readable);
    if (c.earlier) {
      dir.write(folder.substr(dir.path().size() + 1) + "/data-out.txt", "earlier results\r\n");
      fs::permissions(out, c.othersFile ? readable | fs::perms::owner_write : readable);
      if (root && !c.othersFile) {
        ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
      }
    }
    // Open to the user, who may not make files in it.
    fs::permissions(folder, passable);
    const ChildOutcome child =
        inChild([&](int fd) { writeAll(fd, readerMessage(kReaders[0], dir.path(), data, withoutRootsRights)); });
    EXPECT_EQ(child.out, "The data are loaded, but the result file " + out + c.verb +
                             " (Permission denied). Results cannot be saved until it can be written.");
    if (c.earlier) {
      EXPECT_EQ(testing::readFile(out), "earlier results\r\n");
    }
    fs::permissions(folder, fs::perms::owner_all);  // so that the folder can be removed
  }
}

}  // namespace
}  // namespace kiwora
