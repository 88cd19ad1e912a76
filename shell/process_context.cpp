/*
 * Holds the process-wide context pointer in an atomic.
 */
#include "shell/process_context.h"

#include <atomic>

namespace talvo::shell {
namespace {
std::atomic<ShellContext*> gContext{nullptr};
}

// The release store pairs with the acquire load, so a reader that sees the pointer also sees the
// writes that set up the context.
void setProcessContext(ShellContext* context) { gContext.store(context, std::memory_order_release); }
ShellContext* processContext() { return gContext.load(std::memory_order_acquire); }

}  // namespace talvo::shell
