// The signed-in user and the result every sign-in operation gives the page.
//
// Decoding is lenient the usual way: a missing or null key keeps the field's
// zero value and unknown keys are ignored; a key holding a value of another
// type fails ("json: \"<key>\" has the wrong type"). Encoding writes the keys
// the page reads, as documented per record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace talvo::identity {

// Every key is always written. All zero means signed out.
struct User {
  int64_t ID = 0;                        // "id"
  std::string Name;                      // "name"
  std::string Email;                     // "email"
  std::string GameUsername;              // "game_username"
  std::vector<std::string> Roles;        // "roles"
  std::string EffectiveRole;             // "effective_role"
  std::vector<std::string> Permissions;  // "permissions", e.g. "game.command.kick"
  std::string AuthorityVersion;          // "authority_version"
  bool Active = false;                   // "active"
  bool operator==(const User&) const = default;
};

// Which second factors an account offers: "device_key", "authenticator",
// "recovery", always written.
struct TwoFactorMethods {
  bool DeviceKey = false;
  bool Authenticator = false;
  bool Recovery = false;
  bool operator==(const TwoFactorMethods&) const = default;
};

// The page's record of a sign-in attempt; failures travel in ErrorMessage.
// "success" and "two_factor_methods" are always written; "needs_2fa" when
// true, "challenge" and "error" when not empty, "user" when present.
struct LoginResult {
  bool Success = false;
  bool NeedsTwoFA = false;
  std::string Challenge;
  TwoFactorMethods Methods;
  std::optional<User> SignedIn;  // "user"
  std::string ErrorMessage;      // "error"
  bool operator==(const LoginResult&) const = default;
};

LoginResult loginSuccess(User user);
LoginResult loginFailure(std::string message);

void to_json(Json& json, const User& user);
void from_json(const Json& json, User& user);
void to_json(Json& json, const TwoFactorMethods& methods);
void from_json(const Json& json, TwoFactorMethods& methods);
void to_json(Json& json, const LoginResult& result);

}  // namespace talvo::identity
