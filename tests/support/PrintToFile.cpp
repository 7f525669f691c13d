/*
 * Answers a GTK print dialog from a timer in the main loop and reads the printed PDF back through
 * command-line tools. A watch has to exist before the printing call that opens the dialog, because
 * that call blocks while the timer does the work. The timer first fills in the dialog's settings
 * and presses OK on a later tick, once the file printer is selected. Watch and timer share one
 * heap State, whose flags tell how far the answer has got.
 */
#include "tests/support/PrintToFile.h"

#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "tests/support/CommandOutput.h"

namespace {

// Single quotes keep blanks and shell characters literal; the text itself must not hold a single
// quote, which would end the quoting early.
std::string Quote(const wxString& text) { return "'" + std::string(text.utf8_str()) + "'"; }

}  // namespace

// --- the system print dialog ---

struct PrintDialogWatch::State
{
    PrintDialogAnswer answer;
    guint source = 0;
    bool configured = false;
    // Set just before the timer ends itself, so it also tells the destructor whether the timer
    // source still exists.
    bool answered = false;
};

namespace {

GtkPrintUnixDialog* FindPrintDialog()
{
    GtkPrintUnixDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* node = windows; node; node = node->next)
        if (GTK_IS_PRINT_UNIX_DIALOG(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data)))
            found = GTK_PRINT_UNIX_DIALOG(node->data);
    // The list belongs to the caller but the windows in it do not, so only the list is freed.
    g_list_free(windows);
    return found;
}

gboolean AnswerDialog(gpointer data)
{
    auto* state = static_cast<PrintDialogWatch::State*>(data);
    if (state->answered)
        return G_SOURCE_REMOVE;
    GtkPrintUnixDialog* dialog = FindPrintDialog();
    if (!dialog)
        return G_SOURCE_CONTINUE;
    if (state->answer.cancel) {
        // Set before the response, which runs the dialog's handlers at once.
        state->answered = true;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
    }
    if (!state->configured) {
        GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
        gtk_print_settings_set_printer(settings, "Print to File");
        const std::string uri = "file://" + std::string(state->answer.path.utf8_str());
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        if (state->answer.copies > 0)
            gtk_print_settings_set_n_copies(settings, state->answer.copies);
        gtk_print_unix_dialog_set_settings(dialog, settings);
        g_object_unref(settings);
        // An empty paper name leaves the dialog's own page setup as it is. The setup the dialog
        // returns is borrowed, hence the copy.
        if (!state->answer.paper.empty()) {
            GtkPageSetup* setup = gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(dialog));
            GtkPaperSize* paper = gtk_paper_size_new(state->answer.paper.c_str());
            gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
            gtk_print_unix_dialog_set_page_setup(dialog, setup);
            gtk_paper_size_free(paper);
            g_object_unref(setup);
        }
        state->configured = true;
        // The dialog finds its printers asynchronously, so the one asked for may not be selected
        // yet; OK waits for the next tick at the earliest.
        return G_SOURCE_CONTINUE;
    }
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    if (!printer || std::string(gtk_printer_get_name(printer)) != "Print to File")
        return G_SOURCE_CONTINUE;
    state->answered = true;
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    return G_SOURCE_REMOVE;
}

}  // namespace

PrintDialogWatch::PrintDialogWatch(const PrintDialogAnswer& answer) : state(new State)
{
    state->answer = answer;
    state->source = g_timeout_add(50, AnswerDialog, state);
}

PrintDialogWatch::~PrintDialogWatch()
{
    // A timer that returned G_SOURCE_REMOVE is already gone, and GLib complains about removing an
    // unknown id.
    if (!state->answered)
        g_source_remove(state->source);
    delete state;
}

bool PrintDialogWatch::Answered() const { return state->answered; }

void UseFilePrinterOnly() { g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr); }

// --- reading the PDF ---

int PdfPageCount(const wxString& path)
{
    const std::string info = CommandOutput("pdfinfo " + Quote(path) + " 2>/dev/null");
    const size_t at = info.find("Pages:");
    // The label is 6 characters long and atoi skips the blanks after it: "Pages:   3" gives 3.
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

wxSize PdfPageSize(const wxString& path)
{
    const std::string info = CommandOutput("pdfinfo " + Quote(path) + " 2>/dev/null");
    const size_t at = info.find("Page size:");
    double width = 0, height = 0;
    if (at != std::string::npos)
        std::sscanf(info.c_str() + at + 10, " %lf x %lf", &width, &height);
    // Rounds to whole points: 595.276 x 841.89 becomes 595 x 842. Without a size line the result
    // is 0 x 0.
    return wxSize(static_cast<int>(width + 0.5), static_cast<int>(height + 0.5));
}

wxImage PdfPageImage(const wxString& path, int page, int dpi)
{
    // With -singlefile pdftoppm adds only ".png" to the prefix, so page 2 of a.pdf lands beside it
    // as a.pdf-page2.png and stays there.
    const wxString prefix = path + wxString::Format(wxT("-page%d"), page);
    const std::string command = "pdftoppm -singlefile -png -r " + std::to_string(dpi) + " -f " +
                                std::to_string(page) + " -l " + std::to_string(page) + " " + Quote(path) + " " +
                                Quote(prefix) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return wxImage();
    return wxImage(prefix + wxT(".png"), wxBITMAP_TYPE_PNG);
}
