/*
 * Uploads a walked sprite folder through a RepackSend: walk, "begin-import", batched
 * "import-files", then "finish-import", with "abort-import" if any step after the begin fails.
 * ImportBatch builds each batch's JSON text as files are added and keeps an estimate of its size.
 * uploadAndFinish reads one file at a time and flushes the batch before a file that would overflow
 * it. importRawSpriteFolder ties the steps together and adds the walk's ignored count to the
 * finish answer.
 */
#include "studio/raw_sprite_import.h"

#include <openssl/evp.h>

#include <string>
#include <utility>

#include "studio/raw_sprite_folder.h"

namespace talvo::studio {
namespace {

// The "import-files" body, written as text as files arrive: each file's
// Base64 goes straight into the body, so a batch exists once in memory.
class ImportBatch {
 public:
  explicit ImportBatch(const std::string& id) : id_(id) { reset(); }

  int64_t files() const { return files_; }
  // True once 500 files are in, or when the new file would push the estimate past 24 MiB. For
  // example, an estimate of 23 MiB plus a file of 1.5 MiB (2 MiB once encoded) is full.
  bool full(int64_t encodedLength) const {
    return files_ >= kImportBatchFiles || estimate_ + encodedLength > kImportBatchBytes;
  }

  void add(const std::string& relative, const std::string& bytes) {
    // The Base64 length is 4 * ceil(n / 3): 10 bytes give 16 characters, and 0 bytes give 0.
    int64_t encodedLength = 4 * ((static_cast<int64_t>(bytes.size()) + 2) / 3);
    if (files_ > 0) body_ += ',';
    body_ += R"({"path":)";
    // The replace handler substitutes invalid UTF-8 in a path instead of throwing.
    body_ += Json(relative).dump(-1, ' ', false, Json::error_handler_t::replace);
    body_ += R"(,"data":")";
    // Where the Base64 text starts; it is encoded directly into the body, with no separate buffer.
    size_t at = body_.size();
    // EVP_EncodeBlock ends its output with a NUL: room for it, then cut.
    body_.resize(at + static_cast<size_t>(encodedLength) + 1);
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(body_.data() + at),
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    body_.resize(at + static_cast<size_t>(encodedLength));
    body_ += "\"}";
    // An estimate, not the exact body length: path plus Base64 plus a fixed 64 bytes for each
    // file.
    estimate_ += static_cast<int64_t>(relative.size()) + encodedLength + 64;
    ++files_;
  }

  // The whole body; the batch starts again empty.
  std::string take() {
    // Closes the files array and the object that reset opened.
    body_ += "]}";
    std::string body = std::move(body_);
    reset();
    return body;
  }

 private:
  void reset() {
    body_.clear();
    // Reserves again after every take, because the moved-out string left body_ with no storage.
    body_.reserve(static_cast<size_t>(kImportBatchBytes) + 64 * 1024);
    // dump escapes the id as a JSON string.
    body_ += R"({"id":)" + Json(id_).dump() + R"(,"files":[)";
    files_ = 0;
    estimate_ = 0;
  }

  const std::string id_;
  std::string body_;
  int64_t files_ = 0;
  int64_t estimate_ = 0;
};

// Anything other than an object whose "id" is a string passing isRepackId is refused, so every
// later step uses a well-formed session id.
Result<std::string> beginImport(const RepackSend& send) {
  Result<OrderedJson> begun = send("begin-import", "", "{}");
  if (!begun) return begun.error();
  if (!begun->is_object()) return Error("invalid raw import response");
  auto id = begun->find("id");
  if (id == begun->end() || !id->is_string() || !isRepackId(id->get<std::string>())) {
    return Error("invalid raw import response");
  }
  return id->get<std::string>();
}

// Progress is reported when a file joins a batch, so it can run ahead of what has actually been
// sent.
Result<OrderedJson> uploadAndFinish(const RawSpriteFolder& folder, const std::string& id, const RepackSend& send,
                                    const ImportProgress& progress) {
  auto total = static_cast<int64_t>(folder.files.size());
  ImportBatch batch(id);
  auto flush = [&]() -> Status {
    Result<OrderedJson> sent = send("import-files", "", batch.take());
    if (!sent) return sent.error();
    return okStatus();
  };
  int64_t done = 0;
  for (const RawSpriteFile& file : folder.files) {
    Result<std::string> bytes = readRawSprite(file);
    if (!bytes) return bytes.error();
    int64_t encodedLength = 4 * ((static_cast<int64_t>(bytes->size()) + 2) / 3);
    // An empty batch is never flushed, so an oversized file still goes out alone. An 18 MiB file
    // encodes to exactly 24 MiB; the path and the 64 bytes push its estimate past the limit, so
    // the next file always starts a new batch.
    if (batch.files() > 0 && batch.full(encodedLength)) {
      if (Status sent = flush(); !sent) return sent.error();
    }
    batch.add(file.relative, *bytes);
    progress(++done, total);
  }
  // Sends the last, partly filled batch.
  if (batch.files() > 0) {
    if (Status sent = flush(); !sent) return sent.error();
  }
  // The finish tells the services how many files were sent, so they can compare it with what they
  // received.
  return send("finish-import", "", OrderedJson{{"id", id}, {"files", total}}.dump());
}

}  // namespace

Result<OrderedJson> importRawSpriteFolder(const std::filesystem::path& folder, const RepackSend& send,
                                          const ImportProgress& progress) {
  // The walk runs before the begin, so a bad folder never opens a session.
  Result<RawSpriteFolder> walked = walkRawSpriteFolder(folder);
  if (!walked) return walked.error();
  Result<std::string> id = beginImport(send);
  if (!id) return id.error();
  Result<OrderedJson> finished = uploadAndFinish(*walked, *id, send, progress);
  if (!finished) {
    // The session must not stay open on the services; what the abort says
    // matters less than the failure that caused it.
    (void)send("abort-import", *id, "{}");
    return finished.error();
  }
  // The answer must be an object for "ignored" to be added to it.
  if (!finished->is_object()) return Error("invalid raw import response");
  (*finished)["ignored"] = walked->ignored;
  return finished;
}

}  // namespace talvo::studio
