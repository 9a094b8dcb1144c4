/*
 * Two helpers shared by the program's windows: reading a whole file while reporting why it failed,
 * and going back to the main window.
 */
#include "ui/app_window.h"

#include "files/input_file.h"

namespace kiwora {

bool AppWindow::readTextFile(const std::string& path, std::string& text, const std::string& failure) {
  const Refusal unreadable = readWholeFile(path, text, failure, failure);
  if (unreadable) message(unreadable.message());
  // True only when no refusal came back, so callers use `text` only after a successful read.
  return !unreadable;
}

void AppWindow::backToMain() {
  app.forms.show("frmStart");
  app.forms.unload(name());
}

}  // namespace kiwora
