#include "xml/XmlTreeHelpWrapper.h"

#include "xml/XmlTreeTrace.h"

wxIMPLEMENT_ABSTRACT_CLASS(XmlTreeHelpWrapper, wxObject);

// Derived destructors free with their own operations in force.
XmlTreeHelpWrapper::~XmlTreeHelpWrapper() = default;

void XmlTreeHelpWrapper::DestroyIfUnlinked() {
  // Nothing is reported for an empty wrapper: the process-wide empties are
  // destroyed at exit, when the log may already be gone.
  if (!IsNonEmpty()) return;
  FreeObject();
  if (XmlTreeTrace::IsOn()) {
    wxLogTrace(XmlTreeTrace::kMask, "%s::DestroyIfUnlinked - destroyed", GetClassInfo()->GetClassName());
  }
}
