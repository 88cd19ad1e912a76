// The records of sign-in: which keys the page gets, and how the services'
// answers decode.
#include "identity/user.h"

#include <gtest/gtest.h>

#include "identity/sign_in_requests.h"
#include "service/json_decode.h"

namespace talvo::identity {
namespace {

TEST(LoginResultJson, WritesOptionalKeysOnlyWhenSet) {
  // A failure carries success false and the error, and still writes two_factor_methods, here with
  // all three false.
  EXPECT_EQ(Json(loginFailure("no stored token")), Json::parse(R"({"success":false,"error":"no stored token",
              "two_factor_methods":{"device_key":false,"authenticator":false,"recovery":false}})"));

  LoginResult challenge;
  challenge.NeedsTwoFA = true;
  challenge.Challenge = "c1";
  // The three flags are, in order, device_key, authenticator and recovery, as the expected JSON
  // shows.
  challenge.Methods = {true, false, true};
  // No "error" key is written when none is set, while needs_2fa and challenge appear because they
  // are set.
  EXPECT_EQ(Json(challenge), Json::parse(R"({"success":false,"needs_2fa":true,"challenge":"c1",
              "two_factor_methods":{"device_key":true,"authenticator":false,"recovery":true}})"));

  User user;
  user.ID = 5;
  // A success writes the user with every key, empty or default values included.
  Json success = Json(loginSuccess(user));
  EXPECT_EQ(success["success"], true);
  EXPECT_FALSE(success.contains("error"));
  EXPECT_FALSE(success.contains("needs_2fa"));
  EXPECT_EQ(success["user"],
            Json::parse(R"({"id":5,"name":"","email":"","game_username":"","roles":[],"effective_role":"",
              "permissions":[],"authority_version":"","active":false})"));
}

TEST(LoginResponseJson, DecodesLenientlyButRefusesWrongTypes) {
  // The unknown key "extra" is ignored, a null two_factor_methods is accepted, and user keys that
  // are absent keep their defaults.
  auto full = service::decodeJSON<LoginResponse>(R"({"token":"t","needs_2fa":false,"extra":1,
      "user":{"id":3,"email":"e@x","permissions":["a","b"],"active":true},"two_factor_methods":null})");
  ASSERT_TRUE(full.ok()) << full.message();
  EXPECT_EQ(full->Token, "t");
  EXPECT_EQ(full->Account.ID, 3);
  EXPECT_EQ(full->Account.Permissions, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(full->Account.Active);

  struct Case {
    const char* body;
    const char* error;
  };
  // A wrong type anywhere fails the whole decode, even one bad element inside an array, and the
  // message names the key; an array where an object belongs is reported at the top level and
  // inside "user" alike.
  for (const Case& c : {Case{R"({"token":5})", "json: \"token\" has the wrong type"},
                        Case{R"({"user":{"permissions":["a",1]}})", "json: \"permissions\" has the wrong type"},
                        Case{R"({"user":[]})", "json: expected an object, got array"},
                        Case{R"([])", "json: expected an object, got array"}}) {
    auto decoded = service::decodeJSON<LoginResponse>(c.body);
    ASSERT_FALSE(decoded.ok()) << c.body;
    EXPECT_EQ(decoded.message(), c.error);
  }
}

}  // namespace
}  // namespace talvo::identity
