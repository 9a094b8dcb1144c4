// The result files of every data file a session opened are never saved over while they are as the session
// left them, however many files it opened, however few descriptors it may have and whatever their mode.
// Each case runs in a child process, which may lower its descriptor limit or become another user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/app_fixture.h"
#include "support/other_user.h"
#include "ui/result_file_ready.h"

namespace kiwora {
namespace {

using testing::inChild;
using testing::readFile;
using testing::writeAll;

using Session = testing::Program<ScriptedServices>;

// Plays `lines`; empty when every line passed, else the first line that failed and why.
std::string play(Session& s, const std::string& lines) {
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    if (const auto o = s.player.execute(line); !o.ok) return line + ": " + o.error;
  return {};
}

std::string dataName(int i) { return "d" + std::to_string(i) + ".txt"; }
std::string resultName(int i) { return "d" + std::to_string(i) + "-out.txt"; }

// Opens data files 1 to n in turn and analyses each; empty when all of it went through.
std::string openAndAnalyse(Session& s, int n) {
  for (int i = 1; i <= n; ++i) {
    s.dir.write(dataName(i), testing::kDemoFile);
    if (std::string failed = play(s, "file " + dataName(i) + "\nmenu OpenPopGen\nmenu Diploid\nclick Command1\nexpect-window frmStart");
        !failed.empty())
      return failed;
  }
  return {};
}

// The csv export of the frequencies chosen at `name`, and what came of it: the message, or that nothing
// was said, and whether the file there kept its bytes. `mode`, when given, is the file's mode while the
// export is chosen (its owner may read it again afterwards).
std::string exportOver(Session& s, const std::string& name, mode_t mode = 0) {
  const std::string path = s.dir.file(name);
  const std::string before = readFile(path);
  if (mode != 0) ::chmod(path.c_str(), mode);
  // "cancel" answers the dialog that opens again after a refusal; a save that goes through leaves it
  // unused, which the player reports, and the outcome below tells anyway.
  play(s, "file " + path + "\ncancel\nmenu OutPutPast");
  if (mode != 0) ::chmod(path.c_str(), 0644);
  std::string said = s.services.pendingMessages() == 0 ? "nothing said" : *s.services.takeMessage();
  while (s.services.pendingMessages() > 0) said += " | " + *s.services.takeMessage();
  return name + ": " + said + (readFile(path) == before ? ", kept" : ", replaced");
}

// What exportOver says of a refused save, with the session's folder written "<folder>".
std::string refusedOver(const std::string& name) {
  return name + ": The file <folder>/" + name +
         " is a result file of this session: saving there would replace its results. Nothing was saved; choose "
         "another name., kept";
}

// Under a descriptor limit far below the number of data files, the session opens and analyses every one,
// and refuses a save over the result file of the first, of one in the middle and of the last. A file whose
// header block the user changed, or which he replaced, is his to save over, as with a descriptor to spare.
TEST(SessionResultFiles, NoneIsSavedOverUnderALowDescriptorLimit) {
  constexpr int kFiles = 60;
  constexpr int kSpare = 24;  // descriptors free for the session: fewer than the files it opens
  const auto child = inChild([&](int out) {
    Session s;
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(lowestFree);
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(lowestFree + kSpare);
    if (lowestFree < 0 || ::setrlimit(RLIMIT_NOFILE, &low) != 0) return writeAll(out, "the limit could not be set");
    std::string report = openAndAnalyse(s, kFiles);
    if (report.empty()) {
      // The user's own changes: the header block of file 2 edited in place, file 3 replaced.
      std::string edited = readFile(s.dir.file(resultName(2)));
      edited[edited.find("Titel")] = 't';
      if (FILE* f = std::fopen(s.dir.file(resultName(2)).c_str(), "r+b")) {
        std::fwrite(edited.data(), 1, edited.size(), f);
        std::fclose(f);
      }
      const std::string copy = s.dir.write("copy.txt", readFile(s.dir.file(resultName(3))));
      std::rename(copy.c_str(), s.dir.file(resultName(3)).c_str());
      for (int i : {1, 2, 3, kFiles / 2, kFiles - 1, kFiles}) report += exportOver(s, resultName(i)) + "\n";
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);  // for what the sanitizers do at the end
    writeAll(out, testing::inAnyFolder(report, s.dir.path()));
  });
  std::string want;
  for (int i : {1, 2, 3, kFiles / 2, kFiles - 1, kFiles}) {
    const std::string name = resultName(i);
    want += (i == 2 || i == 3 ? name + ": nothing said, replaced" : refusedOver(name)) + "\n";
  }
  EXPECT_EQ(child.out, want);
}

// A result file of the session that the user made write-only cannot be read to confirm its header block:
// it is refused all the same, whether the session still holds it open (one of the last opened) or no
// longer does (the first). Root reads any file, so the case runs as the user "nobody" then.
TEST(SessionResultFiles, AWriteOnlyOneIsNotSavedOver) {
  if (::geteuid() == 0 && !testing::canActAsNobody())
    GTEST_SKIP() << "running as root without the right to become another user: a write-only file cannot be made";
  const int files = static_cast<int>(kResultFilesHeldOpen) + 2;
  const auto child = inChild([&](int out) {
    if (!testing::withoutRootsRights()) return writeAll(out, "could not become another user");
    std::string report;
    {
      Session s;
      report = openAndAnalyse(s, files);
      if (report.empty())
        for (int i : {1, files - 1}) report += exportOver(s, resultName(i), 0200) + "\n";
      report = testing::inAnyFolder(report, s.dir.path());
    }
    writeAll(out, report);
  });
  EXPECT_EQ(child.out, refusedOver(resultName(1)) + "\n" + refusedOver(resultName(files - 1)) + "\n");
}

}  // namespace
}  // namespace kiwora
