// The other end of the hand-off listener: how a second start of the
// launcher passes its "talvo:" link (or a wake request) to the running one
// and steps aside, so the desktop never shows two launchers.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace talvo::identity {

// How long a second start waits for the running launcher: to connect, and
// for it to close the connection after reading the line (which it does at
// once; a program that answers with bytes, or not at all, is not a launcher).
inline constexpr std::chrono::milliseconds kHandoffConnectTimeout{1000};
inline constexpr std::chrono::milliseconds kHandoffCloseTimeout{3000};
// How long a second start waits for a launcher that holds the instance lock
// but does not listen yet (it is starting at the same moment).
inline constexpr std::chrono::milliseconds kHandoffStartingWait{30000};

// What a second start sends: its first "talvo:" link, or "wake" when it has
// none (or the link cannot travel as one bounded line). Pure.
std::string handoffMessageForArgs(const std::vector<std::string>& args);

// Sends `message` and a line feed to the port that `portFile` names on
// 127.0.0.1 and waits for the launcher there to close the connection.
// Errors: "no running launcher: <cause>" (no or unreadable port file, nothing
// listening) and "not a launcher: <cause>" (an answer or no close in time).
Status deliverHandoff(const std::filesystem::path& portFile, const std::string& message);

// The single-instance check of process start: true when a running launcher
// took this start's link or wake request, so this process should end now.
// When none answers, this process takes the instance lock and opens the
// window; if a launcher starting at the same moment holds it, this one waits
// for that launcher to listen (up to kHandoffStartingWait).
// Logs what it did; the link's token is never logged.
bool handOffToRunningInstance(const std::vector<std::string>& args);

}  // namespace talvo::identity
