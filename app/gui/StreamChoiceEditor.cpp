/*
 * Leaves a cell's off-list text alone: Reset selects nothing for it, and EndEdit commits only a
 * picked entry.
 */
#include "app/gui/StreamChoiceEditor.h"

#include <wx/combobox.h>

void StreamChoiceEditor::Reset() {
  // Matched case-sensitively: differing case counts as off the list.
  if (Combo()->FindString(m_value, true) == wxNOT_FOUND) {
    Combo()->SetSelection(wxNOT_FOUND);
  } else {
    wxGridCellChoiceEditor::Reset();
  }
}

bool StreamChoiceEditor::EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) {
  // Nothing chosen: the text the cell holds stays.
  if (Combo()->GetSelection() == wxNOT_FOUND) return false;
  return wxGridCellChoiceEditor::EndEdit(row, col, grid, oldval, newval);
}
