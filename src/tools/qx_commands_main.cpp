// qx-commands: runs the real back end with a scripted desktop shell, one JSON
// request per line on standard input, one JSON answer per line on standard output.
// See the README for the protocol. `qx-commands --describe` prints the commands
// and records the page is built against instead (tools/contract_description.h).
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "app/application.h"
#include "base/json_text.h"
#include "dispatch/call.h"
#include "dispatch/call_json.h"
#include "base/process_privacy.h"
#include "shell/scripted_shell.h"
#include "base/secret.h"
#include "tools/contract_description.h"
#include "tray/tray.h"

namespace {

using tavrilo::ajson;
using tavrilo::ojson;

std::string err_line(const std::string& text) {
  return "{\"err\":" + ojson(text).dump(-1, ' ', false, ojson::error_handler_t::replace) + "}";
}

// Standard input read line by line through buffers of our own, wiped as they are
// done with: the lines carry passwords and recovery keys, and a stream's buffer
// would keep them. A line longer than one call may be is skipped to its end.
class LineReader {
 public:
  ~LineReader() {
    tavrilo::wipe(chunk_.data(), chunk_.size());
    tavrilo::wipe(line_);
  }

  // The next line without its "\n" (and "\r"), or false at the end of input.
  // `too_long` tells that the line was longer than kMaxCallBytes and was dropped.
  bool next(std::string& line, bool& too_long) {
    tavrilo::wipe(line_);
    too_long = false;
    for (;;) {
      if (start_ == end_) {
        tavrilo::wipe(chunk_.data(), chunk_.size());
        start_ = end_ = 0;
        ssize_t n = ::read(STDIN_FILENO, chunk_.data(), chunk_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          if (line_.empty() && !too_long) return false;
          return finish(line, too_long);
        }
        end_ = static_cast<std::size_t>(n);
      }
      const char* begin = chunk_.data() + start_;
      const void* nl = std::memchr(begin, '\n', end_ - start_);
      const std::size_t take = nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) : end_ - start_;
      if (!too_long) {
        if (line_.size() + take > tavrilo::kMaxCallBytes + 1) {
          too_long = true;
          tavrilo::wipe(line_);
        } else {
          append(begin, take);
        }
      }
      start_ += take;
      if (nl != nullptr) {
        ++start_;
        return finish(line, too_long);
      }
    }
  }

 private:
  bool finish(std::string& line, bool too_long) {
    if (!too_long && !line_.empty() && line_.back() == '\r') line_.pop_back();
    tavrilo::wipe(line);
    line.swap(line_);
    return true;
  }

  // Grows the line by copying into a larger buffer and wiping the old one, so no
  // freed block keeps a piece of it.
  void append(const char* p, std::size_t n) {
    if (line_.size() + n > line_.capacity()) {
      std::string bigger;
      bigger.reserve(std::max(line_.capacity() * 2, line_.size() + n));
      bigger.append(line_);
      tavrilo::wipe(line_);
      line_.swap(bigger);
    }
    line_.append(p, n);
  }

  std::array<char, 64 * 1024> chunk_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::string line_;
};

