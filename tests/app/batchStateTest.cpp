#include "app/core/batchState.h"

#include "app/core/VideoSettingsFile.h"
#include "xml/XmlTreeNode.h"

#include <gtest/gtest.h>

namespace {

XmlTreeDocument Row(const char* input) {
  VideoSettings s;
  s.input = input;
  return VideoSettingsFile::createDocument(s);
}

wxString InputOf(const XmlTreeDocument& document) { return VideoSettingsFile::read(document.GetRoot()).input; }

}  // namespace

TEST(batchStateTest, RowsStayInOrderAndNoRowOutsideThemIsReached) {
  batchState state;
  EXPECT_FALSE(state.rowDocument(0).IsOk());
  for (const char* input : {"/a", "/b", "/c", "/d"}) state.appendRow(Row(input));
  ASSERT_EQ(state.rowCount(), 4);
  EXPECT_TRUE(state.replaceRow(2, Row("/C")));
  EXPECT_TRUE(state.removeRow(1));
  EXPECT_FALSE(state.removeRow(3));
  EXPECT_FALSE(state.removeRow(-1));
  EXPECT_FALSE(state.replaceRow(3, Row("/x")));
  ASSERT_EQ(state.rowCount(), 3);
  EXPECT_EQ(InputOf(state.rowDocument(0)), "/a");
  EXPECT_EQ(InputOf(state.rowDocument(1)), "/C");
  EXPECT_EQ(InputOf(state.rowDocument(2)), "/d");
  EXPECT_FALSE(state.rowDocument(3).IsOk());
  EXPECT_EQ(state.rowDocument(0).GetDocPtr(), state.rowDocuments()[0].GetDocPtr()) << "shared, never copied";
}

TEST(batchStateTest, TheRememberedRowComesBackInsideTheRowsWhenTheyShrink) {
  batchState state;
  for (const char* input : {"/a", "/b", "/c"}) state.appendRow(Row(input));
  state.setSelectedRow(2);
  EXPECT_EQ(state.selectedRow(), 2);
  state.removeRow(2);
  EXPECT_EQ(state.selectedRow(), 1);
  state.replaceAll({Row("/x")});
  EXPECT_EQ(state.selectedRow(), 0);
  state.replaceAll({});
  EXPECT_EQ(state.selectedRow(), 0);
  EXPECT_EQ(state.rowCount(), 0);
}

TEST(batchStateTest, EveryRowHasThePathTheListShowsWhichFollowsItsDocumentOrTheInputTypedSince) {
  batchState state;
  state.appendRow(Row("/a"));
  state.appendRow(Row("/b"));
  EXPECT_EQ(state.rowPath(1), "/b");
  EXPECT_TRUE(state.setRowPath(1, "/typed"));
  EXPECT_EQ(state.rowPath(1), "/typed");
  EXPECT_EQ(InputOf(state.rowDocument(1)), "/b") << "the document follows at the next store";
  EXPECT_FALSE(state.setRowPath(2, "/x"));
  EXPECT_EQ(state.rowPath(2), "");
  EXPECT_TRUE(state.replaceRow(1, Row("/stored")));
  EXPECT_EQ(state.rowPath(1), "/stored");
  EXPECT_TRUE(state.removeRow(0));
  EXPECT_EQ(state.rowPath(0), "/stored");
  state.replaceAll({Row("/x"), Row("/y")});
  EXPECT_EQ(state.rowPath(0), "/x");
  EXPECT_EQ(state.rowPath(1), "/y");
}
