/*
 * Formats one evaluated pair as a CSV line and writes such lines through an atomic file: create
 * opens it and writes the header, write appends, and close commits it so it takes an earlier
 * file's place.
 */
#include "kinship/pairs_file.h"

#include "files/export_text.h"
#include "files/text_writer.h"

namespace kiwora {

std::string pairLineText(const std::string& popName, const PairLine& p) {
  std::string s = csvField(popName);
  s += "," + std::to_string(p.ind1) + "," + std::to_string(p.ind2) + "," + std::to_string(p.nLoci);
  s += "," + masked(p.dgm, "0.0000") + "," + p.ci;  // a class text of our own, never a comma
  s += "," + masked(p.fD0, "0.0000") + "," + masked(p.fD1, "0.0000") + ",";
  // Without a kinship value the line ends with an empty Kin field after the comma.
  if (p.kin) s += masked(*p.kin, "0.0000", '.', absoluteRounding(p.kinWidth));
  return s + "\r\n";
}

bool PairsFile::create(const std::string& path) {
  if (!file_.open(path)) return false;
  write(std::string(kPairsHeader) + "\r\n");
  return true;
}

void PairsFile::write(const std::string& lines) { file_.write(lines); }

bool PairsFile::close() { return file_.commit(); }

}  // namespace kiwora
