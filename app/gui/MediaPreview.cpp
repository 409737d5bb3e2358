#include "app/gui/MediaPreview.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/mediactrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/timer.h>

#include <dlfcn.h>

#include <algorithm>
#include <climits>

namespace {

// The three GStreamer entry points the check needs, looked up at run time: the toolkit's
// media library links GStreamer itself, and its development headers are not needed for
// this one question.
using GstInitCheck = int (*)(int*, char***, void**);
using GstElementFactoryFind = void* (*)(const char*);
using GstObjectUnref = void (*)(void*);

// Often enough for the thumb to move smoothly, seldom enough to cost nothing.
constexpr int kSyncMs = 200;

// A position or length in milliseconds as the slider holds it.
int SliderValue(long long milliseconds) { return static_cast<int>(std::clamp<long long>(milliseconds, 0, INT_MAX)); }

}  // namespace

MediaPreview::MediaPreview() : m_timer(std::make_unique<wxTimer>()) {
  m_timer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { syncControls(); });
}

MediaPreview::~MediaPreview() { m_timer->Stop(); }

bool MediaPreview::BackendAvailable() {
  static const bool available = [] {
    void* library = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!library) return false;  // kept loaded: the media control uses it
    auto init = reinterpret_cast<GstInitCheck>(dlsym(library, "gst_init_check"));
    auto find = reinterpret_cast<GstElementFactoryFind>(dlsym(library, "gst_element_factory_find"));
    auto unref = reinterpret_cast<GstObjectUnref>(dlsym(library, "gst_object_unref"));
    if (!init || !find || !unref || !init(nullptr, nullptr, nullptr)) return false;
    void* playbin = find("playbin");
    if (!playbin) return false;
    unref(playbin);
    return true;
  }();
  return available;
}

wxWindow* MediaPreview::Create(wxWindow* parent, int id, const wxSize& size, bool useBackend) {
  if (useBackend && BackendAvailable()) {
    auto* control = new wxMediaCtrl();
    // An empty back-end name lets the toolkit pick its GStreamer back end.
    if (control->Create(parent, id, wxEmptyString, wxDefaultPosition, size, 0, wxEmptyString, wxDefaultValidator,
                        "mediaCtrl")) {
      control->ShowPlayerControls(wxMEDIACTRLPLAYERCONTROLS_DEFAULT);
      control->Bind(wxEVT_MEDIA_FINISHED, [this](wxMediaEvent& event) {
        m_playing = false;
        syncControls();
        event.Skip();
      });
      m_control = control;
      m_window = control;
      return m_window;
    }
    delete control;
  }
  m_window = new wxPanel(parent, id, wxDefaultPosition, size, wxTAB_TRAVERSAL, "mediaCtrl");
  m_window->SetMinSize(size);
  return m_window;
}

wxSizer* MediaPreview::CreateControls(wxWindow* parent) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_playButton = new wxButton(parent, wxID_ANY, _("Play"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  // Wide enough for either label, so the row does not move when it changes.
  const int labelWidth = std::max(m_playButton->GetTextExtent(_("Play")).x, m_playButton->GetTextExtent(_("Pause")).x);
  m_playButton->SetMinSize(wxSize(labelWidth + 24, -1));
  m_playButton->SetToolTip(_("Play or pause the source"));
  m_slider = new wxSlider(parent, wxID_ANY, 0, 0, 1, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
  m_slider->SetToolTip(_("Move the source to the moment \"Set\" takes"));
  row->Add(m_playButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(m_slider, 1, wxALIGN_CENTER_VERTICAL);
  // Handled here: the window's own table knows nothing of these controls.
  m_playButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { togglePlay(); });
  m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent& event) { seekTo(event.GetInt()); });
  m_playButton->Enable(m_control != nullptr);
  m_slider->Enable(m_control != nullptr);
  return row;
}

void MediaPreview::loadAndPlay(const wxString& path) {
  if (!m_control) return;
  if (m_slider) m_slider->SetRange(0, 1);
  if (m_slider) m_slider->SetValue(0);
  m_hasMedium = m_control->Load(path);
  m_playing = m_hasMedium && m_control->Play();
  if (m_hasMedium) m_timer->Start(kSyncMs);
}

void MediaPreview::stop() {
  if (!m_control) return;
  m_playing = false;
  if (m_hasMedium) {
    // The toolkit's own stop takes the GStreamer player back to showing nothing, its
    // length unknown: a paused player at the start shows the first picture instead.
    m_control->Pause();
    m_control->Seek(0);
  } else {
    m_control->Stop();
  }
  if (m_slider) m_slider->SetValue(0);
  syncControls();
}

void MediaPreview::clear() {
  if (!m_control) return;
  m_timer->Stop();
  m_playing = false;
  m_hasMedium = false;
  // The toolkit's own stop takes the player back to showing nothing.
  m_control->Stop();
  if (m_slider) {
    m_slider->SetRange(0, 1);
    m_slider->SetValue(0);
  }
  syncControls();
}

void MediaPreview::togglePlay() {
  // The player may still hold a medium let go of: it is not played again.
  if (!m_control || !m_hasMedium) return;
  if (m_playing) {
    m_control->Pause();
    m_playing = false;
    // The thumb shows where it paused, which is what "Set" then takes.
    if (m_slider) m_slider->SetValue(SliderValue(playerPositionMs()));
  } else {
    m_playing = m_control->Play();
  }
  syncControls();
}

void MediaPreview::seekTo(long long milliseconds) {
  if (!m_control || !m_hasMedium) return;
  const long long at = std::max(0LL, milliseconds);
  m_control->Seek(static_cast<wxFileOffset>(at));
  if (m_slider) m_slider->SetValue(SliderValue(at));
}

long long MediaPreview::playerPositionMs() const {
  const wxFileOffset position = m_control->Tell();
  return position > 0 ? static_cast<long long>(position) : 0;
}

long long MediaPreview::positionMs() const {
  if (!m_control || !m_hasMedium) return 0;
  if (m_slider && !m_playing) return m_slider->GetValue();
  return playerPositionMs();
}

void MediaPreview::syncControls() {
  if (!m_control || !m_slider || !m_playButton) return;
  const long long length = m_control->Length();
  if (m_hasMedium && length > 0 && m_slider->GetMax() != SliderValue(length)) {
    m_slider->SetRange(0, SliderValue(length));
  }
  if (m_playing) m_slider->SetValue(SliderValue(playerPositionMs()));
  const wxString label = m_playing ? _("Pause") : _("Play");
  if (m_playButton->GetLabel() != label) m_playButton->SetLabel(label);
}

wxString MediaPreview::wholeSecondsText(long long milliseconds) {
  return wxString::Format("%lld", milliseconds / 1000);
}
