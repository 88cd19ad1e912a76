/*
 * Wraps the GResource linked into the binary, rooted at /talvo/frontend, and builds it once on
 * first use.
 */
#include "frontend/frontend_files.h"

#include <gio/gio.h>

extern "C" GResource* talvo_frontend_get_resource(void);

namespace talvo {

const shell::EmbeddedFiles& frontendFiles() {
  static const shell::EmbeddedFiles files(talvo_frontend_get_resource(), "/talvo/frontend");
  return files;
}

}  // namespace talvo
