#include "ui/export_commands.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "files/frequency_export.h"
#include "files/input_writer.h"
#include "files/result_lock.h"
#include "files/tarn_export.h"

namespace kiwora {

namespace {

namespace fs = std::filesystem;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The path made absolute and free of "." and "..", to compare names; empty when it cannot be made so.
fs::path normalName(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return ec ? fs::path() : p.lexically_normal();
}

}  // namespace

std::string sessionResultFileAt(const Model& m, const std::string& path) {
  // The name itself, not what a link there leads to: a file saved there replaces the link.
  struct stat named {};
  const bool exists = ::lstat(path.c_str(), &named) == 0;
  const fs::path chosen = normalName(path);
  // The files the next runs write to are kept by their names, whatever stands there now.
  for (const std::string* result : {&m.ds.OutFileName, &m.assignFile.AssignOutFile}) {
    if (result->empty()) continue;
    struct stat st {};
    if (exists && ::stat(result->c_str(), &st) == 0 && sameFile(named, st)) return *result;
    if (!chosen.empty() && normalName(*result) == chosen) return *result;
  }
  // The result files of data files opened before hold results of this session only while they are as it
  // left them: the same file under its own name, with the header block this session wrote. One the user
  // has replaced or moved since, or whose header block he changed, is his to save over; one whose header
  // block cannot be read (write-only, or no descriptor free) is taken to be as the session left it.
  if (!exists) return {};
  for (const StartedResultFile& started : m.startedResultFiles) {
    if (named.st_dev != started.header.dev || named.st_ino != started.header.ino) continue;
    if (notedFileAt(started.path, started.header) != NotedFile::Other) return started.path;
  }
  return {};
}

std::string sessionResultFileText(const std::string& path, const std::string& result) {
  if (normalName(path) == normalName(result)) return "The file " + path + " is a result file of this session";
  return "The file " + path + " is the result file " + result + " of this session";
}

void saveThroughDialog(App& app, const std::string& title,
                       const std::function<Refusal(const std::string& path)>& write) {
  // Where the file could not be written, the dialog comes back at the path the user chose, so that only
  // the folder or the name needs mending.
  for (std::string proposed;;) {
    const std::string path = app.services.saveFileDialog(title, proposed);
    if (path.empty()) return;
    // The session's result files take the runs' results: a file saved over one would throw them away,
    // and every later run would be refused.
    if (const std::string result = sessionResultFileAt(app.model, path); !result.empty()) {
      app.message(sessionResultFileText(path, result) +
                  ": saving there would replace its results. Nothing was saved; choose another name.");
      proposed = path;
      continue;
    }
    // A failure other than the file's (already reported) ends the command.
    const Refusal refusal = write(path);
    if (!refusal) return;
    app.message(refusal.message());
    proposed = path;
  }
}

void Save_As_Kiwora(App& app) {
  const ParsedInput in = selectedInput(app.model.ds, app.model.sel);
  // Refused before the dialog: a file without populations or loci would not read back.
  if (in.nPop < 1 || in.nLoci < 1) {
    app.message(in.nPop < 1 ? kNoPopulationToSave : kNoLocusToSave);
    return;
  }
  saveThroughDialog(app, "Save selected loci and populations as input file for Kiwora",
                    [&](const std::string& path) {
                      app.model.ds.SaveFileName = path;
                      return saveInputFile(path, in);
                    });
}

void Save_AS_Tarn(App& app) {
  saveThroughDialog(app, "Save selected loci and populations as input file for Tarn",
                    [&](const std::string& path) {
                      app.model.ds.SaveFileName = path;
                      return saveTarnGenotypeFile(path, app.model.ds, app.model.sel);
                    });
}

// The two frequency exports compute nothing: they write the frequencies the last run left.
void exTarn(App& app) {
  saveThroughDialog(app, "Save allele frequencies as input file for Tarn", [&](const std::string& path) {
    app.model.ds.FreqFileName = path;
    return saveTarnFrequencyFile(path, app.model.ds, app.model.sel, app.analysis.alleles.AlleleFreq);
  });
}

void OutPutPast(App& app) {
  saveThroughDialog(app, "Save results of allele frquencies as csv-file", [&](const std::string& path) {
    return saveAlleleFrequencyTable(path, app.model.ds, app.model.sel, app.analysis.alleles.AlleleFreq,
                                    app.services.decimalSign());
  });
}

}  // namespace kiwora
