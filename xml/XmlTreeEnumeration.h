#pragma once

#include <wx/string.h>

#include "xml/XmlTreeHelpWrapper.h"

struct _xmlEnumeration;

// Uncounted wrapper of a list of allowed attribute values (each entry a name and a
// link to the next), as an enumerated attribute declaration takes it. The wrapper
// owns the whole list; copies own copies.
//
// GUI thread only.
class XmlTreeEnumeration : public XmlTreeHelpWrapper {
 public:
  XmlTreeEnumeration() = default;
  XmlTreeEnumeration(const XmlTreeEnumeration& other);
  XmlTreeEnumeration& operator=(const XmlTreeEnumeration& other);
  ~XmlTreeEnumeration() override;

  // Lets go of the list held, then holds name followed by a copy of next's values.
  // False, and the wrapper empty, for an empty name.
  bool Create(const wxString& name, const XmlTreeEnumeration& next);
  // Appends the values at the end of the list, which owns them from then on.
  // Refused (false, nothing changes) for none, or for values already in the list.
  bool Append(_xmlEnumeration* values);
  // Both empty: true; one empty: false; else whether the first values are equal.
  bool IsEqual(const XmlTreeEnumeration& other) const;
  // The values of a text separated by "|", in order; empty values are skipped. A
  // text without values changes nothing.
  void FromList(const wxString& text);

  bool IsNonEmpty() const override;
  _xmlEnumeration* GetEnumerationPtr() const { return m_enumeration; }

 protected:
  void FreeObject() override;

 private:
  _xmlEnumeration* m_enumeration = nullptr;

  wxDECLARE_DYNAMIC_CLASS(XmlTreeEnumeration);
};

extern const XmlTreeEnumeration XmlTreeEmptyEnumeration;
