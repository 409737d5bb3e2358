#pragma once

#include <wx/string.h>

class UserPrompts;
class XmlTreeNode;
class wxWindow;

// The XML helper that talks to the user. It sits here, above the XML layer, because
// only the application may show a box; the saving itself is the XML layer's
// (`XmlHelpers::saveSubtree`).
namespace XmlHelpers {

// Asks the user for a file name ("Save XML file as...", overwrite confirmed) and
// saves a document whose root element `name` holds a copy of `node` and what is
// below it; the caller's tree is left as it was. Tells the user whether the save
// worked; nothing is saved when the user cancels. True only once saved.
// GUI thread only.
bool saveSubtreeAs(const wxString& name, const XmlTreeNode& node, wxWindow* parentWindow, UserPrompts& prompts);

}  // namespace XmlHelpers
