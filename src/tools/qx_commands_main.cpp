// qx-commands: runs the real back end with a scripted desktop shell, one JSON
// request per line on standard input, one JSON answer per line on standard output.
// See the README for the protocol.
#include <sys/resource.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/application.h"
#include "dispatch/call.h"
#include "shell/scripted_shell.h"
#include "tray/tray.h"

namespace {

using tavrilo::ojson;

std::string err_line(const std::string& text) {
  return "{\"err\":" + ojson(text).dump(-1, ' ', false, ojson::error_handler_t::replace) + "}";
}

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

  std::string call(const ojson& request) {
    const auto& cmd = request["cmd"];
    if (!cmd.is_string()) return err_line("\"cmd\" must be a string");
    tavrilo::Call c;
    c.cmd = cmd.get<std::string>();
    c.args = request.contains("args") ? request["args"] : ojson::object();
    tavrilo::WireReply wire = tavrilo::to_wire(app->dispatcher().call_and_wait(std::move(c)));
    return std::string(wire.ok ? "{\"ok\":" : "{\"err\":") + wire.json + "}";
  }

  std::string dialog(const ojson& answer) {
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

  std::string handle(const std::string& line) {
    ojson request;
    try {
      request = ojson::parse(line);
    } catch (const ojson::parse_error& e) {
      return err_line(std::string("malformed line: ") + e.what());
    }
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

}  // namespace

int main(int argc, char** argv) {
  // Secrets pass through this process: never leave them in a core file.
  struct rlimit no_core {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);

  Runner runner;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--app-dir") == 0 && i + 1 < argc) {
      runner.app_dir = argv[++i];
    } else {
      std::cerr << "usage: qx-commands --app-dir DIR\n";
      return 2;
    }
  }
  if (runner.app_dir.empty()) {
    std::cerr << "usage: qx-commands --app-dir DIR\n";
    return 2;
  }
  std::string error;
  if (!runner.start(error)) {
    std::cerr << "Failed to setup app: error encountered during setup hook: " << error << "\n";
    return 101;
  }
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << runner.handle(line) << '\n' << std::flush;
  }
  runner.app->shut_down();
  return 0;
}
