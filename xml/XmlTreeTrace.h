#pragma once

#include <wx/log.h>

// The layer's trace of wrapper releases, for a developer chasing a count: switched on
// with WXTRACE=xmltree (or wxLog::AddTraceMask("xmltree")) in a build with tracing. The
// shipped build never says anything. Internal to the XML layer; GUI thread.
namespace XmlTreeTrace {

inline constexpr const char kMask[] = "xmltree";

// Whether a release should be described. Releases are the layer's commonest call
// (reading a large file makes millions of them), so a release puts nothing into words
// unless this is true. No trace mask switched on at all is the usual case, and telling
// it costs neither a string nor a lock; only then is the layer's own mask looked for.
inline bool IsOn() {
#if wxUSE_LOG_TRACE
  return !wxLog::GetTraceMasks().empty() && wxLog::IsLevelEnabled(wxLOG_Trace, wxLOG_COMPONENT) &&
         wxLog::IsAllowedTraceMask(kMask);
#else
  return false;
#endif
}

}  // namespace XmlTreeTrace
