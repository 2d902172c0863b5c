// The puzzle chooser: the puzzles of one series, each marked solved or not,
// a series list it slides to and back in one second, the credits over the
// list, and in the home-made series the machines of a folder (another folder
// through the file dialog). Play starts the puzzle or loads the machine and
// goes to the playfield of the current mode.
//
// Where this differs from the plain reading of the chooser rules (kept here so
// callers see it):
// - Home-made files are checked as the stock ones are (magic 0xACEF, version
//   256 to 277); a file that fails is left out of the list.
// - Titles are cut to 35 characters and any control character in them (a tab
//   would split the row's columns) becomes a blank.
// - A stock series is read up to its level count in the profile (and at most
//   100 files), as well as until 10 misses.
// - The first visible row is never below row 0.
// - The wipe's heights are worked out multiplying before dividing (written
//   plainly they are 0 until the end of each half).
// - A home-made machine that cannot be read leaves the chooser where it is
//   (message (2, 8)) instead of going to a playfield with nothing on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/interface/stringlistbox.h"

class GKAnim;
class ProgInterface;

constexpr uint32_t CHOOSER_BACKGROUND = 16000;
constexpr uint32_t CHOOSER_BACK = 16001;
constexpr uint32_t CHOOSER_CREDITS = 16002;
constexpr uint32_t CHOOSER_HELP = 16003;
constexpr uint32_t CHOOSER_CREDITS_AREA = 16004;
constexpr uint32_t CHOOSER_HEADING = 16005;
constexpr uint32_t CHOOSER_LIST = 16006;
constexpr uint32_t CHOOSER_SERIES_HEADING = 16007;
constexpr uint32_t CHOOSER_SERIES_LIST = 16008;
constexpr uint32_t CHOOSER_SLIDE = 16009;
constexpr uint32_t CHOOSER_PLAY = 16010;
constexpr uint32_t CHOOSER_SLIDE2 = 16011;
constexpr uint32_t CHOOSER_WHEEL = 16012;
constexpr uint32_t CHOOSER_SCROLL = 16013;
constexpr uint32_t CHOOSER_FRAME_STOCK = 16014;
constexpr uint32_t CHOOSER_FRAME_HOME = 16015;
constexpr uint32_t CHOOSER_SERIES_STOCK = 16016;
constexpr uint32_t CHOOSER_SERIES_HOME = 16017;
constexpr uint32_t CHOOSER_FOLDER = 16018;
constexpr uint32_t CHOOSER_COLLAPSED = 16019;
constexpr uint32_t CHOOSER_CREDITS_HOST = 16020;

constexpr int32_t CHOOSER_HOME_SERIES = 6;
constexpr int32_t PUZZLE_TITLE_SIZE = 36;  // 35 characters and the NUL
constexpr uint16_t PUZZLE_MAGIC = 0xACEF;

struct PuzzleListEntry {
  int32_t status = 0;  // 1 solved (a home-made machine always), 0 not; the icon frame
  int32_t number = 0;  // stock: the level's number in its series; home-made: from its name
  char title[PUZZLE_TITLE_SIZE] = {};
  std::string file;    // home-made: the file's name in the folder
};

// 1 the puzzle list is shown, 0 the series list.
extern int32_t ChooserListMode;
extern int32_t ChooserPreviousMode;
extern std::vector<PuzzleListEntry> PuzzleEntries;

// The puzzle list: the string list with the status icons in column 0 of a
// stock series' rows.
class BlimbleSelectListBox : public GKIStringListBox {
 public:
  BlimbleSelectListBox();
  ~BlimbleSelectListBox() override;
  bool DrawItem(int32_t index, int32_t px, int32_t py, int32_t flags) override;
  // Owned: the one before is released.
  void SetIcons(GKAnim* icons);
  GKAnim* Icons() const { return icons_; }

 private:
  GKAnim* icons_ = nullptr;
};

// The title of a level or machine file: false for a file that does not open,
// is too short, or has another magic or a version outside 256..277. At most
// maxTitle bytes of title are read; the title keeps 35 characters.
bool ReadPuzzleHeader(const char* path, int32_t maxTitle, char (&title)[PUZZLE_TITLE_SIZE]);

void ShowBlimbleSelect(int32_t arg);
void BlimbleSelectInit(ProgInterface* screen, const char* name);
uint32_t BlimbleSelectProcessLogic(uint32_t id, uint32_t flags);
void ReadPuzzleHeaders(int32_t series);
void FillPuzzleList();
void UpdateChooserControls();
uint32_t ChooserSlideTrack(GKHotspot* hotspot, uint32_t state);

// Tests: statics as at program start.
void ResetBlimbleSelect();
