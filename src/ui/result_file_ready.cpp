#include "ui/result_file_ready.h"

#include "files/result_file.h"
#include "files/text_writer.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace kiwora {
namespace {

// The path made absolute and free of "." and "..", to compare names.
std::filesystem::path normalName(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? std::filesystem::path(path) : p.lexically_normal();
}

}  // namespace

Refusal appendRefusal(const std::string& path) {
  if (path.empty()) return Refusal("no result file is named");
  TextFile probe;
  if (!probe.open(path, TextFile::Mode::Append) || !probe.close()) return probe.problem() ? probe.problem() : Refusal("it cannot be opened");
  return {};
}

void noteResultFileHeader(Model& m, const std::string& path, ResultFileMark started) {
  m.resultFileHeader = std::move(started);
  std::vector<StartedResultFile>& kept = m.startedResultFiles;
  // One note per name, of the file started there last, and none of a file that can never stand under its
  // name again: one removed or replaced since (its inode may now be this file's).
  const std::filesystem::path name = normalName(path);
  std::erase_if(kept, [&](const StartedResultFile& f) {
    return (f.header.held && !stillHeld(f.header)) || normalName(f.path) == name ||
           (f.header.dev == m.resultFileHeader.dev && f.header.ino == m.resultFileHeader.ino);
  });
  if (m.resultFileHeader.exists) kept.push_back({path, m.resultFileHeader});
  // The newest notes hold their files open; the older ones let their descriptors go, so that a session of
  // many data files keeps a few descriptors, not one per file. Such a note still knows its file (device,
  // inode, birth time and header block: notedFileAt).
  for (std::size_t i = 0; i + kResultFilesHeldOpen < kept.size(); ++i) kept[i].header.held.reset();
}

Refusal resultFileReady(Model& m, ResultFileMark& began) {
  const std::string& path = m.ds.OutFileName;
  // The message names what keeps the file from being written.
  const auto unwritable = [&](const Refusal& why) {
    return Refusal("The result file " + path + " cannot be opened for writing" +
                   (why ? " (" + why.message() + ")" : std::string()) + "! Nothing was calculated.");
  };
  if (m.resultFileHeader.exists && !m.resultHeader.pendingFor(path)) {
    bool under = false, inPlace = false;
    if (Refusal unread = markResultFile(path, began, &m.resultFileHeader, &under, &inPlace)) return unwritable(unread);
    if (!under) return Refusal(resultFileChangedSinceMessage(path, inPlace));
    Refusal probe = appendRefusal(path);
    return probe ? unwritable(probe) : Refusal();
  }
  if (!m.resultHeader.pendingFor(path)) {
    if (Refusal probe = appendRefusal(path)) return unwritable(probe);
  } else {
    const PendingResultHeader& h = m.resultHeader;
    ResultFileMark started;
    if (Refusal failed = createResultFile(h.path, h.date, h.inFileName, h.title, &started)) return unwritable(failed);
    m.resultHeader = {};
    noteResultFileHeader(m, path, std::move(started));
  }
  Refusal unread = markResultFile(path, began);
  return unread ? unwritable(unread) : Refusal();
}

}  // namespace kiwora
