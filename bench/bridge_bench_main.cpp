// qx-bench-bridge: how a large answer reaches the page fastest. A WebKitGTK
// window with the same kind of message handler as the application's shell sends
// a generated answer of the size of a busy office's every hearing (30,000 rows,
// about 12 MB of JSON) in two ways, each timed in the page from the call to the
// value in hand:
//   text   the envelope as one string, parsed by the page (what the shell does);
//   value  the envelope parsed in the shell's process (jsc_value_new_from_json)
//          and handed over as a value that WebKit carries to the page;
//   fetch  the same text as the body of a custom-scheme response the page fetches.
// Beside them the bare work: the page parsing the same text it already holds.
// The page also checks that each way keeps the members of a row in their order.
// Usage (needs a display, e.g. under xvfb-run): qx-bench-bridge [rows] [runs]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_envelope;
int g_status = 1;

// One row shaped like the hearing list's: ids, dates, Arabic and Latin texts,
// nulls and a number.
std::string generated_answer(int rows) {
  std::string out = "[";
  out.reserve(static_cast<std::size_t>(rows) * 440);
  char line[1024];
  for (int i = 0; i < rows; ++i) {
    const int day = 1 + i % 28;
    const int month = 1 + (i / 28) % 12;
    std::snprintf(line, sizeof line,
                  "%s{\"id\":\"%08x-1c2d-4e5f-8a9b-%012x\",\"caseId\":\"%08x-aaaa-4bbb-8ccc-%012x\","
                  "\"caseNumber\":\"%d/2026\",\"caseTitle\":\"دعوى مطالبة مالية رقم %d ضد شركة النور للتجارة\","
                  "\"clientName\":\"محمد عبد الله الأحمد %d\",\"hearingDate\":\"2026-%02d-%02d\",\"hearingTime\":"
                  "\"%02d:30\",\"courtName\":\"محكمة البداية المدنية\",\"hearingType\":\"مرافعة\","
                  "\"status\":\"%s\",\"decision\":%s,\"nextHearingId\":null,\"notes\":\"Bring the original "
                  "contract \\\"A-%d\\\" and two copies\",\"sequence\":%d,\"createdAt\":"
                  "\"2026-01-05T09:12:44.123Z\",\"updatedAt\":\"2026-03-17T16:40:02.001Z\"}",
                  i == 0 ? "" : ",", i, i, i % 5000, i % 5000, i % 5000, i % 5000, i % 2000, month, day,
                  8 + i % 6, i % 3 == 0 ? "HELD" : "SCHEDULED",
                  i % 3 == 0 ? "\"تأجيل للاطلاع وتقديم المذكرات\"" : "null", i, i);
    out += line;
  }
  out += "]";
  return out;
}

constexpr const char* kPage = R"HTML(<!doctype html><meta charset="utf-8"><body><script>
(async () => {
  const handler = window.webkit.messageHandlers.bench;
  const params = new URLSearchParams(location.hash.slice(1));
  const runs = Number(params.get("runs"));
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const keys = (value) => Object.keys(value.value[0]).join(",");
  const times = { text: [], value: [], fetch: [], parse: [] };
  const order = {};
  let held = null;
  for (let run = 0; run <= runs; run++) {
    for (const mode of ["text", "value"]) {
      const start = performance.now();
      const reply = await handler.postMessage(mode);
      const value = mode === "text" ? JSON.parse(reply) : reply;
      const took = performance.now() - start;
      if (run > 0) times[mode].push(took);
      order[mode] = keys(value);
      if (mode === "text") held = reply;
    }
    {
      const start = performance.now();
      const response = await fetch("bench://page/answer");
      const value = JSON.parse(await response.text());
      if (run > 0) times.fetch.push(performance.now() - start);
      order.fetch = keys(value);
    }
    const start = performance.now();
    const parsed = JSON.parse(held);
    if (run > 0) times.parse.push(performance.now() - start);
    if (!parsed.ok) throw new Error("bad answer");
    await new Promise((r) => setTimeout(r, 50));
  }
  const lines = [];
  lines.push(`answer: ${(held.length / 1e6).toFixed(1)} M characters, medians of ${runs} runs`);
  lines.push(`text  (string, parsed by the page): ${median(times.text).toFixed(1)} ms`);
  lines.push(`value (parsed by the shell, carried as a value): ${median(times.value).toFixed(1)} ms`);
  lines.push(`fetch (the same text read from a scheme response, parsed by the page): ${median(times.fetch).toFixed(1)} ms`);
  lines.push(`bare  (the page parsing text it holds): ${median(times.parse).toFixed(1)} ms`);
  lines.push(`text / bare: ${(median(times.text) / median(times.parse)).toFixed(2)}x, value / bare: ${(median(times.value) / median(times.parse)).toFixed(2)}x`);
  lines.push(`a row's members as the text orders them: ${order.text}`);
  lines.push(`the value's members in the same order: ${order.value === order.text ? "yes" : "no (" + order.value + ")"}`);
  handler.postMessage("done:" + lines.join("\n"));
})().catch((e) => window.webkit.messageHandlers.bench.postMessage("done:failed: " + e));
</script>)HTML";

void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  const bool answer = path == "/answer";
  std::string* body = new std::string(answer ? "{\"ok\":true,\"value\":" + g_envelope + "}" : kPage);
  GInputStream* stream = g_memory_input_stream_new_from_data(
      body->data(), static_cast<gssize>(body->size()), nullptr);
  g_object_set_data_full(G_OBJECT(stream), "body", body, +[](gpointer p) { delete static_cast<std::string*>(p); });
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body->size()),
                                   answer ? "application/json" : "text/html");
  g_object_unref(stream);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  char* text = jsc_value_to_string(value);
  const std::string mode = text != nullptr ? text : "";
  g_free(text);
  if (mode.rfind("done:", 0) == 0) {
    std::printf("%s\n", mode.c_str() + 5);
    g_status = mode.find("failed") == std::string::npos ? 0 : 1;
    webkit_script_message_reply_return_value(reply, jsc_value_new_null(jsc_value_get_context(value)));
    gtk_main_quit();
    return TRUE;
  }
  JSCContext* context = jsc_value_get_context(value);
  // Built as the shell builds it: the envelope around the answer's text.
  std::string envelope = "{\"ok\":true,\"value\":" + g_envelope + "}";
  JSCValue* answer = mode == "value" ? jsc_value_new_from_json(context, envelope.c_str())
                                     : jsc_value_new_string(context, envelope.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 30000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  if (rows <= 0 || runs <= 0) {
    std::fprintf(stderr, "usage: qx-bench-bridge [rows] [runs]\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  g_envelope = generated_answer(rows);
  WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(web_context, "bench", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content,
                                              nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  const std::string page = "bench://page/#runs=" + std::to_string(runs);
  webkit_web_view_load_uri(view, page.c_str());
  gtk_main();
  return g_status;
}
