// The game's look, shared by the message dialog's pictures and the
// interfaces: framed panels, their background, pill buttons and labels in the
// game's fonts. The colours come from data/generic/Generic.json.
#pragma once

#include <string>

#include "tools/builder/art.h"
#include "tools/builder/source.h"

class GKFont;

namespace builder {

// A panel frame of w x h: a band (thick, per side: left, top, right, bottom)
// with bevels and a rivet in each corner; transparent inside the band.
Canvas DrawPanelFrame(const Json& panel, int w, int h, float left, float top, float right, float bottom);
// The panel's background: a soft vertical gradient with faint ruled lines.
Canvas DrawPanelFill(const Json& fill, int w, int h);
// A pill button of w x h in one state (0 up, 1 down, 2 highlighted):
// colours is [top, bottom] of its body, outline its edge.
Canvas DrawPillButton(const Json& colours, const Json& outline, int state, int w, int h);
// Text (1252) centred on (cx, cy) in a coverage or 1-bit font.
void DrawLabel(Canvas& canvas, const GKFont& font, const std::string& text, float cx, float cy, const Rgba& colour);

}  // namespace builder
