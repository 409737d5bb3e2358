#pragma once

#include <wx/grid.h>

// The streams table's editor for columns that take only the texts of a fixed list. A
// cell may hold a text that is not in the list (the factory heights 218 and 410, a value
// from a file): the toolkit's own editor would show the first choice for it and store
// that choice when the editor merely closed. This one shows no choice for such a text
// and leaves the cell as it was unless the user picks one.
// GUI thread only; owned by the grid's cell attributes (reference counted).
class StreamChoiceEditor : public wxGridCellChoiceEditor {
 public:
  explicit StreamChoiceEditor(const wxArrayString& choices) : wxGridCellChoiceEditor(choices, false) {}

  void Reset() override;
  bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) override;
  wxGridCellEditor* Clone() const override { return new StreamChoiceEditor(*this); }
};
