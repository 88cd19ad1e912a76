/*
 * One function-local mutex, created on first call, shared by all callers.
 */
#include "install/runtime_lock.h"

namespace talvo::install {

std::mutex& runtimeLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace talvo::install
