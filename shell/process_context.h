// The process-wide copy of the start-up context, for code that has no App at
// hand (the "auth:required" event of the request layer). Set once by the
// start-up hook; empty before.
#pragma once

namespace talvo::shell {

class ShellContext;

void setProcessContext(ShellContext* context);
// Nothing before start-up stored it. The context lives as long as the process.
ShellContext* processContext();

}  // namespace talvo::shell
