/*
 * Checks how game texts are found by group and item, which names and folders are cached from them,
 * and how the executable's own strings are read by id. The tests write one shared table either
 * into a volume or as a loose file, install the data folder function, and then look texts up or
 * load them. That function must be in place before the load, because the cached folders are built
 * through it. Texts, volumes and resources are global state, so the fixture clears them before and
 * after each test.
 */
#include "game/framework/game_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/keyedtable.h"
#include "engine/core/resource.h"
#include "engine/core/text.h"
#include "engine/core/volume.h"
#include "game/framework/module_strings.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "pf/process.h"
#include "tests/game/framework/framework_fixture.h"
#include "tests/support/files/files.h"

namespace {

// Makes a missing text differ from an empty one, and avoids building a std::string from a null
// pointer.
std::string Show(const char* text) { return text ? text : "(null)"; }

// Each item carries a three-character prefix, two digits and a space, that lookups leave out. The
// last two lines, "xyz" and "ab", are exactly as long as the prefix and one shorter, to test its
// edge.
const std::string kTexts = files_fixture::TextTable({
    "#0 general", "00 Label", "01 Second", "02 Oui", "03 Non",
    "#1 sign-in", "00 Nom",
    "#2 machines", "00 m0", "01 Quitter sans enregistrer ?",
    "#3", "#4",
    "#5 profiles", "00 a", "01 b", "02 c", "03 BLIMBLES PROFILE",
    "#6 folders", "00 Invit\xE9", "01 Utilisateurs", "02 Machines", "03 Tutoriel", "04 Facile", "05 Moyen",
    "06 Difficile", "07 Expert", "08 Deux joueurs", "09 Maison", "xyz", "ab",
});

class GameTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::Reset();
    Clean();
    ASSERT_TRUE(framework_fixture::EnterGameFolder());
  }
  void TearDown() override { Clean(); }
  static void Clean() {
    GameText::Reset();
    GameText::SetDataFolderFunction(nullptr);
    GKRemoveAllVolumes();
    GKUnloadAllTexts();
    GKResetResources();
    GKStringTableFreeAll();
  }
};

TEST_F(GameTextTest, GroupsItemsAndPrefixes) {
  // The table exists just inside the volume, and the test never calls Load, so the first lookup
  // has to bring both in by itself.
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Game\\System.gkv", gk_tools::BuildVolume({{"Blimbles.gkt", kTexts}})));
  GameText::SetDataFolderFunction(framework_fixture::DataFolder);
  const struct {
    int group, item;
    const char* text;
  } cases[] = {
      {0, 0, "Label"},  // item 0 is the line after the group's '#' line
      {0, 2, "Oui"},
      {0, 3, "Non"},
      {2, 1, "Quitter sans enregistrer ?"},
      {5, 3, "BLIMBLES PROFILE"},
      {6, 10, ""},        // exactly the prefix: empty
      {6, 11, ""},        // shorter than the prefix: empty, nothing read past it
      {6, 12, "(null)"},  // past the table
      {7, 0, "(null)"},   // no such group
      {-1, 0, "(null)"},
      {0, -1, "(null)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(GameText::Lookup(c.group, c.item)), c.text) << c.group << "," << c.item;
  EXPECT_STREQ(GameText::GetGeneral(3), "Non");
  EXPECT_STREQ(GameText::Get(1, 0), "Nom");
}

TEST_F(GameTextTest, CachedTexts) {
  ASSERT_TRUE(files_fixture::WriteFile("C:\\Game\\Blimbles.gkt", kTexts));  // loose works too
  GameText::SetDataFolderFunction(framework_fixture::DataFolder);
  GameText::Load();
  EXPECT_STREQ(DefaultUserName, "Invit\xE9");
  // Item 2 of group 6, "Machines", goes through DataFolder to give this path; item 1 becomes the
  // user folder in the same way but gains a closing backslash.
  EXPECT_EQ(HomeMachineFolder, "C:\\Data\\Machines");
  EXPECT_EQ(UserFolder, "C:\\Data\\Utilisateurs\\");
  const char* series[] = {"Tutoriel", "Facile", "Moyen", "Difficile", "Expert", "Deux joueurs", "Maison"};
  // The series names are items 3 to 9 of group 6, so series 0 is "Tutoriel".
  for (int s = 0; s < GAME_SERIES_COUNT; ++s) EXPECT_STREQ(SeriesNames[s], series[s]) << s;
  // The count takes in the '#' lines too: 5, 2, 3, 1, 1, 5 and 13 lines for groups 0 to 6 make 30.
  EXPECT_EQ(GKGetTextCount(GAME_TEXT_FIRST_ID), 30);
  GameText::Load();  // once only
  // A second load that took the table again would raise the use count to 2.
  EXPECT_EQ(GKFindText(GAME_TEXT_FIRST_ID)->GetUseCount(), 1);
}

TEST_F(GameTextTest, MissingFileGivesNullTexts) {
  // No file was written, so this lookup fails and the cached values below must stay null or empty.
  EXPECT_EQ(GameText::Lookup(0, 0), nullptr);
  EXPECT_EQ(DefaultUserName, nullptr);
  EXPECT_EQ(UserFolder, "");  // no "(null)\" folder
  EXPECT_EQ(HomeMachineFolder, "");
  EXPECT_EQ(SeriesNames[0], nullptr);
}

TEST_F(GameTextTest, ExecutableStringTable) {
  // Registration comes first, since the load below asks for these strings under the module's own
  // file name.
  RegisterModuleStrings();
  ASSERT_NE(GKLoadText(60000, pf::fs::ModuleFileName().c_str(), 0), nullptr);
  EXPECT_STREQ(GKGetText(60000), "Nombre de couleurs non pris en charge");
  // The literals are broken after \xE9 where the next letter is a hex digit, such as the c of
  // "cran", because the escape would otherwise swallow it.
  EXPECT_STREQ(GKGetText(60001),
               "La r\xE9solution de votre \xE9" "cran n'est pas prise en charge par le jeu.\n"
               "S\xE9lectionnez un affichage 16 bits ou une r\xE9solution sup\xE9rieure dans le panneau de "
               "configuration.");
  EXPECT_STREQ(GKGetText(60007), "%dM minimum de m\xE9moire sont n\xE9" "cessaires pour ex\xE9" "cuter le jeu.");
  EXPECT_STREQ(GKGetText(60008), "%dM minimum d'espace disque sont n\xE9" "cessaires pour ex\xE9" "cuter le jeu.");
  EXPECT_STREQ(GKGetText(60009), "Erreur de ressource");
  // An id in a gap between existing strings gives null, not a neighbour's text.
  EXPECT_EQ(GKGetText(60003), nullptr);
}

}  // namespace
