// The account records the page reads: the signed-in account and its active
// sessions. Decoded from the services' answers and encoded back for the page
// with the same keys; a string the services send as null (or leave out) stays
// null for the page, so "never" and "" remain different things.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace talvo::identity {

using NullableString = std::optional<std::string>;

// "id", "username", "avatar", "linked_at" (may be null).
struct DiscordLink {
  std::string ID;
  std::string Username;
  std::string Avatar;
  NullableString LinkedAt;
  bool operator==(const DiscordLink&) const = default;
};

// "name", "email", "game_username", "two_factor_enabled", "created_at",
// "last_login_at", "last_ip" (these three may be null), "active_tokens",
// "discord" (left out when absent).
struct AccountInfo {
  std::string Name;
  std::string Email;
  std::string GameUsername;
  bool TwoFactorEnabled = false;
  NullableString CreatedAt;
  NullableString LastLoginAt;
  NullableString LastIP;
  int64_t ActiveTokens = 0;
  std::optional<DiscordLink> Discord;
  bool operator==(const AccountInfo&) const = default;
};

// "handle", "browser", "platform", "ip_address" (these three may be null),
// "last_active_at".
struct BrowserAccountSession {
  std::string Handle;
  NullableString Browser;
  NullableString Platform;
  NullableString IPAddress;
  std::string LastActiveAt;
  bool operator==(const BrowserAccountSession&) const = default;
};

// "handle", "name", "current" (this launcher's own session), "ip_address",
// "last_used_at", "created_at", "expires_at" (these four may be null).
struct LauncherAccountSession {
  std::string Handle;
  std::string Name;
  bool Current = false;
  NullableString IPAddress;
  NullableString LastUsedAt;
  NullableString CreatedAt;
  NullableString ExpiresAt;
  bool operator==(const LauncherAccountSession&) const = default;
};

// "browser_sessions", "launcher_sessions", always written.
struct AccountSessions {
  std::vector<BrowserAccountSession> Browser;
  std::vector<LauncherAccountSession> Launcher;
  bool operator==(const AccountSessions&) const = default;
};

void to_json(Json& json, const DiscordLink& link);
void from_json(const Json& json, DiscordLink& link);
void to_json(Json& json, const AccountInfo& info);
void from_json(const Json& json, AccountInfo& info);
void to_json(Json& json, const BrowserAccountSession& session);
void from_json(const Json& json, BrowserAccountSession& session);
void to_json(Json& json, const LauncherAccountSession& session);
void from_json(const Json& json, LauncherAccountSession& session);
void to_json(Json& json, const AccountSessions& sessions);
void from_json(const Json& json, AccountSessions& sessions);

}  // namespace talvo::identity
