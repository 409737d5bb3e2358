#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include <memory>

class aeEngineFactory;
class wxButton;
class wxComboBox;

// The capture-device dialog: one drop-down list of video capture devices and one of
// audio capture devices, as the engine's device list names them ("Auto", the first
// device of the kind, at position 0), then "Ok" and "Cancel". Ok keeps the two chosen
// positions, marks the dialog done and ends the modal loop with 10003; Cancel keeps
// nothing new. Nothing in the program opens it; it is ready for a capture caller.
//
// The dialog creates an engine factory for the device list and keeps it
// (getEngineFactory); the factory goes with the dialog, so a capture source made through
// it must go first. GUI thread only; the toolkit owns the controls.
class deviceDialog : public wxDialog {
 public:
  enum : int { kIdVideoDevices = 10000, kIdOk = 10003, kIdCancel = 10006, kIdAudioDevices = 10086 };

  // An empty dialog, for the class factory; Create() makes the window.
  deviceDialog();
  deviceDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
               long style);
  ~deviceDialog() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);
  void buildControls();
  void fillDeviceLists();
  // The lists' selected positions become the chosen devices; the dialog is done.
  void storeSelections();

  int getVideoDeviceIndex() const { return m_videoDeviceIndex; }
  int getAudioDeviceIndex() const { return m_audioDeviceIndex; }
  // Presets the positions; the lists' selections stay as they are.
  void setVideoDeviceIndex(int index) { m_videoDeviceIndex = index; }
  void setAudioDeviceIndex(int index) { m_audioDeviceIndex = index; }
  bool isDone() const { return m_done; }
  aeEngineFactory* getEngineFactory() const { return m_engineFactory.get(); }

  static bool showsToolTips() { return true; }
  static wxBitmap bitmapByName(const wxString&) { return wxNullBitmap; }
  static wxIcon iconByName(const wxString&) { return wxNullIcon; }

 private:
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  wxComboBox* m_videoDevices = nullptr;
  wxComboBox* m_audioDevices = nullptr;
  wxButton* m_okButton = nullptr;
  wxButton* m_cancelButton = nullptr;
  std::unique_ptr<aeEngineFactory> m_engineFactory;
  int m_audioDeviceIndex = 0;
  int m_videoDeviceIndex = 0;
  bool m_done = false;

  wxDECLARE_DYNAMIC_CLASS(deviceDialog);
  wxDECLARE_EVENT_TABLE();
};
