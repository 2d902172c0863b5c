// The professor's screens: the series introduction, shown once per player and
// series before its first puzzle, and the playfield help, which explains a
// control and, through its help cursor, any control or part pointed at.
//
// The help cursor picks parts as game mode 3 does (the puzzle's locked parts
// too). A part's information, like a control's help, ends the cursor: the
// dialog takes the mouse from it, and "Montre-moi" starts it again.
//
// Reading of the introduction's pages: each line of the series' section is a
// page; the page count the dialog keeps is the index of its last page (the
// section's length - 1), so a section of one line is one page, which is also
// its last.
#pragma once

#include <cstdint>
#include <string>

class GKHotspot;
class ProgInterface;

constexpr uint32_t PROFINTRO_CLOSE_ID = 22301, PROFINTRO_TEXT_ID = 22302, PROFINTRO_LONG_FRAME_ID = 22303,
                   PROFINTRO_REPLAY_ID = 22304, PROFINTRO_PROFESSOR_ID = 22306, PROFINTRO_PREVIOUS_ID = 22309,
                   PROFINTRO_NEXT_ID = 22310, PROFINTRO_SHORT_FRAME_ID = 22311, PROFINTRO_ICONS_ID = 22312;
constexpr int32_t PROFINTRO_FIRST_TEXT = 22300;

constexpr uint32_t PROFHELP_CLOSE_ID = 22201, PROFHELP_CURSOR_ID = 22202, PROFHELP_TEXT_ID = 22204,
                   PROFHELP_LONG_FRAME_ID = 22205, PROFHELP_REPLAY_ID = 22206, PROFHELP_PROFESSOR_ID = 22208,
                   PROFHELP_SHORT_FRAME_ID = 22209, PROFHELP_CURSOR_HOTSPOT_ID = 22299;
constexpr int32_t PROFHELP_FIRST_TEXT = 22200;

// The introduction of the current series, once per player and series (the
// profile's shown-help bit of the series).
void RunProfIntro();
void ProfIntroInit(ProgInterface* screen, const char* name);
uint32_t ProfIntroProcessLogic(uint32_t id, uint32_t flags);

// The professor's help on control id (22200: the playfield's help control).
void RunProfDialog(int32_t id);
void ProfHelpInit(ProgInterface* screen, const char* name);
uint32_t ProfHelpProcessLogic(uint32_t id, uint32_t flags);

// One page of the introduction: its voice numbers, the sequence ids of its
// icons in the handles animation, and its text.
struct ProfPage {
  int32_t voices[8] = {};
  int32_t voiceCount = 0;
  int32_t icons[8] = {};
  int32_t iconCount = 0;
  std::string text;
};
// A page line: four-character fields, first decimal voice numbers (a field
// reading 0 ends them), then "!" and a three-digit label, then the text.
ProfPage ParseProfPage(const char* line);

// The help text of control id in game mode m: key id + m * 100000 + 100000,
// else id, else 25000; null when none (the table is read on first use).
const char* ProfHelpText(int32_t id, int32_t mode);
// The voice number of a help text (its first four characters) and the text
// itself (from its sixth).
int32_t ProfHelpVoice(const char* entry);
const char* ProfHelpBody(const char* entry);

// The page shown and the introduction's last page index, for the tests.
int32_t ProfIntroPage();
int32_t ProfIntroLastPage();
// Whether the help cursor is on (its hotspot holds the mouse).
bool ProfHelpCursorOn();

// Tests: volume flag, help table and help cursor forgotten.
void ResetProfDialogs();
