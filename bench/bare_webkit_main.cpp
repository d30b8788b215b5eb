// qx-bench-bare: the smallest WebKitGTK window that shows the same built page,
// served from disk under a custom scheme. The start-up benchmark compares the
// application with it. Usage: qx-bench-bare DIST_FOLDER [--automation]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

// Set once from the first argument, before the page loads; request paths begin with a slash, so
// serve appends them directly.
std::string g_dist;
WebKitWebView* g_view = nullptr;

// Answers each bench: request from disk, finishing it with either a stream or an error so that the
// load does not hang.
void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  // A path without a dot is taken as a page route and gets the index: "/clients/12" becomes
  // "/index.html", while "/assets/app.js" stays as it is.
  if (path.empty() || path == "/" || path.find('.') == std::string::npos) path = "/index.html";
  const std::string file = g_dist + path;
  gchar* data = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(file.c_str(), &data, &size, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* mime = g_str_has_suffix(path.c_str(), ".js")      ? "text/javascript"
                     : g_str_has_suffix(path.c_str(), ".css")   ? "text/css"
                     : g_str_has_suffix(path.c_str(), ".woff2") ? "font/woff2"
                     : g_str_has_suffix(path.c_str(), ".png")   ? "image/png"
                                                                : "text/html";
  // The stream takes over the buffer and releases it with g_free; the request holds its own
  // reference, so ours is dropped below.
  GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), mime);
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  g_dist = argv[1];
  const bool automation = argc > 2 && std::strcmp(argv[2], "--automation") == 0;
  gtk_init(&argc, &argv);
  // An ephemeral context keeps no website data on disk, so one run leaves nothing that could speed
  // up the next.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    // The unary plus turns the captureless lambda into a plain function pointer, which G_CALLBACK
    // can cast.
    g_signal_connect(context, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* s, gpointer) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "bare");
                       webkit_automation_session_set_application_info(s, info);
                       webkit_application_info_unref(info);
                       // Automation is handed the window's existing view, not a second one; g_view
                       // is still null when this is connected and is read only when the signal
                       // fires.
                       g_signal_connect(s, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer) {
                                          return g_view;
                                        }),
                                        nullptr);
                     }),
                     nullptr);
  }
  // Both properties can be set only at construction, hence g_object_new.
  g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                                        automation ? TRUE : FALSE, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
  // Closing the window ends gtk_main, and the process then exits with 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(g_view, "bench://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
