/*
 * A thin front for the page: both methods hand off to free functions, passing the stored config
 * and the context read at call time, and boundMethods names them for the page.
 */
#include "desktop/desktop_area.h"

#include "desktop/desktop_notifications.h"
#include "desktop/privacy_notice.h"

namespace talvo::desktop {

void DesktopArea::ShowToast(std::string title, std::string body) { showToast(title, body); }

void DesktopArea::ShowPrivacyNoticeIfNeeded() { maybeShowPrivacyNotice(config_, context_()); }

shell::MethodTable DesktopArea::boundMethods() {
  shell::MethodBinder<DesktopArea> bind(*this);
  return {
      bind("ShowPrivacyNoticeIfNeeded", &DesktopArea::ShowPrivacyNoticeIfNeeded),
      bind("ShowToast", &DesktopArea::ShowToast),
  };
}

}  // namespace talvo::desktop
