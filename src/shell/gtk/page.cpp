// The web view: the page served from the embedded assets under its policy, the
// command bridge and events, the navigation guard and the opener.
#include <libsoup/soup.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <variant>

#include "dispatch/call_json.h"
#include "dispatch/dispatcher.h"
#include "app/navigation.h"
#include "config/app_config.h"
#include "config/permissions.h"
#include "dispatch/dispatcher.h"
#include "shell/gtk/gtk_shell.h"
#include "base/json_text.h"
#include "base/secret.h"
#include "logging/logging.h"
#include "tray/tray.h"

namespace tavrilo::gtk {

using ojson = nlohmann::ordered_json;

namespace {

constexpr const char* kMessageHandler = "qaderly";

// Injected into the application's own page before any page script runs; it is
// not subject to the page's policy. The page finds the bridge at window.__SHELL__.
constexpr const char* kShim = R"JS((() => {
  if (window.__SHELL__) return;
  const handler = window.webkit.messageHandlers.qaderly;
  const callbacks = new Map();
  let nextCallback = 1;
  const shell = {
    isShell: true,
    invoke(cmd, args) {
      return handler.postMessage({ cmd: String(cmd), args: args === undefined ? {} : args }).then((text) => {
        const reply = typeof text === "string" ? JSON.parse(text) : undefined;
        if (reply && reply.ok === true) return reply.value;
        throw reply ? reply.error : "The desktop shell did not answer.";
      });
    },
    transformCallback(fn, once) {
      const id = nextCallback++;
      callbacks.set(id, { fn, once: once === true });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    __callback(id, payload) {
      const entry = callbacks.get(id);
      if (!entry) return;
      if (entry.once) callbacks.delete(id);
      entry.fn(payload);
    },
  };
  Object.freeze(shell);
  Object.defineProperty(window, "__SHELL__", { value: shell, writable: false, configurable: false, enumerable: false });
})();)JS";

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

std::string_view envelope_head(bool ok) { return ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":"; }

// Hands the page its answer's whole text, {ok: true, value} or {ok: false, error}.
void send_envelope(PendingReply pending, const std::string& envelope) {
  // Sent as text and parsed in the page: a value built here and carried over
  // costs ten times as much and loses the order of its members (qx-bench-bridge).
  JSCValue* value = jsc_value_new_string(pending.context, envelope.c_str());
  webkit_script_message_reply_return_value(pending.reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(pending.reply);
  g_object_unref(pending.context);
}

// Answers one page call. Main thread only. `secret`: the answer holds a secret
// (a new recovery key), so every copy of it made here is wiped once it is
// handed over.
void answer(PendingReply pending, bool ok, const std::string& json_value, bool secret = false) {
  const std::string_view head = envelope_head(ok);
  std::string envelope;
  envelope.reserve(head.size() + json_value.size() + 1);
  envelope.append(head).append(json_value).push_back('}');
  send_envelope(pending, envelope);
  if (secret) wipe(envelope);
}

// Answers one page call with a command's answer that holds no secret: the
// envelope is written around the text in its own buffer, not copied with it
// into a new one (a list of megabytes), and the buffer then goes back for the
// next answer to be written into. Main thread only.
void answer_with(PendingReply pending, bool ok, std::string json_value) {
  json_value.insert(0, envelope_head(ok));
  json_value.push_back('}');
  send_envelope(pending, json_value);
  give_back_answer_text(std::move(json_value));
}

std::string text_json(std::string_view text) {
  return ojson(std::string(text)).dump(-1, ' ', false, ojson::error_handler_t::replace);
}

void finish_not_found(WebKitURISchemeRequest* request) {
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, 404, "Not Found");
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

bool is_text_type(std::string_view mime) {
  return mime.substr(0, 5) == "text/" || mime == "application/json" || mime == "image/svg+xml";
}

}  // namespace

