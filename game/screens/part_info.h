// The part information dialog: a part type's name, its description and a
// looping animation of the part ("InfoPart%d.gka", one per type; a type
// without one shows its texts alone).
#pragma once

#include <cstdint>

struct Part;

constexpr uint32_t INFO_CLOSE_ID = 29001, INFO_ANIMATION_ID = 29002, INFO_DESCRIPTION_ID = 29003,
                   INFO_NAME_ID = 29005;
constexpr int32_t INFO_FIRST_TEXT = 7001;  // line 7001 + t describes type t

// Information on the part's type (null: the selected part's; the editor's
// hook hands over the part whose handle was pressed, which is the selected
// one).
void RunInfoPart(Part* part);
// The type shown by the open dialog and its animation's current frame (-1
// without an animation), for the tests.
int32_t InfoPartType();
int32_t InfoPartFrame();
// Tests: the volumes' open flags cleared.
void ResetPartInfo();
