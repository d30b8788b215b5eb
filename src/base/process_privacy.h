// What both executables do first: the session's key and every typed password
// pass through the process, so its memory must reach neither a core file nor
// another process of the same user (a debugger attaching, /proc/PID/mem).
#pragma once

namespace tavrilo {

// No core file, and the process not dumpable: ptrace and the memory files under
// /proc are closed to the user's other processes. Children started with exec
// get the usual defaults back.
void make_process_private();

}  // namespace tavrilo
