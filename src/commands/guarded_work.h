// Long asynchronous work (a backup, a deletion) touches every byte of the
// vault: running out of memory anywhere in it answers "OPERATION_FAILED" with
// the gate released, never ends the process.
#pragma once

#include <new>
#include <utility>

#include "commands/support.h"

namespace tavrilo::commands {

template <class F>
Reply guarded_work(F&& work) {
  try {
    return std::forward<F>(work)();
  } catch (const std::bad_alloc&) {
    return error_reply(AppError(ErrorKind::Operation, "out of memory"));
  }
}

}  // namespace tavrilo::commands
