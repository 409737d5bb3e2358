#pragma once

#include <wx/string.h>

#include "xml/XmlTreeHelpWrapper.h"

struct _xmlElementContent;

// Uncounted wrapper of an element content model (type, occurrence, name, prefix
// and two branches), as an element declaration takes it. Types: 1 #PCDATA,
// 2 element, 3 sequence, 4 choice; occurrences: 1 once, 2 optional ("?"),
// 3 any number ("*"), 4 at least once ("+"). The wrapper owns the model; copies
// own copies.
//
// GUI thread only.
class XmlTreeElemContent : public XmlTreeHelpWrapper {
 public:
  XmlTreeElemContent() = default;
  XmlTreeElemContent(const XmlTreeElemContent& other);
  XmlTreeElemContent& operator=(const XmlTreeElemContent& other);
  ~XmlTreeElemContent() override;

  // Lets go of the model held, then holds a new one without branches. Only an
  // element model has a name (an XML name, "prefix:name" split); for the others it
  // must be empty. False, and the wrapper empty, for anything else.
  bool Create(const wxString& name, int type, int occurrence);
  // Both empty: true; one empty: false; else names, prefixes and types equal.
  bool IsEqual(const XmlTreeElemContent& other) const;

  bool IsNonEmpty() const override;
  _xmlElementContent* GetContentPtr() const { return m_content; }

 protected:
  void FreeObject() override;

 private:
  _xmlElementContent* m_content = nullptr;

  wxDECLARE_DYNAMIC_CLASS(XmlTreeElemContent);
};

extern const XmlTreeElemContent XmlTreeEmptyElemContent;
