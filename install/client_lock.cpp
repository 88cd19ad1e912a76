/*
 * A single process-wide mutex, created on first use as a function-local static.
 */
#include "install/client_lock.h"

namespace talvo::install {

std::mutex& clientLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace talvo::install
