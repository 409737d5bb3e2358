#include "app/gui/WxJobRunView.h"

#include "app/gui/MediaPreview.h"

#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/utils.h>

void WxJobRunView::setElapsed(const wxString& time) { m_controls.elapsed->SetLabel(time); }

void WxJobRunView::setRemaining(const wxString& time) { m_controls.remaining->SetLabel(time); }

void WxJobRunView::setTotal(const wxString& time) { m_controls.total->SetLabel(time); }

void WxJobRunView::setStatus(const wxString& text) { m_controls.status->SetLabel(text); }

void WxJobRunView::setStatusRed(bool red) {
  m_controls.status->SetForegroundColour(red ? *wxRED : *wxBLACK);
  m_controls.status->Refresh();
}

void WxJobRunView::setGauge(int percent) { m_controls.gauge->SetValue(percent); }

void WxJobRunView::setBatchGauge(int percent) {
  m_controls.batchGauge->SetRange(100);
  m_controls.batchGauge->SetValue(percent);
}

void WxJobRunView::setBatchTotal(const wxString& time) { m_controls.batchTotal->SetLabel(time); }

// The preview's own stop: at the start with its first picture, not the player's, which
// shows nothing and leaves the slider where it was.
void WxJobRunView::stopPreview() { m_controls.preview->stop(); }

void WxJobRunView::processPendingEvents() {
  // Only when not yielding already: a handler run by this yield may itself yield.
  wxSafeYield(m_controls.mainWindow, true);
}
