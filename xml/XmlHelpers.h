#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <vector>

#include "xml/XmlElementEntry.h"

class XmlTreeDocument;
class XmlTreeNode;

// The routines every XML file of the system is written and read with: elements of
// plain text, booleans and lists of like elements with one attribute. Stateless;
// they work on copies of the caller's wrappers. Elements are appended as the
// parent's last child.
//
// Texts round-trip exactly through a save and a load: a text holding a character XML
// 1.0 forbids is kept as it is in the tree, and saving refuses it, naming the text (one
// such character would make the whole file load with errors). Texts are written as
// literal text nodes, never parsed for "&...;".
//
// GUI thread only.
namespace XmlHelpers {

void addTextElement(const XmlTreeNode& parent, const wxString& name, const wxString& text);
// Writes "true" or "false".
void addBoolElement(const XmlTreeNode& parent, const wxString& name, bool value);
// An empty attribute value gives no attribute.
void addTextElementWithAttribute(const XmlTreeNode& parent, const wxString& name, const wxString& text,
                                 const wxString& attributeName, const wxString& attributeValue);
// One element per text; a text without a matching attribute value gets no attribute.
void addElementList(const wxArrayString& texts, const wxString& tag, const wxArrayString& attributeValues,
                    const wxString& attributeName, const XmlTreeNode& parent);

// The node's text and CDATA children joined, in document order; "" when it has none or
// the node is empty. A loaded document's own entities are text already (see LoadStream).
wxString getElementText(const XmlTreeNode& node);
// True only for "true" in any ASCII letter case.
bool getElementBool(const XmlTreeNode& node);
// The first element named `name` (ignoring case, without namespace) below the
// document's root, then every following element sibling, whatever its name.
std::vector<XmlElementEntry> readElementList(const wxString& name, const XmlTreeDocument& document);

wxString getElementName(const XmlTreeNode& node);
// Replaces the node's text (its text and CDATA children) when it differs from `text`
// other than in ASCII letter case.
void setElementTextIfChanged(const XmlTreeNode& node, const wxString& text);

// The same as the text routines above, with the texts read from text controls:
// anything with the toolkit text control's value getter (wxTextCtrl in the
// windows). Templates, so this layer never needs a display.
template <class TextControl>
void addControlTextElement(const TextControl& textControl, const XmlTreeNode& parent, const wxString& name) {
  addTextElement(parent, name, textControl.GetValue());
}
// An empty attribute control gives no attribute.
template <class TextControl>
void addControlTextElementWithAttribute(const TextControl& textControl, const XmlTreeNode& parent, const wxString& name,
                                        const TextControl& attributeControl, const wxString& attributeName) {
  addTextElementWithAttribute(parent, name, textControl.GetValue(), attributeName, attributeControl.GetValue());
}
// One element per text control; as in addElementList, a text control without a
// matching attribute control gets no attribute.
template <class TextControl>
void addControlElementList(const std::vector<TextControl*>& textControls, const wxString& tag,
                           const std::vector<TextControl*>& attributeControls, const wxString& attributeName,
                           const XmlTreeNode& parent) {
  for (std::size_t i = 0; i < textControls.size(); ++i) {
    if (i < attributeControls.size())
      addControlTextElementWithAttribute(*textControls[i], parent, tag, *attributeControls[i], attributeName);
    else
      addControlTextElement(*textControls[i], parent, tag);
  }
}

// Saves at `path` a document whose root element `name` holds a copy of `node` and
// what is below it, as every file of the system is saved; the caller's tree is left as
// it was. True only once saved; *refusal (when given) says why a tree the file could not
// hold as it stands was refused (XmlTreeDocument::SaveFile). Asking the user for the path
// and telling the outcome is the application's part (`saveSubtreeAs` in app/core).
bool saveSubtree(const wxString& name, const XmlTreeNode& node, const wxString& path, wxString* refusal = nullptr);

}  // namespace XmlHelpers
