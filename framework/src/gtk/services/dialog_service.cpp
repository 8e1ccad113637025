// The dialog service: the desktop's own file pickers and message boxes, modal to the calling window.
#include <filesystem>

#include "services/plugin_support.hpp"
#include "weft/plugin.hpp"
#include "weft/services.hpp"
#include "window_access.hpp"

namespace weft::services {
namespace {

// Shows the desktop's file choosers and message boxes for the page and answers when the user
// responds. extend_api accepts five commands, copies what it needs from the request and moves to
// the main thread, where open_chooser or open_message builds the dialog and returns without
// waiting. A heap-allocated PendingDialog travels as the signal's user data until the response
// handler resolves the responder, deletes the record and disposes of the dialog. That handler must
// therefore run no more than once per dialog.
struct PendingDialog {
  Responder responder;
  std::string command;
  bool multiple = false;
};

// Entries that are not objects and extensions that are not strings are skipped. Extensions come
// without a dot: "png" becomes the pattern "*.png".
void add_filters(GtkFileChooser* chooser, const json& filters) {
  if (!filters.is_array()) return;
  for (const auto& f : filters) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.value("name", std::string()).c_str());
    for (const auto& ext : f.value("extensions", json::array()))
      if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
    // The new filter has a floating reference, which the chooser takes over, so nothing is
    // released here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// The shape follows the request, not the number of files: without multiple it is one path or null,
// with it an array even for a single file.
json chosen(GtkFileChooser* chooser, bool multiple) {
  if (!multiple) {
    gchar* name = gtk_file_chooser_get_filename(chooser);
    json out = name ? json(name) : json(nullptr);
    g_free(name);
    return out;
  }
  json all = json::array();
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* n = names; n; n = n->next) all.push_back(static_cast<char*>(n->data));
  // The JSON array holds its own copies, so both the list and its strings can be freed.
  g_slist_free_full(names, g_free);
  return all;
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  // Any response other than accept, such as cancelling or closing the dialog, answers null.
  json answer = response == GTK_RESPONSE_ACCEPT ? chosen(GTK_FILE_CHOOSER(dialog), pending->multiple) : json(nullptr);
  // Files the user picked to open may be read by the page through the host, like dropped ones.
  if (pending->command == "open") remember_chosen_files(answer);
  // Has to follow the use of answer above, because the move empties it.
  pending->responder.resolve(std::move(answer));
  delete pending;
  // A native chooser is not a widget, so GTK's list of toplevels does not own it; this drops the
  // reference its creation returned.
  g_object_unref(dialog);
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  // "ask" uses the YES id and "confirm" the OK id. Everything else, including closing the box with
  // Escape, counts as no.
  bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
  if (pending->command == "message") pending->responder.resolve(nullptr);
  else pending->responder.resolve(yes);
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void open_chooser(GtkWindow* parent, const std::string& command, const json& options, Responder responder) {
  // A missing key or a value that is not a string gives the fallback.
  auto text = [&](const char* key, const char* fallback) {
    return options.is_object() && options.contains(key) && options[key].is_string() ? options[key].get<std::string>()
                                                                                    : std::string(fallback);
  };
  bool directory = options.is_object() && options.value("directory", false);
  bool multiple = options.is_object() && options.value("multiple", false);
  // Saving is tested first, so the directory option has no effect on a "save" command.
  GtkFileChooserAction action = command == "save" ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory       ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text("title", command == "save" ? "Save file" : directory ? "Choose a folder" : "Choose a file");
  // The null labels leave the wording of both buttons to GTK.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  if (command == "save") gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  else gtk_file_chooser_set_select_multiple(chooser, multiple);
  // An existing folder is simply opened. Otherwise the path is split: "/tmp/out/report.txt" opens
  // /tmp/out and, when saving, suggests report.txt. A bare "report.txt" has no parent, so only the
  // name is used.
  if (auto path = text("defaultPath", ""); !path.empty()) {
    std::filesystem::path p(path);
    // With an error code is_directory reports an unreadable path as false instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else {
      if (p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      if (command == "save") gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    }
  }
  add_filters(chooser, options.is_object() ? options.value("filters", json::array()) : json::array());
  auto* pending = new PendingDialog{std::move(responder), command, multiple};
  // Connected before the dialog is shown, so no response can be missed.
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void open_message(GtkWindow* parent, const std::string& command, const json& args, Responder responder) {
  auto text = [&](const char* key, const char* fallback) {
    return args.contains(key) && args[key].is_string() ? args[key].get<std::string>() : std::string(fallback);
  };
  std::string kind = text("kind", "info");
  // A warning or error kind outranks the command. With any other kind "message" gets the info
  // icon, while "ask" and "confirm" get the question icon.
  GtkMessageType type = kind == "warning"      ? GTK_MESSAGE_WARNING
                        : kind == "error"      ? GTK_MESSAGE_ERROR
                        : command == "message" ? GTK_MESSAGE_INFO
                                               : GTK_MESSAGE_QUESTION;
  // The text goes through "%s" so that percent signs in it are shown, not read as format
  // directives. The stock buttons are left out because the labels come from the request.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, GTK_BUTTONS_NONE, "%s", text("message", "").c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text("title", "Korth").c_str());
  if (command == "message") {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text("okLabel", "OK").c_str(), GTK_RESPONSE_OK);
  } else if (command == "ask") {
    // The response ids, not the labels, decide the answer in on_message_response, so they must
    // stay in step with it.
    gtk_dialog_add_button(GTK_DIALOG(dialog), text("cancelLabel", "No").c_str(), GTK_RESPONSE_NO);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text("okLabel", "Yes").c_str(), GTK_RESPONSE_YES);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text("cancelLabel", "Cancel").c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text("okLabel", "OK").c_str(), GTK_RESPONSE_OK);
  }
  auto* pending = new PendingDialog{std::move(responder), command, false};
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
  gtk_widget_show(dialog);
}

class DialogService final : public Plugin {
 public:
  std::string_view name() const override { return "dialog"; }
  bool extend_api(const AppHandle& app, const InvokeRequest& request, Responder& responder) override {
    // Owned copies are taken because the posted function may run after the request is gone.
    std::string command(command_name(request));
    if (command != "open" && command != "save" && command != "message" && command != "ask" && command != "confirm")
      return false;
    // args.value() works only on an object, so anything else is replaced by an empty one.
    json args = request.args.is_object() ? request.args : json::object();
    if (command != "open" && command != "save") Args(request).text("message");
    std::string label = request.window_label;
    // Dialogs live on the main thread; the answer comes when the user closes them.
    app.run_on_main_thread([app, label, command, args, responder] {
      // Looked up only now, on the main thread; if there is no such window the dialog opens
      // without a parent.
      auto parts = native_parts(app, label);
      GtkWindow* parent = parts ? parts->window : nullptr;
      if (command == "open" || command == "save")
        open_chooser(parent, command, args.value("options", json::object()), responder);
      else open_message(parent, command, args, responder);
    });
    // The command is claimed at once, although its answer comes later.
    return true;
  }
};

}  // namespace
}  // namespace weft::services

// Defined by its qualified name because the function belongs to weft while the class sits in
// services.
std::unique_ptr<weft::Plugin> weft::dialog_service() { return std::make_unique<services::DialogService>(); }
