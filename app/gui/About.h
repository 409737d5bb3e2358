#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

class wxButton;
class wxStaticBitmap;
class wxStaticText;

// The About box: logo, product title, version, build number and date, the maker's
// notice and the component versions, and "Ok". Opened modally by the main window, which
// destroys it once the modal loop returns; "Ok" and the close request only end the modal
// loop, so the dialog is destroyed exactly once, by its opener. Escape does what the close
// box does.
// GUI thread only. The toolkit owns the controls.
class About : public wxDialog {
 public:
  enum : int {
    kIdOk = 10000,
    kIdBuild = 10044,
    kIdVersion = 10045,
    kIdDate = 10046,
    kIdLogo = 10070,
    kIdNotice = 10084,
    kIdComponents = 10089,
  };

  About();
  About(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size, long style);

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);
  void buildControls();

  static bool showsToolTips() { return true; }
  wxBitmap bitmapByName(const wxString& name) const;
  wxIcon iconByName(const wxString& name) const;

 private:
  void OnClose(wxCloseEvent& event);
  void OnOk(wxCommandEvent& event);
  // Escape: the close request, as the close box sends it.
  void OnCharHook(wxKeyEvent& event);
  // Ends the modal loop; outside one (a test showing the box directly) it only hides.
  void finish();

  wxStaticBitmap* m_logo = nullptr;
  wxStaticText* m_versionText = nullptr;
  wxStaticText* m_buildText = nullptr;
  wxStaticText* m_dateText = nullptr;
  wxStaticText* m_noticeText = nullptr;
  wxStaticText* m_componentsText = nullptr;
  wxButton* m_okButton = nullptr;

  wxDECLARE_DYNAMIC_CLASS(About);
  wxDECLARE_EVENT_TABLE();
};
