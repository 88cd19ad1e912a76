// How the process's allocator places large blocks.
//
// glibc serves a block above its mmap threshold from a mapping of its own and
// unmaps it when freed, but by default it raises that threshold (up to
// 32 MiB) every time such a block is freed. After the first large free, a
// growing buffer (a 14 MB screenshot's text, doubled step by step as it is
// read) is served from the heap instead, where each outgrown step stays
// resident: the page's message then costs the sum of every step rather than
// the last one. A fixed threshold keeps every large block in its own mapping
// for the whole run.
#pragma once

namespace talvo {

// Pins the threshold at 1 MiB. Call once at the start of main, before any
// thread starts. Returns false when the allocator refused.
bool mapLargeBlocksSeparately();

}  // namespace talvo
