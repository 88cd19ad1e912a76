#include "shell/page_events.h"

#include "shell/page_json.h"

namespace talvo::shell {

PageEventQueue::PageEventQueue(std::shared_ptr<MainThread> mainThread, Deliver deliver)
    : mainThread_(std::move(mainThread)), shared_(std::make_shared<Shared>()) {
  shared_->deliver = std::move(deliver);
}

void PageEventQueue::emit(const std::string& event, const Json& payload) {
  std::string pair = encodePageJson(payload.is_null() ? Json::array({event}) : Json::array({event, payload}));
  std::lock_guard lock(shared_->mutex);
  auto& batches = shared_->batches;
  if (!batches.empty() && batches.back().deliveryPost == mainThread_->latestPost()) {
    batches.back().text.append(",").append(pair);
    return;
  }
  batches.push_back(Batch{0, std::move(pair)});
  // The delivery takes the oldest batch: deliveries run in the order they
  // were posted, which is the order of the batches.
  batches.back().deliveryPost = mainThread_->post([shared = shared_] {
    std::string text;
    {
      std::lock_guard taking(shared->mutex);
      text = "[" + shared->batches.front().text + "]";
      shared->batches.pop_front();
    }
    shared->deliver(text);
  });
}

}  // namespace talvo::shell
