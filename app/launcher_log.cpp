/*
 * Appends a timestamped line to the launcher log in the install root. The directory is created
 * first, and the message is dropped when the file can't be opened.
 */
#include "app/launcher_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/paths.h"
#include "base/time_format.h"

namespace talvo {

std::filesystem::path logPath() { return installRoot() / "launcher.log"; }

void logLine(std::string_view message) {
  std::filesystem::path root = installRoot();
  ::mkdir(root.c_str(), 0755);
  std::string line = rfc3339Local(std::chrono::system_clock::now());
  line += ' ';
  // One line per message: an embedded line break would forge a second entry.
  for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  int fd = ::open((root / "launcher.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // A short or failed write is not reported.
  ssize_t ignored = ::write(fd, line.data(), line.size());
  (void)ignored;
  ::close(fd);
}

}  // namespace talvo
