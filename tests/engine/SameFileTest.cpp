/*
 * Checks namesSameFile in both argument orders against input.avi. A symlink, a hard link and a
 * path through a linked folder, with or without dot segments, all name that file. A copy with the
 * same bytes, names not made yet, and a dangling link do not.
 */
#include "engine/SameFile.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

TEST(SameFileTest, NamesOneFileThroughEveryLinkAndSpelling) {
  TestTempDir dir;
  WriteFileText(dir.file("input.avi"), "media");
  // Same bytes as input.avi, so equal content alone must not make two names one file.
  WriteFileText(dir.file("other.avi"), "media");
  ASSERT_EQ(::symlink(dir.file("input.avi").c_str(), dir.file("soft.fwf").c_str()), 0);
  ASSERT_EQ(::link(dir.file("input.avi").c_str(), dir.file("hard.fwf").c_str()), 0);
  ASSERT_EQ(::symlink(dir.path().c_str(), dir.file("folder").c_str()), 0);
  // Points at a name that never exists.
  ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling.fwf").c_str()), 0);
  struct Case {
    const char* output;
    bool same;
  };
  for (const Case& c : {Case{"input.avi", true}, Case{"soft.fwf", true}, Case{"hard.fwf", true},
                        Case{"folder/input.avi", true}, Case{"./folder/./input.avi", true}, Case{"other.avi", false},
                        Case{"new.fwf", false}, Case{"folder/new.fwf", false}, Case{"dangling.fwf", false}}) {
    EXPECT_EQ(namesSameFile(dir.file("input.avi"), dir.file(c.output)), c.same) << c.output;
    // The answer must not depend on which name comes first.
    EXPECT_EQ(namesSameFile(dir.file(c.output), dir.file("input.avi")), c.same) << c.output;
  }
  // Two names of one file not made yet are one file too; unrelated names are not.
  EXPECT_TRUE(namesSameFile(dir.file("new.fwf"), dir.file("folder/new.fwf")));
  EXPECT_FALSE(namesSameFile(dir.file("new.fwf"), dir.file("newer.fwf")));
  EXPECT_FALSE(namesSameFile("", dir.file("input.avi")));
}
