#pragma once

#include "app/core/JobRunView.h"

class MediaPreview;
class wxGauge;
class wxStaticText;
class wxWindow;

// A run's view over the main window's controls: the "Encoding info" box of the "Video"
// page (status text, gauge, elapsed, remaining and total time), the batch page's gauge
// and total time, and the source preview. Pending events are processed with the
// toolkit's safe yield, which keeps only the main window enabled meanwhile.
// GUI thread only; the controls belong to the main window, which outlives the view.
class WxJobRunView : public JobRunView {
 public:
  struct Controls {
    wxWindow* mainWindow = nullptr;
    wxStaticText* elapsed = nullptr;
    wxStaticText* remaining = nullptr;
    wxStaticText* total = nullptr;
    wxStaticText* status = nullptr;
    wxGauge* gauge = nullptr;
    wxGauge* batchGauge = nullptr;
    wxStaticText* batchTotal = nullptr;
    MediaPreview* preview = nullptr;
  };

  explicit WxJobRunView(const Controls& controls) : m_controls(controls) {}

  void setElapsed(const wxString& time) override;
  void setRemaining(const wxString& time) override;
  void setTotal(const wxString& time) override;
  void setStatus(const wxString& text) override;
  void setStatusRed(bool red) override;
  void setGauge(int percent) override;
  void setBatchGauge(int percent) override;
  void setBatchTotal(const wxString& time) override;
  void stopPreview() override;
  void processPendingEvents() override;

 private:
  Controls m_controls;
};
