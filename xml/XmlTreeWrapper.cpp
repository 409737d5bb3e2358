#include "xml/XmlTreeWrapper.h"

#include "xml/XmlTreeTrace.h"

#include <cassert>
#include <cstdint>

wxIMPLEMENT_ABSTRACT_CLASS(XmlTreeWrapper, wxObject);

// Derived destructors release with their own operations in force; here the
// virtual calls would already dispatch to this abstract class.
XmlTreeWrapper::~XmlTreeWrapper() = default;

void XmlTreeWrapper::AddCount(void** slot) {
  if (slot == nullptr) return;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): libxml2's spare void* slot holds a count, never an address
  *slot = reinterpret_cast<void*>(reinterpret_cast<std::intptr_t>(*slot) + 1);
}

long XmlTreeWrapper::DropCount(void** slot) {
  if (slot == nullptr) return 0;
  std::intptr_t left = reinterpret_cast<std::intptr_t>(*slot) - 1;
  assert(left >= 0 && "wrapper count went below zero");
  if (left < 0) left = 0;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): libxml2's spare void* slot holds a count, never an address
  *slot = reinterpret_cast<void*>(left);
  return static_cast<long>(left);
}

void XmlTreeWrapper::DestroyIfUnlinked() {
  // Nothing is reported for an empty wrapper: the process-wide empties are
  // destroyed at exit, when the log may already be gone.
  if (!IsNonEmpty()) return;
  const long left = DropCount(GetWrapperCountPtr());
  const bool unlinked = left == 0 && IsUnlinked();
  const bool freed = left == 0 && FreeObject();
  SetEmpty();
  if (!XmlTreeTrace::IsOn()) return;
  const wxChar* className = GetClassInfo()->GetClassName();
  if (freed) {
    wxLogTrace(XmlTreeTrace::kMask, "%s::DestroyIfUnlinked - destroyed", className);
  } else if (left == 0) {
    wxLogTrace(XmlTreeTrace::kMask, "%s::DestroyIfUnlinked - NOT destroyed (because %s)", className,
               unlinked ? "something in its tree is still referenced" : "linked");
  } else {
    wxLogTrace(XmlTreeTrace::kMask, "%s::DestroyIfUnlinked - NOT destroyed (because refcount is %ld)", className, left);
  }
}
