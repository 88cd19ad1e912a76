// The services emulator's control endpoint for benchmarks, over a transport
// of its own so that its connections never mix with the measured ones.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "base/json.h"
#include "base/result.h"
#include "build_settings.h"
#include "service/dev_routing.h"
#include "service/transport.h"

namespace talvo::bench {

class EmulatorControl {
 public:
  explicit EmulatorControl(std::string base)
      : transport_(service::TransportLimits{}, std::make_unique<service::DevelopmentRouting>("", build::kDevCaFile)),
        base_(std::move(base)) {}

  Result<Json> call(const std::string& method, const std::string& path) {
    service::HttpRequest request;
    request.method = method;
    request.url = base_ + path;
    request.timeout = std::chrono::seconds(5);
    Result<service::HttpResponse> response = transport_.send(request);
    if (!response) return response.error().wrap("emulator " + path);
    if (response->status != 200) return Error("emulator " + path + ": status " + std::to_string(response->status));
    return Json::parse(response->body, nullptr, false);
  }

 private:
  service::Transport transport_;
  std::string base_;
};

}  // namespace talvo::bench
