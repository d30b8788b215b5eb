/*
 * Runs a whole Application on a temporary folder with a scripted shell and feeds it commands
 * through its dispatcher. call() waits on the promise that call_async() has the dispatcher fill,
 * while call_wire() uses the dispatcher's own waiting call. The folder and the shell outlive each
 * Application, so what is on disk survives restart().
 */
#include "support/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "dispatch/call_json.h"

namespace tavrilo::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp writes the final name over the six X in place, so it needs a writable string.
  std::string tmpl = (fs::temp_directory_path() / "qaderly-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken rights from the folder, and removal needs them back. The error_code
  // forms keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

Harness::Harness() : shell_(std::make_unique<ScriptedShell>()) { start(); }

void Harness::start() {
  app_ = std::make_unique<Application>(dir_.path(), *shell_);
  auto st = app_->setup();
  if (!st.ok()) throw std::runtime_error("setup failed: " + st.error().display());
  shell_->take_log();  // tests see what they caused, not the tray built at start-up
}

Harness::~Harness() { app_.reset(); }

std::shared_ptr<std::promise<Reply>> Harness::call_async(const std::string& cmd, const nlohmann::ordered_json& args) {
  auto promise = std::make_shared<std::promise<Reply>>();
  Call c;
  c.cmd = cmd;
  c.args = args;
  // The callback holds its own share of the promise, so the answer has somewhere to go even if the
  // caller dropped its pointer.
  app_->dispatcher().submit(std::move(c), [promise](Reply r) { promise->set_value(std::move(r)); });
  return promise;
}

Reply Harness::call(const std::string& cmd, const nlohmann::ordered_json& args) {
  Reply r = call_async(cmd, args)->get_future().get();
  // An answer written as text reaches the test as the value the page reads from it.
  if (r.text) {
    r.value = reply_value(r);
    r.text.reset();
  }
  return r;
}

WireReply Harness::call_wire(const std::string& cmd, const nlohmann::ordered_json& args) {
  Call c;
  c.cmd = cmd;
  c.args = args;
  Reply r = app_->dispatcher().call_and_wait(std::move(c));
  return take_wire(r);
}

void Harness::restart() {
  app_->shut_down();
  // Without this reset, start() would build the new Application while the old one still existed on
  // the same folder.
  app_.reset();
  start();
}

std::string error_code(const Reply& reply) {
  if (reply.ok || !reply.value.is_object() || !reply.value.contains("code")) return "";
  return reply.value["code"].get<std::string>();
}

}  // namespace tavrilo::testing
