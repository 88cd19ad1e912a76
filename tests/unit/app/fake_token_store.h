// An in-memory credential item that records every call and can be told to
// fail, standing in for the Secret Service.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "identity/token_store.h"

namespace talvo::testing {

class FakeTokenStore : public LauncherTokenStore {
 public:
  std::optional<std::string> stored;
  std::optional<std::string> failSave, failLoad, failDelete;  // error texts to return
  std::vector<std::string> calls;                             // "load", "save:<secret>", "delete"

  Status Delete() override {
    calls.push_back("delete");
    if (failDelete) return Error(*failDelete);
    stored.reset();
    return okStatus();
  }
  Result<std::string> Load() override {
    calls.push_back("load");
    if (failLoad) return Error(*failLoad);
    return stored.value_or(std::string());
  }
  Status Save(const std::string& secret) override {
    calls.push_back("save:" + secret);
    if (failSave) return Error(*failSave);
    stored = secret;
    return okStatus();
  }
};

}  // namespace talvo::testing
