/*
 * Injects the page API script into the top frame of the page's origin and routes that script's
 * messages to native code. The constructor builds the script from the router's method names and a
 * fresh hex proof. It then registers the "talvo" reply channel and connects onMessage with the
 * bridge as user data. onMessage turns the JS value into JSON and checks both the view's URI and
 * the proof before passing the message to handle. handle dispatches calls to the router, runtime
 * operations to the shell context and events to deliverPageEvent, then answers through a callback
 * that settles the page's promise. The destructor disconnects the signal and unregisters the
 * channel.
 */
#include "shell/gtk/script_bridge.h"

#include <jsc/jsc.h>
#include <openssl/crypto.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "base/random.h"
#include "shell/page_api_source.h"
#include "shell/page_json.h"
#include "shell/page_message.h"

namespace talvo::shell {
namespace {

constexpr const char kChannel[] = "talvo";

// Replaces the first occurrence of the placeholder with the value's dump() text, so the proof
// lands as a quoted JSON string and the method names as a JSON array.
void fill(std::string& source, const std::string& placeholder, const Json& value) {
  source.replace(source.find(placeholder), placeholder.size(), value.dump());
}

std::string pageApiScript(const std::vector<std::string>& methods, const std::string& proof) {
  std::string source = kPageApiSource;
  fill(source, "__TALVO_METHODS__", Json(methods));
  fill(source, "__TALVO_FRAME_PROOF__", Json(proof));
  return source;
}

// A fresh secret per bridge; empty (every call refused) when the random
// source failed.
std::string newFrameProof() {
  // 32 random bytes become a 64-character hex proof.
  std::optional<std::string> bytes = randomBytes(32);
  return bytes ? hexEncode(*bytes) : std::string();
}

// Holds the references taken in onMessage until the answer callback settles the reply and releases
// them.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* jsContext;
};

// Returning TRUE marks the message as handled, whether it is answered at once or later through the
// referenced reply.
gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* bridge = static_cast<ScriptBridge*>(data);
  char* text = jsc_value_to_json(value, 0);
  // A failed conversion is parsed as "null", which is not an object, so stringField finds no proof
  // and the message is refused below.
  Json message = parsePageMessage(text != nullptr ? text : "null");
  g_free(text);
  // Both checks run before any dispatch, so a message from another origin or without the exact
  // proof gets an error and never reaches handle.
  if (!bridge->fromPageOrigin() || !bridge->fromLauncherFrame(message)) {
    webkit_script_message_reply_return_error_message(reply, "calls are only accepted from the launcher page");
    return TRUE;
  }
  // References are taken because handle may answer after this handler has returned; the callback
  // drops both once it has replied.
  PendingReply pending{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  bridge->handle(std::move(message), [pending](Result<PageAnswer> outcome) {
    if (outcome.ok()) {
      std::string json = std::move(outcome.value()).encode();
      // The answer's JSON is rebuilt as a value in the sending page's own JS context.
      JSCValue* answer = jsc_value_new_from_json(pending.jsContext, json.c_str());
      webkit_script_message_reply_return_value(pending.reply, answer);
      g_object_unref(answer);
    } else {
      webkit_script_message_reply_return_error_message(pending.reply, pageText(outcome.message()).c_str());
    }
    webkit_script_message_reply_unref(pending.reply);
    g_object_unref(pending.jsContext);
  });
  return TRUE;
}

// Empty stands for absent: a non-object message, a missing key and a non-string value all give "".
std::string stringField(const Json& message, const char* key) {
  if (!message.is_object()) return {};
  auto it = message.find(key);
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

ScriptBridge::ScriptBridge(WebKitUserContentManager* content, const CallRouter& router, ShellContext& context,
                           WebKitWebView* view, std::string pageOrigin,
                           std::function<void(const std::string&)> onFirstCall)
    : content_(content),
      router_(router),
      context_(context),
      view_(view),
      pageOrigin_(std::move(pageOrigin)),
      frameProof_(newFrameProof()),
      onFirstCall_(std::move(onFirstCall)) {
  std::string allowed = pageOrigin_ + "/*";
  const char* allowList[] = {allowed.c_str(), nullptr};
  std::string source = pageApiScript(router_.methodNames(), frameProof_);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kChannel, nullptr);
  // The signal detail after "::" must match kChannel, or no message arrives here.
  signalId_ = g_signal_connect(content_, "script-message-with-reply-received::talvo", G_CALLBACK(onMessage), this);
}

ScriptBridge::~ScriptBridge() {
  g_signal_handler_disconnect(content_, signalId_);
  webkit_user_content_manager_unregister_script_message_handler(content_, kChannel);
}

bool ScriptBridge::fromPageOrigin() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri != nullptr && std::string(uri).rfind(pageOrigin_ + "/", 0) == 0;
}

bool ScriptBridge::fromLauncherFrame(const Json& message) const {
  std::string proof = stringField(message, "proof");
  // Sizes are compared first because CRYPTO_memcmp compares a fixed length; its timing does not
  // depend on where the bytes differ.
  return !frameProof_.empty() && proof.size() == frameProof_.size() &&
         CRYPTO_memcmp(proof.data(), frameProof_.data(), proof.size()) == 0;
}

void ScriptBridge::handle(Json message, CallRouter::Reply answer) {
  std::string kind = stringField(message, "kind");
  if (kind == "call" && !stringField(message, "method").empty()) {
    std::string method = stringField(message, "method");
    // Fires once per bridge, for the first well-formed call, before it is routed.
    if (!sawFirstCall_) {
      sawFirstCall_ = true;
      if (onFirstCall_) onFirstCall_(method);
    }
    // Moved, not copied: the arguments may hold a screenshot's whole text.
    auto args = message.find("args");
    // A call without args is routed with an empty array.
    router_.call(method, args != message.end() ? std::move(*args) : Json::array(), std::move(answer));
    return;
  }
  if (kind == "runtime") {
    std::string op = stringField(message, "op");
    if (op == "minimise")
      context_.minimise();
    else if (op == "toggle-maximise")
      context_.toggleMaximise();
    else if (op == "quit")
      context_.quit();
    else if (op == "begin-move-drag")
      context_.beginMoveDrag();
    else
      return answer(Error("unknown runtime operation " + op));
    // Runtime operations answer null once the context method returns; an unknown op such as
    // "resize" gets "unknown runtime operation resize".
    return answer(PageAnswer(Json(nullptr)));
  }
  if (kind == "emit" && !stringField(message, "event").empty()) {
    // An emit without a payload delivers null.
    context_.deliverPageEvent(stringField(message, "event"), message.value("payload", Json(nullptr)));
    return answer(PageAnswer(Json(nullptr)));
  }
  // Any other kind, a call without a method and an emit without an event all end here.
  answer(Error("malformed message from the page"));
}

}  // namespace talvo::shell
