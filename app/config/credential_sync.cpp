/*
 * Mirrors one credential item's content in memory: load() records what the store returned, or
 * unknown on failure, and apply() saves or deletes only when that record differs from the wish.
 */
#include "app/config/credential_sync.h"

namespace talvo {

Result<std::string> CredentialItemSync::load() {
  auto secret = item_.Load();
  known_ = secret ? std::optional<std::string>(*secret) : std::nullopt;
  lastWanted_ = secret ? *secret : std::string();
  deleteOwed_ = false;
  return secret;
}

Status CredentialItemSync::apply(const std::string& wanted, bool forget) {
  // Example: a failed lookup leaves known_ unknown and lastWanted_ empty, so apply("", false)
  // returns without deleting.
  bool deleteWanted = forget || deleteOwed_ || !lastWanted_.empty() || (known_ && !known_->empty());
  lastWanted_ = wanted;
  if (known_ == wanted) {
    deleteOwed_ = false;
    return okStatus();
  }
  if (!wanted.empty()) {
    Status saved = item_.Save(wanted);
    known_ = saved ? std::optional<std::string>(wanted) : std::nullopt;
    deleteOwed_ = false;
    return saved;
  }
  if (!deleteWanted) return okStatus();
  Status deleted = item_.Delete();
  known_ = deleted ? std::optional<std::string>(std::string()) : std::nullopt;
  deleteOwed_ = !deleted;  // tried again at the next save
  return deleted;
}

}  // namespace talvo
