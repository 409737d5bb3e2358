#include "app/gui/WxUserPrompts.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <glib-object.h>

namespace {

// The toolkit gives a message box no title when its caption is the toolkit's own default,
// "Message": the very caption of every plain box, which would show an empty title bar.
// The box's window exists only while the box is shown, so while this lives the title is
// given to it as it is made (realized), before it is mapped and the window manager draws
// its title bar. GUI thread only; once the toolkit has started (it registers the widget
// type the hook is set on).
class TitleOnRealize {
 public:
  TitleOnRealize(const wxMessageDialog& box, const char* title) : m_box(box), m_title(title) {
    const GType widgetType = g_type_from_name("GtkWidget");
    if (widgetType != 0) m_signal = g_signal_lookup("realize", widgetType);
    if (m_signal != 0) m_hook = g_signal_add_emission_hook(m_signal, 0, &TitleOnRealize::OnRealize, this, nullptr);
  }
  ~TitleOnRealize() {
    if (m_hook != 0) g_signal_remove_emission_hook(m_signal, m_hook);
  }
  TitleOnRealize(const TitleOnRealize&) = delete;
  TitleOnRealize& operator=(const TitleOnRealize&) = delete;

 private:
  // Every widget realized meanwhile passes here; only the box's own window takes the title.
  static gboolean OnRealize(GSignalInvocationHint* /*hint*/, guint count, const GValue* values, gpointer data) {
    const auto* self = static_cast<const TitleOnRealize*>(data);
    if (count > 0 && G_VALUE_HOLDS_OBJECT(&values[0])) {
      gpointer widget = g_value_get_object(&values[0]);
      if (widget && widget == static_cast<gpointer>(self->m_box.GetHandle())) {
        g_object_set(widget, "title", self->m_title, nullptr);
      }
    }
    return TRUE;  // kept until the box is gone
  }

  const wxMessageDialog& m_box;
  const char* m_title;
  guint m_signal = 0;
  gulong m_hook = 0;
};

}  // namespace

void WxUserPrompts::ShowError(const wxString& text, const wxString& caption, wxWindow* owner) {
  wxMessageBox(text, caption, wxOK | wxICON_ERROR | wxCENTRE, owner);
}

void WxUserPrompts::ShowWarning(const wxString& text, const wxString& caption, wxWindow* owner) {
  wxMessageBox(text, caption, wxOK | wxICON_EXCLAMATION | wxCENTRE, owner);
}

void WxUserPrompts::ShowInfo(const wxString& text, const wxString& caption, wxWindow* owner) {
  wxMessageBox(text, caption, wxOK | wxICON_INFORMATION | wxCENTRE, owner);
}

void WxUserPrompts::ShowPlain(const wxString& text, wxWindow* owner) {
  // Without wxICON_NONE the toolkit would add an information icon.
  wxMessageDialog box(owner, text, kPlainCaption, wxOK | wxCENTRE | wxICON_NONE);
  const TitleOnRealize title(box, kPlainCaption);
  box.ShowModal();
}

bool WxUserPrompts::AskYesNo(const wxString& text, const wxString& caption, bool yesIsDefault, wxWindow* owner) {
  const long style = wxYES_NO | wxICON_QUESTION | (yesIsDefault ? wxYES_DEFAULT : wxNO_DEFAULT);
  return wxMessageBox(text, caption, style, owner) == wxYES;
}

wxString WxUserPrompts::ChooseFile(const FileChoice& choice, wxWindow* owner) {
  long style = choice.mode == FileChoice::Mode::kSave ? wxFD_SAVE : wxFD_OPEN;
  if (choice.mode == FileChoice::Mode::kSave && choice.confirmOverwrite) style |= wxFD_OVERWRITE_PROMPT;
  wxFileDialog dialog(owner, choice.message, choice.directory, choice.fileName,
                      choice.wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : choice.wildcard, style,
                      wxDefaultPosition, wxDefaultSize, "filedlg");
  dialog.SetName("filedlg");  // the GTK chooser ignores the name it is created with
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

wxString WxUserPrompts::ChooseDirectory(const wxString& message, const wxString& startPath, wxWindow* owner) {
  wxDirDialog dialog(owner, message, startPath);
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}