void GtkShell::setup_web_view() {
  csp_ = config::content_security_policy(assets_.script_hashes);

  // Nothing of the page is kept on disk: no cache, cookies or storage files.
  context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string scheme(config::kAssetScheme);
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), &GtkShell::on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Secure, so the clipboard API works; CORS-enabled, for Vite's crossorigin module script.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(context_, "download-started", G_CALLBACK(&GtkShell::on_download_started), this);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(&GtkShell::on_automation_started), this);
  }

  content_ = webkit_user_content_manager_new();
  const std::string own_pages = std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost) + "/*";
  const char* allow_list[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* shim = webkit_user_script_new(kShim, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content_, shim);
  webkit_user_script_unref(shim);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kMessageHandler, nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::qaderly", G_CALLBACK(&GtkShell::on_script_message),
                   this);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, options_.automation ? TRUE : FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_,
                                       "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkShell::on_load_changed), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(&GtkShell::on_script_dialog), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&GtkShell::on_context_menu), this);
  g_signal_connect(view_, "close", G_CALLBACK(&GtkShell::on_view_close), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&GtkShell::on_web_process_terminated), this);
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(&GtkShell::on_responsive_changed), this);
}

void GtkShell::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                         gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                  ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                          : "was ended";
  logging::log_warn(logging::kShellTarget, "PAGE_PROCESS_ENDED", {{"reason", why}});
  std::fprintf(stderr, "qaderly: the page's process %s\n", why);
  // WebKit leaves the window showing the last picture of a page that no
  // longer answers. The page is loaded again (the back end and its session are
  // untouched), unless it ended again within seconds of the last reload: a
  // page that cannot stay up is not restarted in a loop.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !self->loop_open_.load()) return;
  const gint64 now = g_get_monotonic_time();
  if (self->page_reloaded_at_ != 0 && now - self->page_reloaded_at_ < 10 * G_USEC_PER_SEC) {
    std::fprintf(stderr, "qaderly: the page's process ended again at once; not loading it again\n");
    return;
  }
  self->page_reloaded_at_ = now;
  // The new document's commit clears the old page's listeners (on_load_changed).
  webkit_web_view_load_uri(view, std::string(config::kStartUrl).c_str());
}

void GtkShell::on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer) {
  // A page that stops answering for seconds is worth a line in the log.
  const bool responsive = webkit_web_view_get_is_web_process_responsive(view) != FALSE;
  logging::log_warn(logging::kShellTarget, responsive ? "PAGE_RESPONSIVE_AGAIN" : "PAGE_UNRESPONSIVE", {});
  std::fprintf(stderr, "qaderly: the page %s\n", responsive ? "answers again" : "stopped answering");
}

void GtkShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  auto url = parse_url(webkit_uri_scheme_request_get_uri(request));
  if (!url || url->host != config::kAssetHost) {
    finish_not_found(request);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse found = resolve_asset(self->assets_, path != nullptr ? path : "/");
  if (found.asset == nullptr) {
    finish_not_found(request);
    return;
  }
  // The bytes are the program's read-only data: the stream reads them in place.
  GInputStream* stream = g_memory_input_stream_new_from_data(found.asset->data,
                                                             static_cast<gssize>(found.asset->size), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(found.asset->size));
  const std::string mime(found.mime);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  const std::string content_type = is_text_type(mime) ? mime + "; charset=utf-8" : mime;
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (found.is_page) {
    soup_message_headers_append(headers, "Content-Security-Policy", self->csp_.c_str());
    soup_message_headers_append(headers, "Referrer-Policy", "no-referrer");
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

bool GtkShell::page_is_ours() const {
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  return uri != nullptr && is_allowed_navigation(std::string_view(uri));
}

gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                     gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  // Only the application's own page may talk to the back end; anything else is
  // left unanswered, as if the bridge were not there.
  if (!self->page_is_ours()) return FALSE;

  PendingReply pending{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
  std::variant<ajson, std::string> parsed = std::string("expected {cmd, args}");
  {
    // The call's text holds any password typed into the page: wiped once read.
    char* json = jsc_value_to_json(value, 0);
    if (json != nullptr) {
      parsed = read_call_json(json);
      wipe(json, std::strlen(json));
    }
    g_free(json);
  }
  if (auto* why = std::get_if<std::string>(&parsed)) {
    answer(pending, false, text_json("invalid call: " + *why));
    return TRUE;
  }
  ajson& message = std::get<ajson>(parsed);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    wipe_strings(message);
    answer(pending, false, text_json("invalid call: expected {cmd, args}"));
    return TRUE;
  }
  Call call;
  call.cmd = message["cmd"].get<std::string>();
  if (auto args = message.find("args"); args != message.end()) call.args = std::move(*args);
  call.window_label = std::string(config::kMainWindow.label);

  if (config::is_plugin_command(call.cmd)) {
    const config::Caller caller{call.window_label, true};
    config::PluginAnswer result =
        config::run_plugin_command(*self, config::permission_set(), call.cmd, call.args, caller);
    answer(pending, result.ok, result.value.dump(-1, ' ', false, ojson::error_handler_t::replace));
    return TRUE;
  }

  if (self->dispatcher_ == nullptr) {
    answer(pending, false, text_json("The application is still starting."));
    return TRUE;
  }
  auto shared = std::make_shared<PendingReply>(pending);
  GtkShell* shell = self;
  self->dispatcher_->submit(std::move(call), [shell, shared](Reply r) {
    WireReply wire = take_wire(r);
    auto deliver = [shared, wire = std::move(wire)]() mutable {
      if (wire.secret) {
        answer(*shared, wire.ok, wire.json, true);
        wipe(wire.json);
      } else {
        answer_with(*shared, wire.ok, std::move(wire.json));
      }
    };
    // Without a main loop (the application is ending) the page is going with
    // it; the reply is left alone, since WebKit objects are the main thread's.
    (void)shell->post_to_main(std::move(deliver));
  });
  return TRUE;
}

long long GtkShell::listen(const std::string& event, long long handler) {
  Listener l{next_listener_id_++, event, handler};
  listeners_.push_back(l);
  return l.id;
}

void GtkShell::unlisten(long long event_id) {
  std::erase_if(listeners_, [event_id](const Listener& l) { return l.id == event_id; });
}

bool GtkShell::has_window() { return window_ != nullptr; }

config::WindowFacts GtkShell::window_facts() {
  GtkWindow* win = GTK_WINDOW(window_);
  config::WindowFacts w;
  const char* title = gtk_window_get_title(win);
  w.title = title != nullptr ? title : "";
  w.maximized = maximized_;
  w.minimized = iconified_;
  w.fullscreen = fullscreen_;
  w.visible = gtk_widget_get_visible(window_) == TRUE;
  w.focused = gtk_window_is_active(win) == TRUE;
  w.decorated = gtk_window_get_decorated(win) == TRUE;
  w.resizable = gtk_window_get_resizable(win) == TRUE;
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  w.dark_theme = dark == TRUE;
  w.scale = gtk_widget_get_scale_factor(window_);
  gtk_window_get_size(win, &w.inner_width, &w.inner_height);
  w.outer_width = w.inner_width;
  w.outer_height = w.inner_height;
  if (GdkWindow* gdk = gtk_widget_get_window(window_); gdk != nullptr) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    w.outer_width = frame.width;
    w.outer_height = frame.height;
  }
  gtk_window_get_position(win, &w.x, &w.y);
  return w;
}

void GtkShell::toggle_maximize() {
  if (maximized_)
    gtk_window_unmaximize(GTK_WINDOW(window_));
  else
    gtk_window_maximize(GTK_WINDOW(window_));
}

