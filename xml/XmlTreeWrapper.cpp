#include "xml/XmlTreeWrapper.h"

#include <wx/log.h>

#include <cassert>
#include <cstdint>

wxIMPLEMENT_ABSTRACT_CLASS(XmlTreeWrapper, wxObject);

// Derived destructors release with their own operations in force; here the
// virtual calls would already dispatch to this abstract class.
XmlTreeWrapper::~XmlTreeWrapper() = default;

void XmlTreeWrapper::AddCount(void** slot) {
  if (slot == nullptr) return;
  *slot = reinterpret_cast<void*>(reinterpret_cast<std::intptr_t>(*slot) + 1);
}

long XmlTreeWrapper::DropCount(void** slot) {
  if (slot == nullptr) return 0;
  std::intptr_t left = reinterpret_cast<std::intptr_t>(*slot) - 1;
  assert(left >= 0 && "wrapper count went below zero");
  if (left < 0) left = 0;
  *slot = reinterpret_cast<void*>(left);
  return static_cast<long>(left);
}

void XmlTreeWrapper::DestroyIfUnlinked() {
  // Nothing is reported for an empty wrapper: the process-wide empties are
  // destroyed at exit, when the log may already be gone.
  if (!IsNonEmpty()) return;
  const wxChar* className = GetClassInfo()->GetClassName();
  const long left = DropCount(GetWrapperCountPtr());
  if (left == 0) {
    const bool unlinked = IsUnlinked();
    if (FreeObject()) {
      wxLogTrace("xmltree", "%s::DestroyIfUnlinked - destroyed", className);
    } else {
      wxLogTrace("xmltree", "%s::DestroyIfUnlinked - NOT destroyed (because %s)", className,
                 unlinked ? wxString("something in its tree is still referenced") : wxString("linked"));
    }
  } else {
    wxLogTrace("xmltree", "%s::DestroyIfUnlinked - NOT destroyed (because %s)", className,
               wxString::Format("refcount is %ld", left));
  }
  SetEmpty();
}
