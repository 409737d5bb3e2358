// The application core tests: wxBase only, no display.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer toolkit(argc, argv);
  if (!toolkit.IsOk()) {
    fprintf(stderr, "wxBase could not start\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
