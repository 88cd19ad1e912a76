/*
 * Builds the machine fingerprint from the processor macros chosen at compile time, the presence of
 * the bundled runtime's executable, the online processor count and the current local zone
 * abbreviation, and no step can fail the call.
 */
#include "base/system_fingerprint.h"

#include <time.h>
#include <unistd.h>

#include <system_error>

namespace talvo {

std::string operatingSystemName() {
#if defined(__x86_64__)
  return "linux/amd64";
#elif defined(__aarch64__)
  return "linux/arm64";
#elif defined(__i386__)
  return "linux/386";
#else
  return "linux/unknown";
#endif
}

std::string localTimeZoneAbbreviation() {
  // localtime_r alone may skip reading TZ; tzset makes a changed TZ count.
  tzset();
  time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr || local.tm_zone == nullptr) return "";
  return local.tm_zone;
}

SystemFingerprint collectSystemFingerprint(const std::filesystem::path& javaBin) {
  SystemFingerprint print;
  print.OS = operatingSystemName();
  std::error_code error;
  // The error_code overload returns false instead of throwing, so an unreadable path counts as not
  // installed.
  print.JRE = std::filesystem::exists(javaBin, error) ? "Temurin 21 (bundled)" : "not installed";
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 when the count is unknown, and the fingerprint then reports one core rather
  // than zero or a negative count.
  print.CPUCores = cores > 0 ? cores : 1;
  print.CPU = std::to_string(print.CPUCores) + " cores";
  print.TimeZone = localTimeZoneAbbreviation();
  return print;
}

}  // namespace talvo
