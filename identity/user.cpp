/*
 * Builds the page's sign-in result records and converts users, second-factor sets and results to
 * and from JSON. loginSuccess and loginFailure each set only their own fields over a default
 * LoginResult. The LoginResult encoder embeds the User and TwoFactorMethods encoders for its
 * "user" and "two_factor_methods" keys.
 */
#include "identity/user.h"

#include "identity/json_read.h"

namespace talvo::identity {

LoginResult loginSuccess(User user) {
  LoginResult result;
  result.Success = true;
  result.SignedIn = std::move(user);
  return result;
}

// Success stays false and SignedIn empty; an empty message gives a record with no "error" key.
LoginResult loginFailure(std::string message) {
  LoginResult result;
  result.ErrorMessage = std::move(message);
  return result;
}

void to_json(Json& json, const User& user) {
  json = Json{{"id", user.ID},
              {"name", user.Name},
              {"email", user.Email},
              {"game_username", user.GameUsername},
              {"roles", user.Roles},
              {"effective_role", user.EffectiveRole},
              {"permissions", user.Permissions},
              {"authority_version", user.AuthorityVersion},
              {"active", user.Active}};
}

// A value that is not a record leaves `user` exactly as it was, and each key is read independently
// of the others.
void from_json(const Json& json, User& user) {
  if (!json_read::isRecord(json)) return;
  json_read::int64(json, "id", user.ID);
  json_read::string(json, "name", user.Name);
  json_read::string(json, "email", user.Email);
  json_read::string(json, "game_username", user.GameUsername);
  json_read::stringList(json, "roles", user.Roles);
  json_read::string(json, "effective_role", user.EffectiveRole);
  json_read::stringList(json, "permissions", user.Permissions);
  json_read::string(json, "authority_version", user.AuthorityVersion);
  json_read::boolean(json, "active", user.Active);
}

void to_json(Json& json, const TwoFactorMethods& methods) {
  json =
      Json{{"device_key", methods.DeviceKey}, {"authenticator", methods.Authenticator}, {"recovery", methods.Recovery}};
}

void from_json(const Json& json, TwoFactorMethods& methods) {
  if (!json_read::isRecord(json)) return;
  json_read::boolean(json, "device_key", methods.DeviceKey);
  json_read::boolean(json, "authenticator", methods.Authenticator);
  json_read::boolean(json, "recovery", methods.Recovery);
}

// loginFailure("x") encodes as "success" false, "two_factor_methods" with three false flags, and
// "error" "x"; "needs_2fa", "challenge" and "user" are left out.
void to_json(Json& json, const LoginResult& result) {
  json = Json::object();
  json["success"] = result.Success;
  if (result.NeedsTwoFA) json["needs_2fa"] = true;
  if (!result.Challenge.empty()) json["challenge"] = result.Challenge;
  json["two_factor_methods"] = result.Methods;
  if (result.SignedIn) json["user"] = *result.SignedIn;
  if (!result.ErrorMessage.empty()) json["error"] = result.ErrorMessage;
}

}  // namespace talvo::identity
