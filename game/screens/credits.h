// The scrolling credits: a component that a screen attaches to one of its
// controls (the host scrolls and draws them), with a text control and an area
// that the screen hides and shows around them. Lines come from "Credits.gkt"
// (15000): a first ':' '>' or '_' picks the style, '|' splits the normal from
// the alternate text (shown while Ctrl is held).
//
// Where this differs from the plain reading of the credits rules (kept here so
// callers see it):
// - A line is never used as a format: its first and second "%s" become the
//   version texts "0.0.2.1" and "2.1", every other '%' is shown as it is.
// - "Credits.gkv" is opened once per run, not at every attach.
#pragma once

#include <cstdint>
#include <string>

void CreditsScroller(uint32_t hostId, uint32_t textId, uint32_t areaId);
void StartCredits();
void StopCredits();
// The text line n shows (alternate: the part after '|'), without its style
// character, version texts put in.
std::string CreditsLineText(const char* line, bool alternate);
// The scroll offset in pixels and the total height (tests).
int32_t CreditsOffset();
int32_t CreditsTotalHeight();

// Tests: nothing attached, fonts and text released.
void ResetCredits();
