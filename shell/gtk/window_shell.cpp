#include "shell/gtk/window_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "shell/call_router.h"
#include "shell/dev_web_routes.h"
#include "shell/gtk/dev_web_forwarder.h"
#include "shell/gtk/gtk_context.h"
#include "shell/gtk/gtk_main_thread.h"
#include "shell/gtk/scheme_handler.h"
#include "shell/gtk/script_bridge.h"
#include "shell/gtk/window_icon.h"
#include "shell/navigation_policy.h"

namespace talvo::shell {
namespace {

struct ShellRun {
  ShellOptions options;
  bool startupDone = false;       // main thread only
  bool pageReadyPending = false;  // a page load finished while start-up still ran
  std::string pageOrigin;         // scheme://host
  NavigationRules navigation;     // where the view may go
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<GtkShellContext> context;
  std::unique_ptr<DevWebForwarder> devForwarder;  // development builds only
};

std::string requestUri(WebKitURIRequest* request) {
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

// The page stays on its own origin (navigation_policy.h). WebKit does not
// say which frame a navigation loads, so a frame address passes the
// navigation and is refused again when its response turns out to be the
// top-level page's.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* run = static_cast<ShellRun*>(data);
  bool allowed = true;
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      allowed = false;
      break;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      std::string uri = requestUri(webkit_navigation_action_get_request(action));
      allowed = navigationAllowed(classifyNavigation(run->navigation, uri), false);
      break;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      std::string uri = requestUri(webkit_response_policy_decision_get_request(response));
      allowed = navigationAllowed(classifyNavigation(run->navigation, uri), true);
      break;
    }
    default:
      return FALSE;
  }
  if (allowed) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* run = static_cast<ShellRun*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !run->options.onPageReady) return;
  if (!run->startupDone) {
    run->pageReadyPending = true;  // the page-ready hook never runs before start-up ended
    return;
  }
  run->options.onPageReady(*run->context);
}

WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer data) {
  return static_cast<ShellRun*>(data)->view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, static_cast<ShellRun*>(data)->options.programName.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), data);
}

WebKitWebView* createWebView(ShellRun& run, WebKitWebContext* webContext, WebKitUserContentManager* content) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings, run.options.allowAutomation);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  GObject* object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext, "user-content-manager",
                                          content, "settings", settings, "is-controlled-by-automation",
                                          run.options.allowAutomation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  return WEBKIT_WEB_VIEW(object);
}

// The window manager's close follows the same rule as the page's close
// button, so Alt+F4 cannot quit while the game runs.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto* run = static_cast<ShellRun*>(data);
  if (!run->options.onCloseRequest) return FALSE;
  return run->options.onCloseRequest(*run->context) ? TRUE : FALSE;
}

}  // namespace

Status runShell(ShellOptions options) {
  auto run = std::make_unique<ShellRun>();
  run->options = std::move(options);
  ShellOptions& opts = run->options;
  run->pageOrigin = opts.scheme + "://" + opts.host;
  run->navigation = NavigationRules{run->pageOrigin, opts.frameUrls};
  auto mainThread = std::make_shared<GtkMainThread>();
  run->context = std::make_unique<GtkShellContext>(mainThread);

  g_set_prgname(opts.programName.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Error("shell: cannot open the display");

  WebKitWebContext* webContext = webkit_web_context_get_default();
  if (!opts.devConnectTo.empty() && !opts.devCaFile.empty()) {
    auto routes = parseDevWebRoutes(opts.devConnectTo);
    if (!routes) return routes.error().wrap("shell");
    auto forwarder = DevWebForwarder::start(std::move(*routes), opts.devCaFile, webContext, opts.devLog);
    if (!forwarder) return forwarder.error().wrap("shell");
    run->devForwarder = std::move(*forwarder);
    useDevWebForwarder(webContext, *run->devForwarder);
  }

  // Start-up may wait on slow helpers (the credential store), so it runs on a
  // task of its own while GTK and WebKit start and the page loads. Page calls
  // wait for it; the page-ready hook is held back until it ended.
  auto started = std::make_shared<std::promise<void>>();
  std::shared_future<void> startedGate = started->get_future().share();
  std::thread([shell = run.get(), started, mainThread] {
    if (shell->options.onStartup) shell->options.onStartup(*shell->context);
    started->set_value();
    mainThread->post([shell] {
      shell->startupDone = true;
      if (shell->pageReadyPending && shell->options.onPageReady) shell->options.onPageReady(*shell->context);
      shell->pageReadyPending = false;
    });
  }).detach();

  registerPageScheme(webContext, opts.scheme, opts.pageHandler, mainThread);
  if (opts.allowAutomation) {
    webkit_web_context_set_automation_allowed(webContext, TRUE);
    g_signal_connect(webContext, "automation-started", G_CALLBACK(onAutomationStarted), run.get());
  }

  run->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(run->window);
  gtk_window_set_title(window, opts.title.c_str());
  gtk_window_set_default_size(window, opts.width, opts.height);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  run->view = createWebView(*run, webContext, content);
  GdkRGBA background{opts.background.red / 255.0, opts.background.green / 255.0, opts.background.blue / 255.0,
                     opts.background.alpha / 255.0};
  webkit_web_view_set_background_color(run->view, &background);
  gtk_container_add(GTK_CONTAINER(run->window), GTK_WIDGET(run->view));
  run->context->attach(run->window, run->view);

  CallRouter router(std::move(opts.methods), mainThread, startedGate);
  ScriptBridge bridge(content, router, *run->context, run->view, run->pageOrigin, opts.onFirstCall);

  g_signal_connect(run->view, "decide-policy", G_CALLBACK(onDecidePolicy), run.get());
  g_signal_connect(run->view, "load-changed", G_CALLBACK(onLoadChanged), run.get());
  g_signal_connect(run->window, "delete-event", G_CALLBACK(onDeleteEvent), run.get());
  g_signal_connect(run->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(run->view, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }),
                   run->window);

  gtk_widget_show_all(run->window);
  webkit_web_view_load_uri(run->view, (run->pageOrigin + "/index.html").c_str());
  // Decoding and scaling the icon takes the main thread a while; until the
  // load above is under way, WebKit cannot start its processes.
  if (auto icons = WindowIcons::fromPng(opts.iconPng)) icons->apply(window);

  gtk_main();

  startedGate.wait();  // a window closed at once still shuts down after start-up
  if (opts.onShutdown) opts.onShutdown(*run->context);
  run->context->detach();
  g_object_unref(content);
  // The run state is kept: scheme and bridge callbacks may still hold it
  // while detached workers end with the process.
  run.release();
  return okStatus();
}

}  // namespace talvo::shell
