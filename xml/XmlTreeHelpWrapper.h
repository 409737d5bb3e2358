#pragma once

#include <wx/object.h>

// Base of the uncounted wrappers of a DTD's value enumerations and element content
// models. Such a wrapper owns its libxml2 object outright and frees it when it
// goes. Copying a wrapper copies the object, and declarations are given copies
// too, so no libxml2 object is ever owned twice: a wrapper may be copied, handed
// to any number of declarations, or handed to one that refuses it, and still
// frees exactly what it holds.
//
// GUI thread only.
class XmlTreeHelpWrapper : public wxObject {
 public:
  ~XmlTreeHelpWrapper() override;

  // Frees the object; the wrapper is empty afterwards. (Nothing of this layer ever
  // belongs to another libxml2 object, so there is no linked case to spare.)
  void DestroyIfUnlinked();
  virtual bool IsNonEmpty() const = 0;

 protected:
  XmlTreeHelpWrapper() = default;
  XmlTreeHelpWrapper(const XmlTreeHelpWrapper&) = default;
  XmlTreeHelpWrapper& operator=(const XmlTreeHelpWrapper&) { return *this; }

  // Frees the object with the class's libxml2 call; the pointer becomes null.
  virtual void FreeObject() = 0;

 private:
  wxDECLARE_ABSTRACT_CLASS(XmlTreeHelpWrapper);
};
