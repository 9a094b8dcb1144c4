/*
 * Quotes fields for separated lines and writes whole files through a TextFile, turning a failed
 * open or close into a refusal that names the path. writeFile checks for an earlier file before
 * opening, so its message can say whether one stood there.
 */
#include "files/export_text.h"

#include <sys/stat.h>

namespace kiwora {

std::string csvField(std::string_view text, char separator) {
  // An empty text is never quoted; otherwise a blank or tab at either end forces quoting, so " a"
  // becomes "\" a\"".
  const bool edgeBlank = !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' ||
                                           text.back() == '\t');
  if (!edgeBlank && text.find(separator) == std::string_view::npos && text.find('"') == std::string_view::npos)
    return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    // Each quote is written twice, so a"b comes out as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool somethingStandsAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

Refusal writeFile(const std::string& path, const std::function<void(LineWriter&)>& write) {
  // Taken before the file is written: the user is told of an earlier file only where there was one.
  const bool earlier = somethingStandsAt(path);
  TextFile f;
  if (!f.open(path, TextFile::Mode::Create))
    return Refusal("The file " + path + " cannot be written (" + f.problem().message() + "). Nothing was saved.");
  write(f);
  if (!f.close())
    return Refusal("The file " + path + " could not be written completely (" + f.problem().message() +
                   "). Nothing was saved" + (earlier ? "; an earlier file of that name is unchanged." : "."));
  return {};
}

}  // namespace kiwora
