// The animated intro: interface animations driven by a small state machine of
// bits; any mouse button or typed character skips it. With the setting
// "ReplayIntro" it is followed by the attract screen, which leads back to it.
#pragma once

#include <cstdint>

constexpr uint32_t INTRO_SCREEN = 35000;
constexpr uint32_t ATTRACT_SCREEN = 33000;

extern uint32_t IntroState;
extern int32_t IntroRollCounter;
extern int32_t IntroLoopCounter;
extern int32_t IntroJump;

void RunIntro();
void ShowAttractions();
class GKHotspot;
// The state machine (35000's track callback), one frame per call.
uint32_t IntroTrack(GKHotspot* h, uint32_t flags);
uint32_t IntroProcessLogic(uint32_t id, uint32_t flags);

// Tests: statics as at program start.
void ResetIntro();
