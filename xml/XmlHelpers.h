#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

#include "xml/XmlElementEntry.h"

class XmlTreeDocument;
class XmlTreeNode;

// The routines every XML file of the system is written and read with: elements of
// plain text, booleans and lists of like elements with one attribute. Stateless;
// they work on copies of the caller's wrappers. Elements are appended as the
// parent's last child.
//
// Texts round-trip exactly through a save and a load, except for the characters
// XML 1.0 forbids, which are dropped when written (one such character would make
// the whole file load with errors). Texts are written as literal text nodes, never
// parsed for "&...;".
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

// The node's text children joined; "" when it has none or the node is empty.
wxString getElementText(const XmlTreeNode& node);
// True only for "true" in any ASCII letter case.
bool getElementBool(const XmlTreeNode& node);
// The first element named `name` (ignoring case, without namespace) below the
// document's root, then every following element sibling, whatever its name.
std::vector<XmlElementEntry> readElementList(const wxString& name, const XmlTreeDocument& document);

wxString getElementName(const XmlTreeNode& node);
// Replaces the node's text when it differs (exactly) from `text`.
void setElementTextIfChanged(const XmlTreeNode& node, const wxString& text);

}  // namespace XmlHelpers
