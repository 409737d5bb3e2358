#pragma once

#include <wx/object.h>

// Base of every counted wrapper of a libxml2 object (document, node, attribute,
// namespace). A wrapper is a small value object: copies refer to the same libxml2
// object, whose `_private` slot holds how many wrappers refer to it.
//
// Ownership: nothing is freed while any wrapper refers to anything in the tree that
// holds it. A tree (a document, or a node outside any document tree) is freed when
// the last wrapper of anything inside it lets go; a node outside any tree also keeps
// the document it was made for alive, because libxml2 reads that document when it
// frees the node. Linked objects therefore never outlive their tree and wrappers
// never touch freed memory, whatever order they are released in.
//
// Threads: GUI thread only. Counts are plain integers.
class XmlTreeWrapper : public wxObject {
 public:
  ~XmlTreeWrapper() override;

  // Lets go of the object: the count drops by one and, when nothing refers to
  // anything in its tree any more, the tree is freed. The wrapper is empty afterwards.
  void DestroyIfUnlinked();

  // The address of the object's wrapper count; nullptr for an empty wrapper.
  virtual void** GetWrapperCountPtr() const = 0;
  // Whether the object lies outside any tree; an empty wrapper counts as unlinked.
  virtual bool IsUnlinked() const = 0;
  virtual bool IsNonEmpty() const = 0;

 protected:
  XmlTreeWrapper() = default;
  XmlTreeWrapper(const XmlTreeWrapper&) = default;
  XmlTreeWrapper& operator=(const XmlTreeWrapper&) { return *this; }

  // Releases the object after its count reached 0 (frees its tree when nothing in
  // it is referenced) and empties the wrapper. True when the object was freed.
  virtual bool FreeObject() = 0;
  // Forgets the pointer; the count is not touched.
  virtual void SetEmpty() = 0;

  static void AddCount(void** slot);
  // Returns the count left.
  static long DropCount(void** slot);

 private:
  wxDECLARE_ABSTRACT_CLASS(XmlTreeWrapper);
};
