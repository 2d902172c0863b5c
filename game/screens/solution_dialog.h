// The goal editor: the goal of one part (none, leaving the playfield over the
// top, below or anywhere, reaching one of its type's states, or entering a
// zone the designer draws on the playfield), the goal's count and the
// machine's minimum number of frames, which a run can measure. The editor
// opens from the goal handle of the playfield editing; its four layouts
// (moving or static part, simple or advanced) share one set of control ids.
// The names and frames of the states come from the goal-state table.
//
// Where this differs from the plain reading of the rules (kept here so
// callers see it):
// - A zone asked for on a part without a goal while all eight goals are
//   taken is refused at once with the eight-goals message; the other goals
//   and the part's lack of a goal stay as they were (nothing is written into
//   a slot that does not exist).
// - The goal's states are cleared only when a drawn zone is stored: a zone
//   too small to count leaves the previous goal whole.
// - A drawn zone whose top lands exactly on one of the three sentinel tops
//   (-2000, -1, 400) is moved down a pixel, so it is not read back as
//   "leaves the playfield".
// - A layout that cannot be shown ends the editor (it would reopen for ever).
#pragma once

#include <cstdint>

struct Part;
class GKHotspot;
class ProgInterface;

constexpr uint32_t SD_ADVANCED_ID = 30001, SD_HELP_ID = 30002, SD_OK_ID = 30003, SD_PART_NAME_ID = 30004,
                   SD_PREVIEW_ID = 30005, SD_NEXT_STATE_ID = 30006, SD_PREVIOUS_STATE_ID = 30007,
                   SD_STATE_NAME_ID = 30008, SD_COUNT_ID = 30009, SD_MIN_FRAMES_ID = 30010;
constexpr uint32_t SD_NO_GOAL_ID = 30018, SD_OFF_TOP_ID = 30019, SD_OFF_BOTTOM_ID = 30020,
                   SD_OFF_SCREEN_ID = 30021, SD_STATE_ID = 30022, SD_ZONE_ID = 30023,
                   SD_COUNT_CHECK_ID = 30024, SD_MIN_FRAMES_CHECK_ID = 30025;

// Edits the goal of part (null: the selected part).
void RunSolutionDialog(Part* part);
void SolutionDialogInit(ProgInterface* screen, const char* name);
uint32_t SolutionDialogProcessLogic(uint32_t id, uint32_t flags);
// Lets the designer draw a zone on the playfield; in and out in playfield
// coordinates. A zone of at most 3 x 3 pixels keeps the one given.
void DrawGoalZone(int32_t& x, int32_t& y, int32_t& w, int32_t& h);

// The preview control's callbacks.
void DrawGoalPreview(GKHotspot* control);
uint32_t GoalPreviewTrack(GKHotspot* control, uint32_t state);

// The kind a goal slot shows (null: no goal).
struct GoalSlot;
uint32_t GoalKindOf(const GoalSlot* slot);

// Tests: the volume's open flag, the layout choice and the statics cleared.
void ResetSolutionDialog();
