#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

class WebBrowser;
class wxButton;
class wxCheckBox;
class wxStaticText;

// The web-server extension dialog. Some web servers refuse to serve a file whose
// extension they do not know, so the player cannot fetch a media file named ".fwf"
// from them; the "Manage IIS" box switches the media file's extension to "jpg" and back,
// and this dialog confirms the switch. It opens after the box was clicked, explains the
// change (box now ticked) or asks whether the server really accepts ".fwf" (box now
// unticked).
//
// Ok confirms the box's new state, Cancel turns it back; the extension always follows
// the resulting state ("jpg" ticked, the given extension unticked):
//   box when opened   after Ok          after Cancel
//   ticked            ticked, "jpg"     unticked, given
//   unticked          unticked, given   ticked, "jpg"
// The close box and Escape count as Cancel, so the dialog never ends without an
// extension. Ok and Cancel end the modal loop with the codes 1 and 0.
//
// The class is registered for the toolkit's class factory, which makes an empty dialog
// without a browser; Create() then makes it whole, and "Check" opens nothing.
// GUI thread only; the browser must outlive the dialog.
class iisManager : public wxDialog {
 public:
  enum : int { kIdOk = 10000, kIdCheck = 10001, kIdMessage = 10002, kIdCancel = 10004 };

  // The two texts the dialog shows; never translated.
  static const char* const kExplanation;
  static const char* const kQuestion;

  // Create no window; Create() does. The first is the class factory's.
  iisManager();
  explicit iisManager(WebBrowser& browser);
  // `box`: the "Manage IIS" box, whose state the click that opens the dialog has already
  // changed; `extension`: the system's own media extension.
  iisManager(WebBrowser& browser, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
             const wxSize& size, long style, const wxCheckBox* box, const wxString& extension);

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style, const wxCheckBox* box, const wxString& extension);
  void buildControls();

  // The chosen extension; empty until Ok or Cancel ran.
  const wxString& getExtension() const { return m_chosenExtension; }
  // The state the "Manage IIS" box is to take.
  bool getResult() const { return m_result; }

  // What Ok and Cancel decide, without ending the dialog.
  void applyOk();
  void applyCancel();

  static bool showsToolTips() { return true; }
  static wxBitmap bitmapByName(const wxString&) { return wxNullBitmap; }
  static wxIcon iconByName(const wxString&) { return wxNullIcon; }

 private:
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnCheckServer(wxCommandEvent& event);

  WebBrowser* m_browser = nullptr;
  wxStaticText* m_messageText = nullptr;
  wxButton* m_okButton = nullptr;
  wxButton* m_cancelButton = nullptr;
  wxButton* m_checkButton = nullptr;
  wxString m_givenExtension;
  wxString m_chosenExtension;
  bool m_openState = false;
  bool m_result = false;

  wxDECLARE_DYNAMIC_CLASS(iisManager);
  wxDECLARE_EVENT_TABLE();
};
