/*
 * Tests BatchList, which keeps a batch's rows in step with a list in the window and with the Video
 * page that edits one row's settings. Each row is an XML settings document held in batchState. The
 * window is faked by FakeBatchWindow, which holds row texts with a capacity, sets of selected rows
 * and cells, and a page holding one VideoSettings. Tests set the selection and the page directly
 * and read back what BatchList did. Entering the Video page shows the selected row's document
 * there. Leaving the page stores it back into that row only if the page was edited and, in batch
 * mode, the row is still selected.
 */
#include "app/core/BatchList.h"

#include "app/core/VideoSettingsFile.h"
#include "app/core/batchState.h"
#include "tests/app/PrintWxString.h"
#include "tests/app/ScriptedPrompts.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using Kind = UserPrompts::Kind;

// This message is shown when the Video page is entered in batch mode with no row selected.
const char kNoRowSelected[] =
    "NESSUNA RIGA SELEZIONATA \n\n le modifiche qui apportate non verrano considerate al fine delle impostazioni "
    "dell'encoding in batch dei file\n ";

// The window as the batch list sees it: a list of texts that takes at most `capacity`
// rows, whole rows or single cells selected, and a "Video" page that is one settings
// value.
class FakeBatchWindow : public BatchListView {
 public:
  int listRowCount() const override { return static_cast<int>(texts.size()); }
  // An append that would pass the capacity is refused whole, with no partial growth, so setting
  // the capacity makes the list unable to grow.
  bool appendListRows(int count) override {
    if (listRowCount() + count > capacity) return false;
    texts.resize(texts.size() + static_cast<size_t>(count));
    return true;
  }
  void deleteListRows(int first, int count) override {
    texts.erase(texts.begin() + first, texts.begin() + first + count);
  }
  void setListRowText(int row, const wxString& text) override { texts.at(static_cast<size_t>(row)) = text; }
  void refreshList() override { ++refreshes; }
  std::vector<int> selectedListRows() const override { return {rows.begin(), rows.end()}; }
  // A row counts as in the selection whether it is selected whole or only by its cell, while
  // selectedListRows reports whole rows only.
  bool isListRowInSelection(int row) const override { return rows.count(row) > 0 || cells.count(row) > 0; }
  void clearListSelection() override {
    rows.clear();
    cells.clear();
  }
  // Selecting a row replaces any earlier whole-row selection with that one row.
  void selectListRow(int row) override { rows = {row}; }
  void scrollToListRow(int row) override { scrolledTo = row; }
  VideoSettings pageSettings() const override { return page; }
  void showOnPage(const XmlTreeDocument& document) override {
    // Keeps the shown settings as the page to edit, and keeps the document's pointer so tests can
    // tell the row's own document was shown rather than a copy.
    page = VideoSettingsFile::read(document.GetRoot());
    shown.push_back(document.GetDocPtr());
  }

  std::vector<wxString> texts;
  int capacity = 100;
  int refreshes = 0;
  // Rows selected whole, and rows of which only the cell is selected.
  std::set<int> rows;
  std::set<int> cells;
  int scrolledTo = -1;
  VideoSettings page;
  std::vector<const void*> shown;
};

// Builds a row document with only its input path set; every other setting keeps its VideoSettings
// default.
XmlTreeDocument Row(const wxString& input) {
  VideoSettings settings;
  settings.input = input;
  return VideoSettingsFile::createDocument(settings);
}

wxString InputOf(const XmlTreeDocument& document) { return VideoSettingsFile::read(document.GetRoot()).input; }

class BatchListTest : public ::testing::Test {
 protected:
  // A batch in use whose rows are shown, none selected.
  void Fill(std::initializer_list<const char*> inputs) {
    std::vector<XmlTreeDocument> documents;
    for (const char* input : inputs) documents.push_back(Row(input));
    // Going through replaceRows, as a loaded batch file does, leaves no row selected, which a
    // later test relies on.
    m_list.replaceRows(std::move(documents));
  }
  std::vector<wxString> Inputs() const {
    std::vector<wxString> inputs;
    for (const XmlTreeDocument& document : m_batch.rowDocuments()) inputs.push_back(InputOf(document));
    return inputs;
  }

  batchState m_batch;
  ScriptedPrompts m_prompts;
  FakeBatchWindow m_window;
  BatchList m_list{m_batch, m_prompts, m_window};
};

