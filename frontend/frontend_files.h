// The embedded front end compiled into the binary.
#pragma once

#include "shell/embedded_files.h"

namespace talvo {

// The page's files (index.html, views/, css/, js/, assets/). Process lifetime.
const shell::EmbeddedFiles& frontendFiles();

}  // namespace talvo
