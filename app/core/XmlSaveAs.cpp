/*
 * Asks for a path, saves the subtree through XmlHelpers::saveSubtree and tells the user the
 * outcome in a box.
 */
#include "app/core/XmlSaveAs.h"

#include "frameWellCommon/desktop/UserPrompts.h"
#include "xml/XmlHelpers.h"

namespace XmlHelpers {

bool saveSubtreeAs(const wxString& name, const XmlTreeNode& node, wxWindow* parentWindow, UserPrompts& prompts) {
  UserPrompts::FileChoice choice;
  choice.mode = UserPrompts::FileChoice::Mode::kSave;
  choice.message = "Save XML file as...";
  choice.wildcard = "XML files|*.xml|All files|*.*";
  choice.confirmOverwrite = true;
  const wxString path = prompts.ChooseFile(choice, parentWindow);
  // An empty path means the chooser was cancelled: no box is shown and nothing is written.
  if (path.empty()) return false;

  wxString refusal;
  const bool saved = saveSubtree(name, node, path, &refusal);
  if (saved)
    prompts.ShowPlain("File correctly saved. ", parentWindow);
  else
    prompts.ShowError("File could not be correctly saved !!!" + (refusal.empty() ? wxString() : "\n" + refusal),
                      "Error", parentWindow);
  return saved;
}

}  // namespace XmlHelpers
