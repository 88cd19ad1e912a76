// A test's window into the replacement and recovery of the installed client
// bundle. The probe is called right after every step that changes the
// install root, with the step's name ("rollback created", "displaced
// Talvo.jar", "placed Talvo.jar", "restored Talvo.jar", …), so a crash test
// can end the process at exactly that point and check what recovery makes of
// what is left. Nothing in the launcher sets it; without a probe a step
// costs one atomic load.
#pragma once

#include <string_view>

namespace talvo::install {

using ClientSwapProbe = void (*)(std::string_view step);

// Sets the probe, or clears it with nullptr. Tests only.
void setClientSwapProbe(ClientSwapProbe probe);

// Calls the probe, when one is set. Any thread.
void clientSwapStep(std::string_view step);

}  // namespace talvo::install
