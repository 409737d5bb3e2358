/*
 * Runs the security file manager window: two grids of hosts with an expire-date cell each, a
 * General page with the whole-file expiry and the document-base mode, and buttons that save or
 * load a project and generate the security and auth files. Each save or generate button reads the
 * grids through gridRows (and collectLists) into a SecurityForm, checks dates and hosts, asks for
 * a path with chooseSavePath, and only then writes. Loading goes the other way:
 * SecurityProjectFile::load checks the whole file first, and only a kLoaded result clears and
 * refills the form. The prompts and configuration store must be set before Create, which refuses
 * to build the window without them.
 */
#include "security/gui/securityDialog.h"

#include "frameWellCommon/desktop/AllowedChars.h"
#include "frameWellCommon/desktop/ConfigStore.h"
#include "frameWellCommon/desktop/UserPrompts.h"
#include "frameWellCommon/windows/DialogCreation.h"
#include "security/SecretPhrase.h"
#include "security/SecurityFiles.h"
#include "security/SecurityProjectFile.h"
#include "security/documentBaseList.h"
#include "security/textFileWriter.h"
#include "security/textLineList.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

constexpr int kBorder = 5;
const char kTxtWildcard[] = "TXT files|*.txt|All files|*.*";
const char kXmlWildcard[] = "XML files|*.xml|All files|*.*";

// The messages of this window are never translated.
const char kNoPhrase[] = "Before generating security file it's necessary to define a Secret Phrase";
const char kNoValidPhrase[] = "Before generating security file it's necessary to define a valid Secret Phrase";
const char kYearFormat[] = "Year format is: yyyy";
const char kInvalidCodebaseDate[] = "Invalid date  codebase. Date format is: dd/mm/yyyy";
const char kInvalidDocumentbaseDate[] = "Invalid date documentbase. Date format is: dd/mm/yyyy";
const char kInvalidTypedCodebaseDate[] = "Invalid date in admitted host list.\n Date format is: dd/mm/yyyy";
const char kInvalidTypedDocumentbaseDate[] =
    "Invalid date in admitted external link list. \n Date format is: dd/mm/yyyy";
const char kCodebaseList[] = "admitted host list";
const char kDocumentbaseList[] = "admitted external link list";

