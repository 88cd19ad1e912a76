// What the launcher tells the services about the machine: the same few facts
// for the device report and for support reports. Nothing that identifies the
// user or the hardware (no MAC addresses, serial numbers or host names).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace talvo {

struct SystemFingerprint {
  std::string OS;        // operating system and processor, "linux/amd64"
  std::string JRE;       // "Temurin 21 (bundled)" or "not installed"
  std::string CPU;       // "<n> cores"
  int64_t CPUCores = 0;  // logical processors
  int64_t RAMBytes = 0;  // never measured: always 0
  std::string TimeZone;  // the local zone's abbreviation now, e.g. "CET"
};

// "linux/" and the processor in the services' spelling ("amd64", "arm64").
std::string operatingSystemName();

// The local zone's abbreviation at this moment (TZ when set, else the
// system's zone).
std::string localTimeZoneAbbreviation();

// Collects the fingerprint; `javaBin` is the private runtime's executable,
// whose presence decides the runtime text. Any thread; never fails.
SystemFingerprint collectSystemFingerprint(const std::filesystem::path& javaBin);

}  // namespace talvo