Status GtkShell::emit_event(const std::string& event, const nlohmann::json& payload) {
  bool sent = false;
  const std::string payload_json = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  bool ran = call_on_main([&] {
    if (view_ == nullptr || !page_is_ours()) return;
    for (const Listener& l : listeners_) {
      if (l.event != event) continue;
      ojson body = {{"event", event}, {"id", l.id}, {"payload", ojson::parse(payload_json)}};
      std::string js = "window.__SHELL__&&window.__SHELL__.__callback(" + std::to_string(l.handler) + "," +
                       body.dump(-1, ' ', false, ojson::error_handler_t::replace) + ")";
      webkit_web_view_evaluate_javascript(view_, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    sent = true;
  });
  if (!ran || !sent) return ErrorKind::Operation;
  return {};
}

void GtkShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document has none of the old page's callbacks.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkShell*>(data)->listeners_.clear();
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Nothing is downloaded: a response the view cannot show is dropped.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target = uri != nullptr ? uri : "";

  // The opener: a primary click (or Enter) without Meta or Alt, on a link that
  // opens a new window or is made with Ctrl or Shift, to a web, mail or telephone
  // address, goes to the system's default handler; the window stays where it is.
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const guint button = webkit_navigation_action_get_mouse_button(action);
  const bool link_click =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      (button == 0 || button == 1) && (modifiers & (GDK_META_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) == 0;
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  const bool wants_opener = link_click && (new_window || (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0);
  if (wants_opener && is_opener_url(target)) {
    webkit_policy_decision_ignore(decision);
    (void)self->open_uri(std::string(target));
    return TRUE;
  }
  // No second window, ever; and the window shows only the application's own page.
  if (new_window || !is_allowed_navigation(target)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  webkit_policy_decision_use(decision);
  return TRUE;
}

void GtkShell::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

gboolean GtkShell::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  // A native message box owned by the window; the page's confirm waits for it.
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(self->window_), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                          type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL,
                                          "%s", webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), std::string(config::kMainWindow.title).c_str());
  webkit_script_dialog_ref(dialog);
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer script_dialog) {
                     auto* sd = static_cast<WebKitScriptDialog*>(script_dialog);
                     if (webkit_script_dialog_get_dialog_type(sd) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                       webkit_script_dialog_confirm_set_confirmed(sd, response == GTK_RESPONSE_OK);
                     webkit_script_dialog_close(sd);
                     webkit_script_dialog_unref(sd);
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   dialog);
  gtk_widget_show(box);
  return TRUE;
}

gboolean GtkShell::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                   gpointer) {
  // Keep the editing and spelling entries; drop navigation, new windows,
  // downloads, media and the inspector, which mean nothing in this window.
  static constexpr WebKitContextMenuAction kKept[] = {
      WEBKIT_CONTEXT_MENU_ACTION_COPY,          WEBKIT_CONTEXT_MENU_ACTION_CUT,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE,         WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
      WEBKIT_CONTEXT_MENU_ACTION_DELETE,        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
      WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
      WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
      WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
      WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
  };
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* i = items; i != nullptr; i = i->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(i->data);
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    bool keep = webkit_context_menu_item_is_separator(item);
    for (auto k : kKept) keep = keep || action == k;
    if (!keep) webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

void GtkShell::on_view_close(WebKitWebView*, gpointer data) {
  // The page (or a test driving it) asked to close the window: the same decision
  // as the window's own close button.
  auto* self = static_cast<GtkShell*>(data);
  if (self->app_ != nullptr) on_main_window_close_requested(*self->app_);
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "qaderly");
  unsigned v[3] = {0, 0, 0};
  std::string_view version = config::kVersion;
  for (unsigned& part : v) {
    while (!version.empty() && version.front() >= '0' && version.front() <= '9') {
      part = part * 10 + static_cast<unsigned>(version.front() - '0');
      version.remove_prefix(1);
    }
    if (!version.empty()) version.remove_prefix(1);  // the dot
  }
  webkit_application_info_set_version(info, static_cast<guint64>(v[0]), static_cast<guint64>(v[1]),
                                      static_cast<guint64>(v[2]));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer shell) -> WebKitWebView* {
                     return static_cast<GtkShell*>(shell)->view_;
                   }),
                   self);
}

}  // namespace tavrilo::gtk
