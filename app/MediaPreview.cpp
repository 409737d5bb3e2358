#include "app/MediaPreview.h"

#include <wx/mediactrl.h>
#include <wx/panel.h>

#include <dlfcn.h>

namespace {

// The three GStreamer entry points the check needs, looked up at run time: the toolkit's
// media library links GStreamer itself, and its development headers are not needed for
// this one question.
using GstInitCheck = int (*)(int*, char***, void**);
using GstElementFactoryFind = void* (*)(const char*);
using GstObjectUnref = void (*)(void*);

}  // namespace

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

void MediaPreview::loadAndPlay(const wxString& path) {
  if (m_control && m_control->Load(path)) m_control->Play();
}

void MediaPreview::stop() {
  if (m_control) m_control->Stop();
}

long long MediaPreview::positionMs() const {
  if (!m_control) return 0;
  const wxFileOffset position = m_control->Tell();
  return position > 0 ? static_cast<long long>(position) : 0;
}

wxString MediaPreview::wholeSecondsText(long long milliseconds) {
  return wxString::Format("%lld", milliseconds / 1000);
}
