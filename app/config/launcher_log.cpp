#include "app/config/launcher_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/paths.h"
#include "base/time_format.h"
#include "base/unique_fd.h"

namespace talvo {

std::filesystem::path logPath() { return installRoot() / "launcher.log"; }

void logLine(std::string_view message) {
  // Without a home directory there is nowhere to keep the log.
  if (!ensureInstallRoot()) return;
  std::string line = rfc3339Local(std::chrono::system_clock::now());
  line += ' ';
  // One line per message: an embedded line break would forge a second entry.
  for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  // The log names the loopback ports and what arrived on them: only the user
  // reads it, and a link planted in its place is never followed.
  UniqueFd file(::open(logPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.valid()) return;
  // A log kept by an older launcher may still be readable by everyone.
  (void)::fchmod(file.get(), 0600);
  ssize_t ignored = ::write(file.get(), line.data(), line.size());
  (void)ignored;
}

}  // namespace talvo
