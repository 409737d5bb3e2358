#pragma once

#include <wx/stream.h>
#include <wx/string.h>

#include <string>

// Output filter that writes every LF byte as the platform's line end (or the line
// end given, so the CR LF form can be used and tested on any platform). The parent
// stream is not owned. Only bytes the parent accepted are reported as written, and
// a parent failure leaves this stream failed, so a short write is never taken for
// success.
class wxNativeNewlinesFilterStream : public wxFilterOutputStream {
 public:
  explicit wxNativeNewlinesFilterStream(wxOutputStream& parent);
  wxNativeNewlinesFilterStream(wxOutputStream& parent, const wxString& lineEnd);
  ~wxNativeNewlinesFilterStream() override;

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override;

 private:
  std::string m_lineEnd;
};
