/*
 * Checks the engine's allocation helpers: concatStrings must return a newly allocated string that
 * engineFree releases, for empty and null parts alike, and engineMalloc must hand out memory that
 * can be written up to its last byte.
 */
#include "engine/runtime/aeEngineAlloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(aeEngineAllocTest, ConcatenatesIntoAFreshEngineString) {
  struct Case {
    const char* a;
    const char* b;
    std::string joined;
  };
  const Case cases[] = {{"Vorbis", "Web 300k", "VorbisWeb 300k"},
                        {"Web 300k", "OggPageQueue", "Web 300kOggPageQueue"},
                        {"", "Theora", "Theora"},
                        {"Theora", "", "Theora"},
                        {"", "", ""},
                        {nullptr, "x", "x"}};
  for (const Case& c : cases) {
    char* joined = concatStrings(c.a, c.b);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(std::string(joined), c.joined);
    // The result must be its own buffer even when one part is empty and the text equals the other
    // part, since it is always released with engineFree.
    EXPECT_NE(joined, c.a);
    EXPECT_NE(joined, c.b);
    engineFree(joined);  // the sanitizer reports a mismatched or missing release
  }
}

TEST(aeEngineAllocTest, AllocatesWritableMemoryAndFreesNull) {
  auto* bytes = static_cast<unsigned char*>(engineMalloc(4096));
  ASSERT_NE(bytes, nullptr);
  // Writing the whole block and reading back its last byte shows the full requested size is
  // usable.
  std::memset(bytes, 0xAB, 4096);
  EXPECT_EQ(bytes[4095], 0xAB);
  engineFree(bytes);
  // Releasing a null pointer must be a harmless no-op.
  engineFree(nullptr);
}
