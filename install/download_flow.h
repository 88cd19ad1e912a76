// The one download routine of the installation: streams a file to disk,
// reports progress, makes the file durable and, for a protected artifact
// (one whose signed release metadata names its size or digest), refuses
// redirects and verifies size and SHA-256 before reporting success.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "install/progress.h"

namespace talvo::install {

// Downloads `url` into `destination` (created or truncated, mode 0666 before
// the umask), with the client user agent and "X-Talvo-Client-Release: 1".
// A protected download is limited to its signed size; any other one to
// `byteLimit` bytes (ignored for a protected one).
// `label` is the title of every progress emission: at most one every 150 ms
// while data arrives ("%.1f / %.1f MB" or "%.1f MB downloaded"), and one at
// 100 when the file is complete.
//
// Errors, one line each:
//   "build request: %w"                     the URL can't be parsed
//   "download: %w"                          no answer (connection, TLS, time-out)
//   "protected artifact redirects are not permitted"
//   "server returned %d" / "server returned %d: %w"
//                                           an answer other than 200; its body is
//                                           read up to 64 KiB and dropped
//   "open PATH: cause", "write download: %w", "sync download: %w", "close download: %w"
//   libcurl's text                          the body was cut off or stalled
//   "downloaded artifact size mismatch: got more than %d bytes, want %d"
//                                           a protected download received more
//                                           than its size; it stops right there
//   "download exceeds its limit of %d bytes"
//                                           an unprotected download announced or
//                                           received more than `byteLimit`; it
//                                           stops right there
//   "download has no size limit"            an unprotected download without a
//                                           positive `byteLimit`, before sending
//   the errors of checkArtifact             protected downloads, at the end: the
//                                           file's size where it lies, and the
//                                           SHA-256 of the bytes as they were
//                                           written (the file is never read
//                                           back); a digest that passed is
//                                           remembered by clientDigestMemo
//                                           while the file stays unchanged
// A protected download whose metadata lacks a valid size or digest fails
// before sending anything, with checkArtifactMetadata's error: it could never
// pass, and without a size an endless answer could fill the disk.
//
// A redirect is followed only to https (a protected download follows none):
// refused otherwise, with libcurl's text after "download: ".
//
// A refused redirect, an error answer or a request that fails before the answer never
// touches `destination`. After a failure past that point whatever was written
// stays there: callers download into a staging directory they remove, or
// remove the file themselves. Nothing is retried.
//
// Blocks the calling thread; the sink runs on it. Any number may run at once.
Status downloadFlow(const std::string& url, const std::filesystem::path& destination, const std::string& label,
                    int64_t expectedSize, const std::string& expectedSha256, int64_t byteLimit,
                    const ProgressSink& sink);

// A download that receives nothing for this long fails. 60 seconds; tests
// shorten it. Any thread.
std::chrono::seconds downloadStallTime();
void setDownloadStallTime(std::chrono::seconds stallTime);

}  // namespace talvo::install