void write_all(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// One output line in three parts: the envelope's head, the command's answer as
// the wire carries it, and the tail. They are written together without being
// joined first: a list's answer may be megabytes, and copying it into one line
// cost as much as writing it.
struct Answer {
  Answer() = default;
  // A whole line made here (an error, the shell's log, a dialog's null).
  Answer(std::string whole) : head(std::move(whole)) {}
  Answer(const char* whole) : head(whole) {}

  std::string head;
  std::string body;
  std::string_view tail = "\n";
  // The line holds no secret, so it need not be wiped once written; every other
  // line (a new recovery key, the shell's log with what was printed) is.
  bool plain = false;

  void write() const {
    iovec parts[3] = {{const_cast<char*>(head.data()), head.size()},
                      {const_cast<char*>(body.data()), body.size()},
                      {const_cast<char*>(tail.data()), tail.size()}};
    int first = 0;
    while (first < 3) {
      ssize_t n = ::writev(STDOUT_FILENO, parts + first, 3 - first);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      auto done = static_cast<std::size_t>(n);
      while (first < 3 && done >= parts[first].iov_len) {
        done -= parts[first].iov_len;
        ++first;
      }
      if (first < 3) {
        parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
        parts[first].iov_len -= done;
      }
    }
  }
  void wipe() {
    tavrilo::wipe(head);
    tavrilo::wipe(body);
  }
};

struct Runner {
  std::filesystem::path app_dir;
  std::unique_ptr<tavrilo::ScriptedShell> shell = std::make_unique<tavrilo::ScriptedShell>();
  std::unique_ptr<tavrilo::Application> app;

  bool start(std::string& error) {
    app = std::make_unique<tavrilo::Application>(app_dir, *shell);
    auto st = app->setup();
    if (!st.ok()) {
      error = st.error().display();
      return false;
    }
    shell->take_log();  // the log reports what the lines asked for, not the start-up tray
    return true;
  }

  Answer call(ajson& request) {
    const auto& cmd = request["cmd"];
    if (!cmd.is_string()) return err_line("\"cmd\" must be a string");
    tavrilo::Call c;
    c.cmd = cmd.get<std::string>();
    if (auto args = request.find("args"); args != request.end()) c.args = std::move(*args);
    tavrilo::Reply reply = app->dispatcher().call_and_wait(std::move(c));
    tavrilo::WireReply wire = tavrilo::take_wire(reply);
    Answer out;
    out.head = wire.ok ? "{\"ok\":" : "{\"err\":";
    out.body = std::move(wire.json);
    out.tail = "}\n";
    out.plain = !wire.secret;
    return out;
  }

  Answer dialog(const ajson& answer) {
    tavrilo::DialogAnswer a;
    if (answer.is_null()) {
      a.kind = tavrilo::DialogAnswer::Kind::Cancelled;
    } else if (answer.is_string()) {
      a.kind = tavrilo::DialogAnswer::Kind::Chosen;
      a.paths.emplace_back(answer.get<std::string>());
    } else if (answer.is_array() && !answer.empty()) {
      a.kind = tavrilo::DialogAnswer::Kind::Chosen;
      for (const auto& p : answer) {
        if (!p.is_string()) return err_line("\"dialog\" takes a path, a list of paths, null or {\"uri\": text}");
        a.paths.emplace_back(p.get<std::string>());
      }
    } else if (answer.is_object() && answer.size() == 1 && answer.contains("uri") && answer["uri"].is_string()) {
      a.kind = tavrilo::DialogAnswer::Kind::NotAPath;  // a choice that is no file-system path
    } else {
      return err_line("\"dialog\" takes a path, a list of paths, null or {\"uri\": text}");
    }
    shell->queue_dialog(std::move(a));
    return "{\"ok\":null}";
  }

  Answer handle(const std::string& line) {
    auto parsed = tavrilo::read_call_json(line);
    if (auto* why = std::get_if<std::string>(&parsed)) return err_line("malformed line: " + *why);
    ajson& request = std::get<ajson>(parsed);
    if (!request.is_object() || request.size() == 0)
      return err_line("expected an object with \"cmd\", \"dialog\", \"shell\" or \"restart\"");
    if (request.contains("cmd")) return call(request);
    if (request.size() == 1 && request.contains("dialog")) return dialog(request["dialog"]);
    if (request.size() == 1 && request.contains("shell") && request["shell"] == true)
      return "{\"ok\":" + shell->take_log().dump(-1, ' ', false, ojson::error_handler_t::replace) + "}";
    if (request.size() == 1 && request.contains("restart") && request["restart"] == true) {
      // The way the tray's Quit ends the program: the close decision sets
      // `quitting` and asks the shell to exit; then the back end stops.
      tavrilo::close_or_hide_to_tray(app->app(), true);
      app->shut_down();
      app.reset();
      std::string error;
      if (!start(error)) return err_line(error);
      return "{\"ok\":null}";
    }
    return err_line("expected an object with \"cmd\", \"dialog\", \"shell\" or \"restart\"");
  }
};

// The leak check at exit attaches to the process the way a debugger would,
// which the private process refuses.
void allow_leak_check() {
#if defined(__SANITIZE_ADDRESS__)
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  tavrilo::make_process_private();

  if (argc == 2 && std::strcmp(argv[1], "--describe") == 0) {
    write_all(tavrilo::tools::describe_contract());
    allow_leak_check();
    return 0;
  }

  Runner runner;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--app-dir") == 0 && i + 1 < argc) {
      runner.app_dir = argv[++i];
    } else {
      std::cerr << "usage: qx-commands --app-dir DIR | --describe\n";
      return 2;
    }
  }
  if (runner.app_dir.empty()) {
    std::cerr << "usage: qx-commands --app-dir DIR | --describe\n";
    return 2;
  }
  std::string error;
  if (!runner.start(error)) {
    std::cerr << "Failed to setup app: error encountered during setup hook: " << error << "\n";
    return 101;
  }
  // A list's answer is megabytes on one line: through the pipe's default 64 KiB
  // its reader was woken, and this process stopped, every 64 KiB of it. A
  // larger pipe (where standard output is one) lets it go in far fewer steps.
  (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
  LineReader input;
  std::string line;
  bool too_long = false;
  while (input.next(line, too_long)) {
    Answer answer = too_long ? Answer(err_line("malformed line: the call is larger than " +
                                               std::to_string(tavrilo::kMaxCallBytes >> 20) + " MiB"))
                             : runner.handle(line);
    tavrilo::wipe(line);
    answer.write();
    if (answer.plain) {
      tavrilo::give_back_answer_text(std::move(answer.body));
    } else {
      answer.wipe();
    }
  }
  runner.app->shut_down();
  allow_leak_check();
  return 0;
}
