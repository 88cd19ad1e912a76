// Starting an external map editor: a separate process that outlives the
// launch (the launcher never stops it), with a waiter task of its own.
#pragma once

#include <chrono>
#include <filesystem>

#include "base/result.h"
#include "support/map_editors.h"

namespace talvo::support {

// Runs `java -cp "lib/*" <main class>` in `root`, standard error appended to
// `editorLog` (created 0600; discarded when it can't be opened), standard
// input and output on the null device. A waiter task reaps the process
// whenever it ends, logging "<name> exited: <cause>" for a non-zero exit or
// a signal. The call waits `settle` (1 second) for the process: if it ended
// by then, whatever its status, "<name> closed during startup. See
// Talvo/map-editors.log for details"; otherwise true. A start failure reads
// "start <name>: <cause>". Calling thread.
Result<bool> startMapEditor(const MapEditor& editor, const std::filesystem::path& java,
                            const std::filesystem::path& root, const std::filesystem::path& editorLog,
                            std::chrono::milliseconds settle = std::chrono::seconds(1));

}  // namespace talvo::support
