// The desktop area: toasts and the privacy notice for the page. Its bound
// methods reach the page through boundMethods(), which App merges into its
// own table; App owns one DesktopArea for its whole life.
#pragma once

#include <functional>
#include <string>

#include "app/config/config_store.h"
#include "shell/binding.h"
#include "shell/shell_context.h"

namespace talvo::desktop {

class DesktopArea {
 public:
  // The start-up context, or null before start-up stored it.
  using ContextSource = std::function<shell::ShellContext*()>;
  // `config` must outlive the area.
  DesktopArea(ConfigStore& config, ContextSource context) : config_(config), context_(std::move(context)) {}
  DesktopArea(const DesktopArea&) = delete;
  DesktopArea& operator=(const DesktopArea&) = delete;

  // A desktop notification; never fails towards the page (showToast).
  void ShowToast(std::string title, std::string body);
  // The privacy notice, once per installation (maybeShowPrivacyNotice);
  // returns when it was dismissed, at once when it isn't due.
  void ShowPrivacyNoticeIfNeeded();

  shell::MethodTable boundMethods();

 private:
  ConfigStore& config_;
  ContextSource context_;
};

}  // namespace talvo::desktop
