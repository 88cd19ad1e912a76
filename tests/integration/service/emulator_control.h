// Scripting the services emulator from a test: reset it, queue faults, read
// its counters and the requests it recorded. Control requests go through a
// transport of their own, so they never share (or disturb) a connection of
// the launcher's shared transport.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "base/json.h"
#include "build_settings.h"
#include "service/dev_routing.h"
#include "service/transport.h"

namespace talvo::testing {

class EmulatorControl {
 public:
  EmulatorControl()
      : transport_(service::TransportLimits{}, std::make_unique<service::DevelopmentRouting>("", build::kDevCaFile)) {
    const char* base = ::getenv("TALVO_EMULATOR_CONTROL");
    base_ = base != nullptr ? base : "https://127.0.0.1:8443/__emulator";
  }

  void reset() { call("POST", "/reset"); }
  void fault(const Json& faults) { call("POST", "/faults", faults); }
  Json stats() { return call("GET", "/stats"); }
  Json requests() { return call("GET", "/requests"); }
  void launcherDocument(const Json& document) { call("PUT", "/launcher-document?merge=1", document); }

  Json call(const std::string& method, const std::string& path, const Json& body = nullptr) {
    service::HttpRequest request;
    request.method = method;
    request.url = base_ + path;
    request.timeout = std::chrono::seconds(5);
    if (!body.is_null()) {
      request.headers.set("Content-Type", "application/json");
      request.body = body.dump();
    }
    Result<service::HttpResponse> response = transport_.send(request);
    if (!response) {
      ADD_FAILURE() << "emulator " << method << " " << path << ": " << response.message();
      return nullptr;
    }
    if (response->status != 200) {
      ADD_FAILURE() << "emulator " << method << " " << path << ": " << response->status << " " << response->body;
      return nullptr;
    }
    return Json::parse(response->body, nullptr, false);
  }

 private:
  service::Transport transport_;
  std::string base_;
};

// Every test starts from a reset emulator.
class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { emulator.reset(); }
  EmulatorControl emulator;
};

}  // namespace talvo::testing