int gridRowCount(const wxGrid& grid) { return grid.GetNumberRows(); }

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(securityDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(securityDialog, wxDialog)
  EVT_DATE_CHANGED(securityDialog::kIdExpireDate, securityDialog::OnExpireDateChanged)
  EVT_CHECKBOX(securityDialog::kIdExpireCheck, securityDialog::OnExpireCheck)
  EVT_GRID_CMD_CELL_CHANGED(securityDialog::kIdCodebaseGrid, securityDialog::OnCodebaseCellChange)
  EVT_BUTTON(securityDialog::kIdCodebaseAddRow, securityDialog::OnCodebaseAddRow)
  EVT_GRID_CMD_CELL_CHANGED(securityDialog::kIdDocumentBaseGrid, securityDialog::OnDocumentbaseCellChange)
  EVT_BUTTON(securityDialog::kIdDocumentBaseAddRow, securityDialog::OnDocumentbaseAddRow)
  EVT_BUTTON(securityDialog::kIdLoadXml, securityDialog::OnLoadXml)
  EVT_BUTTON(securityDialog::kIdSaveXml, securityDialog::OnSaveXml)
  EVT_BUTTON(securityDialog::kIdGenerateSecurityFile, securityDialog::OnSaveSecurityFile)
  EVT_BUTTON(securityDialog::kIdGenerateAuthFile, securityDialog::OnSaveAuthFile)
  EVT_BUTTON(securityDialog::kIdClose, securityDialog::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

securityDialog::securityDialog() = default;

// Stores the services only; the window itself is made by a later call to Create.
securityDialog::securityDialog(UserPrompts& prompts, ConfigStore& config) : m_prompts(&prompts), m_config(&config) {}

securityDialog::securityDialog(UserPrompts& prompts, ConfigStore& config, wxWindow* parent, wxWindowID id,
                               const wxString& caption, const wxPoint& pos, const wxSize& size, long style)
    : m_prompts(&prompts), m_config(&config) {
  Create(parent, id, caption, pos, size, style);
}

// For a dialog made with the default constructor, the services must be set here before Create, or
// Create returns false.
void securityDialog::setServices(UserPrompts& prompts, ConfigStore& config) {
  m_prompts = &prompts;
  m_config = &config;
}

bool securityDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style) {
  // Every button talks to the user or reads the phrase: a dialog without them is never
  // shown.
  if (!m_prompts || !m_config) return false;
  if (!DialogCreation::Window(*this, parent, id, caption, pos, size, style, DialogCreation::Sizing::kSizeHints)) {
    return false;
  }
  // A host or date being typed takes the key first: Escape there only leaves the cell.
  DialogCreation::CloseOnEscape(*this, [this] {
    return m_codebaseGrid->IsCellEditControlShown() || m_documentBaseGrid->IsCellEditControlShown();
  });
  return true;
}

// Lays out the notebook above one row of buttons. Save XML and both Generate buttons start
// disabled; only enableSaveButtons turns them on, after a cell edit or a load.
void securityDialog::buildControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);
  auto* notebook = new wxNotebook(this, kIdNotebook, wxDefaultPosition, wxDefaultSize, wxBK_TOP);
  top->Add(notebook, 0, wxALL, kBorder);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  top->Add(buttons, 0, wxALL, kBorder);
  auto button = [&](int id, const wxString& label) {
    auto* b = new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    buttons->Add(b, 0, wxALL, kBorder);
    return b;
  };
  m_loadXml = button(kIdLoadXml, _("Load XML"));
  m_saveXml = button(kIdSaveXml, _("Save XML"));
  m_saveXml->Disable();
  m_generateSecurityFile = button(kIdGenerateSecurityFile, _("Generate Security File"));
  m_generateSecurityFile->Disable();
  m_generateAuthFile = button(kIdGenerateAuthFile, _("Generate Auth File Only"));
  m_generateAuthFile->Disable();
  m_close = button(kIdClose, _("Close"));

  // "General": the whole file's expiry and where the document-base list goes.
  auto* general = new wxPanel(notebook, kIdGeneralPage, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  // Three columns: the expire label, the picker and the checkbox form the first row; the mode
  // label, the combo box and a 5 by 5 spacer the second.
  auto* generalGrid = new wxFlexGridSizer(3, 0, 0);
  general->SetSizer(generalGrid);
  auto* expireLabel = new wxStaticText(general, wxID_STATIC, _("Security file expire date:"));
  expireLabel->SetToolTip(_("Security file will expire .... "));
  generalGrid->Add(expireLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
  m_expireDate = new wxDatePickerCtrl(general, kIdExpireDate, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                      wxDP_DEFAULT, wxDefaultValidator, "datectrl");
  // The picker follows the checkbox through OnExpireCheck, and collectLists ignores its date
  // unless the box is ticked.
  m_expireDate->Disable();
  generalGrid->Add(m_expireDate, 0, wxALL, kBorder);
  m_expireCheck = new wxCheckBox(general, kIdExpireCheck, _("Enable security file expire date"));
  m_expireCheck->SetValue(false);
  generalGrid->Add(m_expireCheck, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
  auto* modeLabel = new wxStaticText(general, wxID_STATIC, _("Admitted external link written to:"));
  modeLabel->SetToolTip(
      _("File list that enables other domain(s) to use your video and your bandwidth can be Internal or External"));
  generalGrid->Add(modeLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
  // The choices are shown translated, but their order follows DocumentBaseMode's values, so
  // collectLists turns a selection into a mode by position and OnLoadXml turns a mode back into a
  // selection by a cast.
  const wxString modes[] = {_(documentBaseModeText(DocumentBaseMode::kSameSecurityFile)),
                            _(documentBaseModeText(DocumentBaseMode::kAnotherFile))};
  m_documentBaseMode = new wxComboBox(general, kIdDocumentBaseMode, modes[0], wxDefaultPosition, wxSize(125, -1), 2,
                                      modes, wxCB_READONLY);
  // Position 0 is kSameSecurityFile, the same default as SecurityForm::mode.
  m_documentBaseMode->SetSelection(0);
  // GTK draws a combo box with wide margins: narrower than its text, it would cut it.
  m_documentBaseMode->SetMinSize(wxSize(std::max(125, m_documentBaseMode->GetBestSize().x), -1));
  generalGrid->Add(m_documentBaseMode, 0, wxALL, kBorder);
  generalGrid->Add(5, 5, 0, wxALL, kBorder);
  notebook->AddPage(general, _("General"));

  // Builds one host page and hands its grid and Add Row button back through the two pointers, so
  // both pages share this code and fill their own members.
  auto hostPage = [&](int pageId, int gridId, int addRowId, const wxString& name, const wxString& help,
                      const wxString& tip, wxGrid** grid, wxButton** addRow) {
    auto* page = new wxPanel(notebook, pageId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    page->SetHelpText(help);
    page->SetToolTip(tip);
    auto* column = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(column);
    *grid = makeGrid(page, gridId);
    column->Add(*grid, 0, wxALL, kBorder);
    *addRow = new wxButton(page, addRowId, _("Add Row"), wxDefaultPosition, wxSize(-1, 20));
    column->Add(*addRow, 0, wxALL, kBorder);
    notebook->AddPage(page, name);
  };
  hostPage(kIdCodebasePage, kIdCodebaseGrid, kIdCodebaseAddRow, _("Admitted delivering host"),
           _("Domains authorized to host your secured video."), _("Domains authorized to host your secured video."),
           &m_codebaseGrid, &m_codebaseAddRow);
  hostPage(kIdDocumentBasePage, kIdDocumentBaseGrid, kIdDocumentBaseAddRow, _("Admitted external link"),
           _("Enable other domain to use your video and your bandwidth\n"),
           _("Enable other domain to use your video and your bandwidth"), &m_documentBaseGrid, &m_documentBaseAddRow);

  for (wxGrid* grid : {m_codebaseGrid, m_documentBaseGrid}) {
    grid->EnableDragGridSize(false);
    grid->EnableDragRowSize(false);
    grid->EnableDragColSize(false);
    grid->SetRowLabelSize(18);
    grid->SetDefaultRowSize(22);  // for rows added later
    // "Expire Date" gets the room its label and a date need in the theme's fonts, taken
    // from "WebSite", so the two still fill the grid's width.
    const wxString dateLabel = _("Expire Date");
    wxClientDC dc(grid);
    dc.SetFont(grid->GetLabelFont());
    // The date column is at least 80 pixels; the WebSite column gives up what the date column
    // takes beyond that. If the label measures 70 pixels, dateWidth is 86 and WebSite gets 490 - 6
    // = 484, so the two still total 570.
    const int dateWidth = std::max({80, dc.GetTextExtent(dateLabel).x + 16, grid->GetTextExtent("00/00/0000").x + 12});
    grid->SetColSize(0, 490 - (dateWidth - 80));
    grid->SetColLabelValue(0, _("WebSite"));
    grid->SetColSize(1, dateWidth);
    grid->SetColLabelValue(1, dateLabel);
  }
}

// Two columns, host and expire date; the grid starts with kGridRows rows and grows only through
// Add Row or fillGrid.
wxGrid* securityDialog::makeGrid(wxWindow* page, int id) {
  auto* grid = new wxGrid(page, id, wxDefaultPosition, wxSize(600, 250), wxHSCROLL | wxVSCROLL | wxSIMPLE_BORDER);
  grid->SetDefaultColSize(200);
  grid->SetDefaultRowSize(20);
  grid->SetColLabelSize(25);
  grid->SetRowLabelSize(20);
  grid->CreateGrid(kGridRows, 2, wxGrid::wxGridSelectCells);
  return grid;
}

wxBitmap securityDialog::bitmapByName(const wxString& /*name*/) { return wxNullBitmap; }

wxIcon securityDialog::iconByName(const wxString& /*name*/) { return wxNullIcon; }

// Shows a message only on failure, chosen by whether a phrase is stored at all: a stored one that
// does not read gets kNoValidPhrase, none at all gets kNoPhrase.
std::optional<SecretBytes> securityDialog::readPhraseOrSay(const ConfigStore& config, UserPrompts& prompts) {
  std::optional<SecretBytes> phrase = readSecretPhrase(config);
  // Anything the read path refuses would give a key no secured media file matches.
  if (!phrase) prompts.ShowPlain(config.HasSecretPhrase() ? kNoValidPhrase : kNoPhrase, nullptr);
  return phrase;
}

bool securityDialog::checkSecretPhraseStored(const ConfigStore& config, UserPrompts& prompts) {
  return readPhraseOrSay(config, prompts).has_value();
}

// The phrase is checked before the window is built, so without a usable phrase the user sees only
// the message and no window.
void securityDialog::showModal(UserPrompts& prompts, ConfigStore& config, wxWindow* parent) {
  if (!checkSecretPhraseStored(config, prompts)) return;
  auto* dialog = new securityDialog(prompts, config, parent, 10002, _("Security File Manager"), wxDefaultPosition,
                                    wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  dialog->ShowModal();
  dialog->Destroy();
}

// ---- the form ------------------------------------------------------------------------

std::vector<SecurityHostRow> securityDialog::gridRows(const wxGrid& grid) {
  // Every row, empty ones included, so a row index from firstBadDate is the grid's row;
  // collectHosts drops the empty ones later.
  std::vector<SecurityHostRow> rows;
  const int count = gridRowCount(grid);
  rows.reserve(static_cast<size_t>(count));
  for (int row = 0; row < count; ++row) {
    rows.push_back(SecurityHostRow{grid.GetCellValue(row, 0), grid.GetCellValue(row, 1)});
  }
  return rows;
}

void securityDialog::fillGrid(wxGrid& grid, const std::vector<SecurityHostRow>& rows) {
  // A project may hold more hosts than the grid has rows: the grid grows, so no host is
  // dropped (and lost for good at the next save).
  const int needed = static_cast<int>(rows.size());
  // The grid only grows: a grid of 10 rows loading 12 hosts gets 2 more, while loading 5 leaves
  // rows 5 to 9 as they were, which OnLoadXml has emptied with clearGrids first.
  if (needed > gridRowCount(grid)) grid.AppendRows(needed - gridRowCount(grid));
  for (int row = 0; row < needed; ++row) {
    grid.SetCellValue(row, 0, rows[row].host);
    grid.SetCellValue(row, 1, rows[row].expire);
  }
}

// Rows without a host are dropped with their dates. The expiry is set only when the box is ticked
// and the picker holds a valid date; wxDateTime counts months from 0, so March (wxDateTime::Mar,
// 2) becomes month 3.
SecurityForm securityDialog::collectLists() const {
  SecurityForm form;
  form.codebase = collectHosts(gridRows(*m_codebaseGrid));
  form.documentBase = collectHosts(gridRows(*m_documentBaseGrid));
  const wxDateTime picked = m_expireDate->GetValue();
  if (m_expireCheck->IsChecked() && picked.IsValid()) {
    form.expiry = SecurityDate{picked.GetDay(), static_cast<int>(picked.GetMonth()) + 1, picked.GetYear()};
  }
  // Any other selection, wxNOT_FOUND included, reads as kSameSecurityFile.
  form.mode = m_documentBaseMode->GetSelection() == static_cast<int>(DocumentBaseMode::kAnotherFile)
                  ? DocumentBaseMode::kAnotherFile
                  : DocumentBaseMode::kSameSecurityFile;
  return form;
}

// The picker's date whether or not the box is ticked; empty when the picker holds no valid date.
wxString securityDialog::getExpireDateText() const {
  const wxDateTime picked = m_expireDate->GetValue();
  if (!picked.IsValid()) return wxString();
  return pickerDateText(SecurityDate{picked.GetDay(), static_cast<int>(picked.GetMonth()) + 1, picked.GetYear()});
}

// Empties every cell but keeps the number of rows, so rows added by Add Row or by an earlier load
// stay, blank.
void securityDialog::clearGrids() {
  for (wxGrid* grid : {m_codebaseGrid, m_documentBaseGrid}) {
    for (int row = 0; row < gridRowCount(*grid); ++row) {
      grid->SetCellValue(row, 0, wxString());
      grid->SetCellValue(row, 1, wxString());
    }
  }
}

// Reports only the first bad date of the grid: a year that is too small gets the year-format
// message, any other problem the list's own message. False once the message is shown.
bool securityDialog::validateGridDates(const wxGrid& grid, const char* invalidMessage) {
  const std::optional<DateProblem> problem = firstBadDate(gridRows(grid));
  if (!problem) return true;
  m_prompts->ShowPlain(problem->check == DateCheck::kYearTooSmall ? kYearFormat : invalidMessage, nullptr);
  return false;
}

bool securityDialog::validateCodebaseDates() { return validateGridDates(*m_codebaseGrid, kInvalidCodebaseDate); }

bool securityDialog::validateDocumentbaseDates() {
  return validateGridDates(*m_documentBaseGrid, kInvalidDocumentbaseDate);
}

// The codebase grid is checked first and the document-base grid only when it passes, so the user
// gets one message at a time.
bool securityDialog::validateDates() { return validateCodebaseDates() && validateDocumentbaseDates(); }

// Checks the collected hosts, not the grid rows, so problem->row indexes the form's list and the
// message shows that list's host. The first list with a problem stops the check.
bool securityDialog::checkHostsForFiles(const SecurityForm& form) {
  const std::pair<const std::vector<SecurityHostRow>*, const char*> lists[] = {{&form.codebase, kCodebaseList},
                                                                               {&form.documentBase, kDocumentbaseList}};
  for (const auto& [rows, listName] : lists) {
    const std::optional<HostRowProblem> problem = firstBadHost(*rows);
    if (!problem) continue;
    // A host is never cut: a cut host would be a different host.
    const wxString what =
        problem->problem == HostProblem::kTooLong
            ? wxString::Format("Host too long (at most %d characters with its expire date) in %s:\n",
                               static_cast<int>(kMaxHostLineBytes), listName)
            : wxString::Format("Host with a line break, a tab or another control character in %s:\n", listName);
    m_prompts->ShowPlain(what + (*rows)[problem->row].host, nullptr);
    return false;
  }
  return true;
}

// Only control characters are refused: a project has no line-length limit, so a host too long for
// a security file can still be saved in a project.
bool securityDialog::checkHostsForProject(const SecurityForm& form) {
  const std::pair<const std::vector<SecurityHostRow>*, const char*> lists[] = {{&form.codebase, kCodebaseList},
                                                                               {&form.documentBase, kDocumentbaseList}};
  for (const auto& [rows, listName] : lists) {
    const std::optional<std::size_t> row = firstHostWithControlChar(*rows);
    if (!row) continue;
    m_prompts->ShowPlain(
        wxString::Format("Host with a line break, a tab or another control character in %s:\n", listName) +
            (*rows)[*row].host,
        nullptr);
    return false;
  }
  return true;
}

// ---- controls ------------------------------------------------------------------------

void securityDialog::OnExpireDateChanged(wxDateEvent& /*event*/) {}

// Unticking does not reset the picker's date; collectLists ignores it while the box is clear.
void securityDialog::OnExpireCheck(wxCommandEvent& /*event*/) { m_expireDate->Enable(m_expireCheck->IsChecked()); }

void securityDialog::OnCodebaseAddRow(wxCommandEvent& /*event*/) { m_codebaseGrid->AppendRows(1); }

void securityDialog::OnDocumentbaseAddRow(wxCommandEvent& /*event*/) { m_documentBaseGrid->AppendRows(1); }

// Only ever enables: once on, a button stays on for the life of the window.
void securityDialog::enableSaveButtons(bool saveXml, bool securityFile, bool authFile) {
  if (saveXml) m_saveXml->Enable();
  if (securityFile) m_generateSecurityFile->Enable();
  if (authFile) m_generateAuthFile->Enable();
}

// Only the date column is checked, and only a row inside the grid. An empty cell means no expiry,
// so it gets no message; parseGridDate is given no date because only the verdict is needed.
void securityDialog::checkTypedDate(const wxGrid& grid, const wxGridEvent& event, const char* invalidMessage) {
  const int row = event.GetRow();
  if (event.GetCol() != 1 || row < 0 || row >= gridRowCount(grid)) return;
  const wxString text = grid.GetCellValue(row, 1);
  if (text.empty()) return;
  // The cell keeps what was typed either way; generating refuses it later.
  switch (parseGridDate(text, nullptr)) {
    case DateCheck::kOk: break;
    case DateCheck::kInvalid: m_prompts->ShowPlain(invalidMessage, nullptr); break;
    case DateCheck::kYearTooSmall: m_prompts->ShowPlain(kYearFormat, nullptr); break;
  }
}

// A codebase edit enables Save XML and Generate Security File; Generate Auth File comes on only
// once the document-base grid has been edited too.
void securityDialog::OnCodebaseCellChange(wxGridEvent& event) {
  m_codebaseGridEdited = true;
  enableSaveButtons(true, true, m_documentBaseGridEdited);
  checkTypedDate(*m_codebaseGrid, event, kInvalidTypedCodebaseDate);
}

// A document-base edit enables Generate Auth File; the other two wait for a codebase edit, since
// saving a project or a security file needs codebase hosts.
void securityDialog::OnDocumentbaseCellChange(wxGridEvent& event) {
  m_documentBaseGridEdited = true;
  enableSaveButtons(m_codebaseGridEdited, m_codebaseGridEdited, true);
  checkTypedDate(*m_documentBaseGrid, event, kInvalidTypedDocumentbaseDate);
}

void securityDialog::OnClose(wxCommandEvent& /*event*/) {
  // Outside a modal loop (a test showing the dialog directly) it only hides.
  if (IsModal()) {
    // ShowModal in showModal returns kIdClose.
    EndModal(kIdClose);
  } else {
    Hide();
  }
}

// ---- files ---------------------------------------------------------------------------

wxString securityDialog::chooseSavePath(const wxString& message, const wxString& defaultName, const wxString& wildcard,
                                        const wxString& extension) {
  UserPrompts::FileChoice choice;
  choice.mode = UserPrompts::FileChoice::Mode::kSave;
  choice.message = message;
  choice.fileName = defaultName;
  choice.wildcard = wildcard;
  // An empty path means no file was chosen; it is handed back unchanged so the caller stops.
  wxString path = m_prompts->ChooseFile(choice, this);
  if (path.empty()) return path;
  // The desktop's save chooser adds no extension of its own.
  wxFileName name(path);
  // Only a name without any extension gets one: "keys" becomes "keys.txt", while "keys.bak" is
  // kept as typed.
  if (!name.HasExt()) {
    name.SetExt(extension);
    path = name.GetFullPath();
  }
  // Declining the overwrite gives an empty path, which callers treat like a cancelled choice.
  if (wxFileName::Exists(path) &&
      !m_prompts->AskYesNo(wxString::Format(_("File '%s' already exists, do you really want to overwrite it?"), path),
                           _("Confirm"), false, this)) {
    return wxString();
  }
  return path;
}

// The lines are composed before any path is asked for, so nothing is asked when there is nothing
// to write. True only once the file has been written.
bool securityDialog::saveAuthFile(const std::vector<SecurityHostRow>& documentBase) {
  const std::optional<textLineList> lines = composeAuthFile(documentBase);
  if (!lines) return false;
  const wxString path = chooseSavePath("Save AUTH file as...", "auth.txt", kTxtWildcard, "txt");
  if (path.empty()) return false;
  if (!hasOnlyAllowedChars(path)) {
    m_prompts->ShowPlain("Auth File could not be correctly saved. File name contains illegal character", nullptr);
    return false;
  }
  if (!textFileWriter::saveLinesToFile(path, *lines)) {
    m_prompts->ShowError("Auth File could not be correctly saved !!!", "Error", nullptr);
    return false;
  }
  return true;
}

// The order of steps keeps every refusal ahead of the file chooser: dates, at least one codebase
// host, hosts that fit a line, the phrase, the composed lines; only then is a path asked for and
// the file written.
void securityDialog::OnSaveSecurityFile(wxCommandEvent& /*event*/) {
  if (!validateDates()) return;
  const SecurityForm form = collectLists();
  if (form.codebase.empty()) {
    m_prompts->ShowPlain("Before Save insert at least a documentbase and a codebase", nullptr);
    return;
  }
  if (!checkHostsForFiles(form)) return;
  // Fail closed: a key without the phrase could be made by anyone.
  const std::optional<SecretBytes> phrase = readPhraseOrSay(*m_config, *m_prompts);
  if (!phrase) return;
  const std::optional<textLineList> lines = composeSecurityFile(*phrase, form);
  if (!lines) return;

  const wxString path = chooseSavePath("Save SECURITY file as...", "security.txt", kTxtWildcard, "txt");
  if (path.empty()) return;
  if (!hasOnlyAllowedChars(path)) {
    m_prompts->ShowPlain("Security File could not be correctly saved. File name contains illegal character", nullptr);
    return;
  }
  if (!textFileWriter::saveLinesToFile(path, *lines)) {
    m_prompts->ShowError("Security File could not be correctly saved !!!", "Error", nullptr);
    return;
  }
  // The auth file is asked for only after the security file is written; cancelling it or failing
  // to write it leaves the security file in place.
  if (form.mode == DocumentBaseMode::kAnotherFile) saveAuthFile(form.documentBase);
}

// Uses only the document-base grid: codebase dates are not checked, and the auth file is made
// whatever mode the General page shows.
void securityDialog::OnSaveAuthFile(wxCommandEvent& /*event*/) {
  if (!validateDocumentbaseDates()) return;
  SecurityForm form;
  // The form's codebase list stays empty, so checkHostsForFiles looks at the document-base hosts
  // only.
  form.documentBase = collectHosts(gridRows(*m_documentBaseGrid));
  if (form.documentBase.empty()) {
    m_prompts->ShowPlain("Before Save insert at least a documentbase", nullptr);
    return;
  }
  if (!checkHostsForFiles(form)) return;
  saveAuthFile(form.documentBase);
}

// Dates are checked as for the security file, hosts only for control characters; the host-count
// limit is applied inside SecurityProjectFile::save.
void securityDialog::OnSaveXml(wxCommandEvent& /*event*/) {
  if (!validateDates()) return;
  const SecurityForm form = collectLists();
  if (form.codebase.empty()) {
    m_prompts->ShowPlain("Before Save insert at least a codebase", nullptr);
    return;
  }
  if (!checkHostsForProject(form)) return;
  const wxString path = chooseSavePath("Save XML file as...", "security.xml", kXmlWildcard, "xml");
  if (path.empty()) return;
  if (!hasOnlyAllowedChars(path)) {
    m_prompts->ShowPlain("File could not be correctly saved. File name contains illegal character", nullptr);
    return;
  }
  const XmlSaveResult saved = SecurityProjectFile::save(path, form);
  if (saved) {
    m_prompts->ShowPlain("File correctly saved. ", nullptr);
  } else {
    // Empty when the file could not be written without a stated reason; the message then has no
    // second line.
    const wxString& why = saved.Refusal();
    m_prompts->ShowError("File could not be correctly saved !!!" + (why.empty() ? wxString() : "\n" + why), "Error",
                         nullptr);
  }
}

void securityDialog::OnLoadXml(wxCommandEvent& /*event*/) {
  UserPrompts::FileChoice choice;
  choice.mode = UserPrompts::FileChoice::Mode::kOpen;
  choice.message = "Load XML file as...";
  choice.wildcard = kXmlWildcard;
  const wxString path = m_prompts->ChooseFile(choice, this);
  if (path.empty()) return;

  // Everything is read and checked before the form changes: a wrong file leaves the
  // user's entries as they were.
  const SecurityProjectFile::Loaded loaded = SecurityProjectFile::load(path);
  // Each failure returns before clearGrids, so a wrong file leaves the grids, the expiry and the
  // mode as they were.
  switch (loaded.result) {
    case SecurityProjectFile::Result::kLoaded: break;
    case SecurityProjectFile::Result::kUnreadable:
      // The parser's messages may hold "%": they are text, never a format.
      m_prompts->ShowError(wxString("Couldn't parse the file you chose:\n") + loaded.parserMessages, "Error", nullptr);
      return;
    case SecurityProjectFile::Result::kNotSecurityFile:
      m_prompts->ShowPlain("Loaded file is not a security file", nullptr);
      return;
    case SecurityProjectFile::Result::kRefused: m_prompts->ShowPlain(loaded.refusal, nullptr); return;
  }

  clearGrids();
  // A missing section is reported and the current mode kept; a section whose mode names neither
  // choice keeps it silently.
  if (!loaded.documentBaseSectionFound) {
    m_prompts->ShowPlain("Document base mode not found", nullptr);
  } else if (loaded.mode) {
    // The cast holds because the mode's values are the combo box positions.
    m_documentBaseMode->SetSelection(static_cast<int>(*loaded.mode));
  }
  if (loaded.expiry) {
    m_expireCheck->SetValue(true);
    m_expireDate->Enable();
    // The month goes back to wxDateTime's count from 0: a loaded day 5, month 3 becomes 5
    // wxDateTime::Mar.
    m_expireDate->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(loaded.expiry->day),
                                      static_cast<wxDateTime::Month>(loaded.expiry->month - 1), loaded.expiry->year));
  } else {
    // A date that does not read must not leave the box ticked with whatever the picker
    // shows: the next security file would expire on that date.
    m_expireCheck->SetValue(false);
    m_expireDate->Disable();
    if (loaded.invalidExpiry) {
      m_prompts->ShowPlain("Invalid license_expire_date. Date format is: dd/mm/yyyy", nullptr);
    }
  }
  // Refilled only after clearGrids, so rows past the loaded hosts are blank rather than left over
  // from before.
  fillGrid(*m_codebaseGrid, loaded.codebase);
  fillGrid(*m_documentBaseGrid, loaded.documentBase);
  // After a load all three save buttons are on, even when a loaded list is empty; each button
  // still checks its lists before writing.
  enableSaveButtons(true, true, true);
}