TEST_F(BatchListTest, TheListShowsOnePathARowWhateverItShowedBefore) {
  struct Case {
    const char* name;
    int shownBefore;
    int rows;
    int capacity;
    bool all;
    int shownAfter;
  };
  const Case cases[] = {
      {"empty list, three rows", 0, 3, 100, true, 3}, {"stale rows left over", 5, 2, 100, true, 2},
      {"as many as rows", 3, 3, 100, true, 3},        {"no rows left", 2, 0, 100, true, 0},
      {"a list that cannot grow", 1, 3, 2, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    batchState batch;
    FakeBatchWindow window;
    BatchList list(batch, m_prompts, window);
    // Stale texts are put in first, so showRows must both shrink and grow the list to match the
    // batch.
    window.texts.assign(static_cast<size_t>(c.shownBefore), "stale");
    window.capacity = c.capacity;
    for (int row = 0; row < c.rows; ++row) batch.appendRow(Row(wxString::Format("/v/%d.avi", row)));

    // In the last case, appending two rows to one would pass the capacity of two and is refused.
    // The one existing row still gets the first path, showRows reports false, and the list is
    // refreshed exactly once either way.
    EXPECT_EQ(list.showRows(), c.all);
    ASSERT_EQ(window.listRowCount(), c.shownAfter);
    for (int row = 0; row < c.shownAfter; ++row) EXPECT_EQ(window.texts[row], batch.rowPath(row)) << row;
    EXPECT_EQ(window.refreshes, 1);
  }
}

TEST_F(BatchListTest, TheSelectedRowIsTheFirstSelectedRowOfTheListThatHasADocument) {
  Fill({"/a.avi", "/b.avi", "/c.avi"});
  // This is a list row with no batch document behind it, at index 3.
  m_window.texts.push_back("a row the list has and the batch has not");
  struct Case {
    std::set<int> selected;
    int listRow;
    int row;
  };
  // The selected rows come back sorted from the set, so {2,1} gives 1. A set holding only -1 and
  // 7, both outside the list, gives -1 for both. Row 3 is in the list but beyond the batch, so
  // selectedListRow gives 3 while selectedRow gives -1.
  const Case cases[] = {
      {{}, -1, -1}, {{2, 1}, 1, 1}, {{0}, 0, 0}, {{-1, 7}, -1, -1}, {{3}, 3, -1}, {{3, 2}, 2, 2},
  };
  for (const Case& c : cases) {
    m_window.rows = c.selected;
    EXPECT_EQ(m_list.selectedListRow(), c.listRow) << ::testing::PrintToString(c.selected);
    EXPECT_EQ(m_list.selectedRow(), c.row) << ::testing::PrintToString(c.selected);
  }
}

// Leaving the "Video" page after a row was shown on it: how the page was edited there,
// and whether that row is stored back.
struct PageSwitch {
  const char* name;
  bool batchMode;
  bool rowStillSelected;
  bool modifiedFlag;  // a change handler ran
  bool pageChanged;   // the page differs from what it showed (a box without a handler)
  bool stored;
};

void PrintTo(const PageSwitch& c, std::ostream* out) { *out << c.name; }

class BatchListPageSwitchTest : public BatchListTest, public ::testing::WithParamInterface<PageSwitch> {};

TEST_P(BatchListPageSwitchTest, OnlyAnEditedPageIsStoredIntoTheRowItShows) {
  const PageSwitch& c = GetParam();
  Fill({"/a.avi", "/b.avi"});
  m_list.selectRow(1);
  m_list.enterVideoPage();
  ASSERT_EQ(m_window.shown, std::vector<const void*>{m_batch.rowDocument(1).GetDocPtr()}) << "shown, not copied";
  EXPECT_FALSE(m_batch.modified()) << "looking at a row is no edit of it";
  const void* first = m_batch.rowDocument(0).GetDocPtr();
  const void* second = m_batch.rowDocument(1).GetDocPtr();

  // The state at the moment of leaving is set only after the row was shown, so the page is always
  // entered in batch mode with row 1 selected.
  m_batch.setBatchMode(c.batchMode);
  if (!c.rowStillSelected) m_window.clearListSelection();
  m_batch.setModified(c.modifiedFlag);
  if (c.pageChanged) m_window.page.deinterlace = true;
  // pageEdited is true when a change handler set the flag or when the page's settings differ from
  // those last shown.
  EXPECT_EQ(m_list.pageEdited(), c.modifiedFlag || c.pageChanged);
  m_list.leaveVideoPage();

  EXPECT_EQ(m_batch.rowDocument(0).GetDocPtr(), first) << "another row never changes";
  // Storing replaces the row's document with a new one, so a changed pointer means the row was
  // stored.
  EXPECT_EQ(m_batch.rowDocument(1).GetDocPtr() != second, c.stored);
  if (c.stored) {
    EXPECT_EQ(VideoSettingsFile::read(m_batch.rowDocument(1).GetRoot()), m_window.page);
  }
  // Outside batch mode the flag is the page's own; in it, the page counts as unchanged.
  EXPECT_EQ(m_batch.modified(), !c.batchMode && c.modifiedFlag);
  // With the row still selected in batch mode, leaving the page makes the page and the row agree,
  // whether or not anything was stored.
  if (c.batchMode && c.rowStillSelected) {
    EXPECT_FALSE(m_list.pageEdited()) << "the page shows what its row holds";
  }
}

// Only batch mode with the row still selected can store, and then only after an edit. Losing the
// selection or leaving batch mode stores nothing, even after both kinds of edit.
INSTANTIATE_TEST_SUITE_P(Edits, BatchListPageSwitchTest,
                         ::testing::Values(PageSwitch{"LookedAtOnly", true, true, false, false, false},
                                           PageSwitch{"TypedIntoAField", true, true, true, false, true},
                                           PageSwitch{"BoxWithoutHandlerChanged", true, true, false, true, true},
                                           PageSwitch{"BothKindsOfEdit", true, true, true, true, true},
                                           PageSwitch{"NoRowSelectedAnyMore", true, false, true, true, false},
                                           PageSwitch{"NotInBatchMode", false, true, true, true, false}),
                         [](const ::testing::TestParamInfo<PageSwitch>& info) { return info.param.name; });

TEST_F(BatchListTest, WithoutASelectedRowThePageShowsNothingAndNoEditGoesIntoARow) {
  Fill({"/a.avi"});
  m_batch.setModified(true);
  m_prompts.Expect(Kind::kPlain, "Message", kNoRowSelected);
  // Entering with no row selected shows the message, shows no document and clears the modified
  // flag.
  m_list.enterVideoPage();
  m_prompts.VerifyAllShown();
  EXPECT_TRUE(m_window.shown.empty());
  EXPECT_FALSE(m_batch.modified());

  // A box changed now is no edit of a row, even once a row is selected again: no row was
  // shown to compare with.
  const void* document = m_batch.rowDocument(0).GetDocPtr();
  m_window.page.deinterlace = true;
  EXPECT_FALSE(m_list.pageEdited());
  m_window.rows = {0};
  m_list.leaveVideoPage();
  EXPECT_EQ(m_batch.rowDocument(0).GetDocPtr(), document);

  // Outside batch mode the page belongs to no row and says nothing.
  m_batch.setBatchMode(false);
  m_list.enterVideoPage();
  EXPECT_TRUE(m_window.shown.empty());
}

TEST_F(BatchListTest, AnAddedVideoIsTheShownPageAsANewSelectedRowThatCountsAsUnchanged) {
  Fill({"/a.avi"});
  m_window.rows = {0};
  m_window.page.input = "/b.avi";
  m_window.page.cropTop = "16";
  // The page must go in as a new row at the end, become the only selected row, be scrolled to, and
  // count as shown, so pageEdited is false.
  m_list.addPageAsRow();
  EXPECT_TRUE(m_batch.batchMode());
  EXPECT_EQ(Inputs(), (std::vector<wxString>{"/a.avi", "/b.avi"}));
  EXPECT_EQ(VideoSettingsFile::read(m_batch.rowDocument(1).GetRoot()), m_window.page);
  EXPECT_EQ(m_window.texts, (std::vector<wxString>{"/a.avi", "/b.avi"}));
  EXPECT_EQ(m_window.rows, std::set<int>{1});
  EXPECT_EQ(m_window.scrolledTo, 1);
  EXPECT_EQ(m_batch.selectedRow(), 1);
  EXPECT_FALSE(m_list.pageEdited());

  // A row the list cannot show is no row.
  m_window.capacity = 2;
  m_window.page.input = "/c.avi";
  m_prompts.Expect(Kind::kPlain, "Message", "Impossible to add new video file");
  m_list.addPageAsRow();
  m_prompts.VerifyAllShown();
  EXPECT_EQ(Inputs(), (std::vector<wxString>{"/a.avi", "/b.avi"}));
  EXPECT_EQ(m_window.texts, (std::vector<wxString>{"/a.avi", "/b.avi"}));
  EXPECT_TRUE(m_window.rows.empty());
}

TEST_F(BatchListTest, RemovingTakesEverySelectedRowAndTheLastRowEndsBatchMode) {
  struct Case {
    const char* name;
    std::set<int> rows;
    std::set<int> cells;
    std::vector<wxString> left;
  };
  const Case cases[] = {
      {"nothing selected", {}, {}, {"/a", "/b", "/c"}},
      {"whole rows", {0, 2}, {}, {"/b"}},
      {"a selected cell counts", {}, {1}, {"/a", "/c"}},
      {"every row", {0, 1}, {2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill({"/a", "/b", "/c"});
    m_window.rows = c.rows;
    m_window.cells = c.cells;
    m_list.removeSelectedRows();
    EXPECT_EQ(Inputs(), c.left);
    EXPECT_EQ(m_window.texts, c.left);
    EXPECT_EQ(m_batch.batchMode(), !c.left.empty());
    // A removal that leaves rows selects the first of them. Removing every row ends batch mode and
    // leaves no selection.
    EXPECT_EQ(m_window.rows, c.left.empty() ? std::set<int>{} : std::set<int>{0});
    EXPECT_FALSE(m_list.pageEdited()) << "what the page showed belongs to no row any more";
  }
}

TEST_F(BatchListTest, BeforeThePageChangesALostSelectionComesBackFromTheRememberedRow) {
  Fill({"/a", "/b", "/c"});
  // Selecting row 2 remembers it in the batch, and a deselection event for row 0 does not make it
  // forget.
  m_list.listSelectionChanged(2, true);
  m_list.listSelectionChanged(0, false);
  EXPECT_EQ(m_batch.selectedRow(), 2) << "a deselection leaves the row to come back to";

  m_list.reselectRememberedRow();
  EXPECT_EQ(m_window.rows, std::set<int>{2});
  m_window.rows = {1};
  m_list.reselectRememberedRow();
  EXPECT_EQ(m_window.rows, std::set<int>{1}) << "a selection the list has stays";
  m_window.clearListSelection();
  m_window.texts.resize(2);
  m_list.reselectRememberedRow();
  EXPECT_TRUE(m_window.rows.empty()) << "a row the list does not show is not selected";
  m_window.texts.resize(3);
  m_batch.setBatchMode(false);
  m_list.reselectRememberedRow();
  EXPECT_TRUE(m_window.rows.empty()) << "outside batch mode the list is left alone";
}

TEST_F(BatchListTest, ATypedInputShowsInTheSelectedRowAtOnceAndItsDocumentFollowsAtTheStore) {
  Fill({"/a", "/b"});
  EXPECT_TRUE(m_window.rows.empty()) << "a loaded batch has no row selected";
  m_list.setSelectedRowPath("/typed");
  EXPECT_EQ(m_window.texts, (std::vector<wxString>{"/a", "/b"})) << "no row selected: no row changes";

  m_window.rows = {1};
  // The list text changes at once, but the row's document keeps /b until storeSelectedRow reads
  // the page.
  m_list.setSelectedRowPath("/typed");
  EXPECT_EQ(m_window.texts, (std::vector<wxString>{"/a", "/typed"}));
  EXPECT_EQ(Inputs(), (std::vector<wxString>{"/a", "/b"}));
  m_window.page.input = "/typed";
  m_list.storeSelectedRow();
  EXPECT_EQ(Inputs(), (std::vector<wxString>{"/a", "/typed"}));

  // An input the list did not follow (typed during a batch) shows in it once stored.
  m_window.page.input = "/typed during the batch";
  m_list.storeSelectedRow();
  EXPECT_EQ(Inputs(), (std::vector<wxString>{"/a", "/typed during the batch"}));
  EXPECT_EQ(m_window.texts, (std::vector<wxString>{"/a", "/typed during the batch"}));

  // A batch file's rows take the place of all of them, shown with nothing selected; a
  // list that cannot take them all shows what it can and says so.
  m_window.capacity = 2;
  m_prompts.Expect(Kind::kPlain, "Message", "Impossible to add new video file");
  // Three rows go into a list capped at two. The batch holds all three, the list shows the first
  // two, and the message comes exactly once.
  Fill({"/x", "/y", "/z"});
  m_prompts.VerifyAllShown();
  EXPECT_EQ(Inputs(), (std::vector<wxString>{"/x", "/y", "/z"}));
  EXPECT_EQ(m_window.texts, (std::vector<wxString>{"/x", "/y"}));
  EXPECT_TRUE(m_window.rows.empty());
}

}  // namespace
