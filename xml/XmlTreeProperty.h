#pragma once

#include <wx/string.h>

#include "xml/XmlTreeWrapper.h"

struct _xmlAttr;
class XmlTreeNode;

// Counted wrapper of one attribute. Names compare exactly when looked up and
// ignoring ASCII case in IsEqual; values always exactly. An element never gets two
// attributes of one name, which would make the saved file fail to load.
//
// GUI thread only.
class XmlTreeProperty : public XmlTreeWrapper {
 public:
  XmlTreeProperty() = default;
  explicit XmlTreeProperty(_xmlAttr* property);
  XmlTreeProperty(const XmlTreeProperty& other);
  XmlTreeProperty& operator=(const XmlTreeProperty& other);
  ~XmlTreeProperty() override;

  void Copy(const XmlTreeProperty& other);
  void AddWrapperRef();

  // Lets go of the attribute held, then refers to the owner's attribute of that name
  // with the value set (a new attribute when the owner has none, or when there is
  // no owner). False when no attribute could be made.
  bool Create(const wxString& name, const wxString& value, const XmlTreeNode& owner);
  wxString GetName() const;
  // The whole value, however many text and reference nodes it is made of.
  wxString GetValue() const;
  XmlTreeProperty GetNext() const;
  XmlTreeProperty GetPrevious() const;
  // Refused (false) when the name is not an XML name or another attribute of the
  // same element has it.
  bool SetName(const wxString& name);
  bool SetValue(const wxString& value);
  // Links an unlinked attribute right after (before) this one on the same element.
  bool SetNext(const XmlTreeProperty& property);
  bool SetPrevious(const XmlTreeProperty& property);
  bool CopyInto(const XmlTreeNode& node);
  bool IsEqual(const XmlTreeProperty& other) const;

  void** GetWrapperCountPtr() const override;
  bool IsUnlinked() const override;
  bool IsNonEmpty() const override;

  _xmlAttr* GetPropertyPtr() const { return m_property; }

 protected:
  bool FreeObject() override;
  void SetEmpty() override;

 private:
  void Refer(_xmlAttr* property);
  bool Link(_xmlAttr* property, bool after);

  _xmlAttr* m_property = nullptr;

  wxDECLARE_DYNAMIC_CLASS(XmlTreeProperty);
};

extern const XmlTreeProperty XmlTreeEmptyProperty;
