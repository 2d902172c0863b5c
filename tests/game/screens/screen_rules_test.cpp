// Rules of the screens that need no running program: data texts never used as
// formats, the web addresses the menu may open, the menu's mask values.
#include <gtest/gtest.h>

#include <string>

#include "game/screens/credits.h"
#include "game/screens/mainmenu.h"
#include "game/screens/screen_pattern.h"

namespace {

// One credits line and the text expected from it. alternate picks the words after the bar, so
// "Plain|Alternate" gives "Alternate" when it is true, while a line without a bar still shows
// whole.
struct LineCase {
  const char* line;
  bool alternate;
  const char* shown;
};

TEST(CreditsLineTest, StyleBarAndVersionTextsButNoFormat) {
  const LineCase cases[] = {
      {":Images", false, "Images"},
      {">Le professeur", false, "Le professeur"},
      {"_Rendu", true, "Rendu"},
      {"Plain|Alternate", false, "Plain"},
      {"Plain|Alternate", true, "Alternate"},
      {"No bar", true, "No bar"},
      {"Version %s (%s)", false, "Version 0.0.2.1 (2.1)"},
      // A third "%s" and every other conversion stay as they are.
      {"%s %s %s %d %n %%", false, "0.0.2.1 2.1 %s %d %n %%"},
      {"100 %", false, "100 %"},
      {"", false, ""},
  };
  for (const LineCase& c : cases) EXPECT_EQ(CreditsLineText(c.line, c.alternate), c.shown) << c.line;
}

TEST(FormatWordsTest, OnlyTwoWordsGoIn) {
  // The words go in as they are: the "%s" inside "Zo%sé" is not taken for a second place to fill.
  EXPECT_EQ(FormatWords("Supprimer %s ?", "Zo%sé", nullptr), "Supprimer Zo%sé ?");
  EXPECT_EQ(FormatWords(nullptr, "a", "b"), "");
  // A null word counts as empty but still uses up its place, so the three places give nothing, "b"
  // and an untouched "%s".
  EXPECT_EQ(FormatWords("%s%s%s", nullptr, "b"), "b%s");
}

// Something must follow the http or https prefix, whose case doesn't matter; a space, quote, line
// break or backquote refuses the whole address.
TEST(WebAddressTest, OnlyPlainHttpAddresses) {
  const std::pair<const char*, bool> cases[] = {
      {"https://blimbles.example.org/", true},
      {"http://example.org/a?b=c", true},
      {"HTTPS://example.org", true},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"calc.exe", false},
      {"https://example.org/ --flag", false},
      {"https://example.org/\"quoted", false},
      {"https://example.org/\nsecond", false},
      {"https://example.org/`id`", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& [address, ok] : cases) EXPECT_EQ(IsWebAddress(address), ok) << (address ? address : "null");
}

TEST(MainMenuMaskTest, ValuesOneToNineNameTheButtons) {
  // Indexed by the mask value less one; the ids don't simply rise, since 8 gives 10014 and 9 gives
  // 10012.
  const uint32_t ids[] = {10005, 10006, 10007, 10008, 10009, 10010, 10011, 10014, 10012};
  for (int v = 1; v <= 9; ++v) EXPECT_EQ(MainMenuMaskControl(v), ids[v - 1]);
  for (int v : {0, 10, 11, 255, -1}) EXPECT_EQ(MainMenuMaskControl(v), 0u) << v;
}

}  // namespace
