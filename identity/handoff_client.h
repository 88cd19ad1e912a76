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
// 127.0.0.1 and waits for the launcher there to close the connection. Before
// connecting it asks the kernel who owns the listener there: a listener of
// another user gets nothing. Errors: "no running launcher: <cause>" (no or
// unreadable port file, nothing listening, the owner can't be told), "not a
// launcher of this user: port N belongs to uid U", and "not a launcher:
// <cause>" (an answer or no close in time).
Status deliverHandoff(const std::filesystem::path& portFile, const std::string& message);

// The single-instance check of process start: true when a running launcher
// took this start's link or wake request, so this process should end now.
// A start that takes the instance lock is the only launcher: it sends
// nothing and opens the window (false). Only while another process holds the
// lock is the message offered, to this user's listener only, until it takes
// it (up to kHandoffStartingWait: that launcher may be starting at the same
// moment). Logs what it did; the link's token is never logged.
bool handOffToRunningInstance(const std::vector<std::string>& args);
// The same with the port and lock files given (tests).
bool handOffToRunningInstance(const std::vector<std::string>& args, const std::filesystem::path& portFile,
                              const std::filesystem::path& lockFile);

}  // namespace talvo::identity
