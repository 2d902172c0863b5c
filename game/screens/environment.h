// The environment dialog: the machine's gravity, air resistance and
// background colour. The sliders change only in the free build and the
// tutorial (modes 1 and 6); elsewhere they spring back with a message, while
// the background colour can be changed in every mode but the two-player one.
//
// The background takes the chosen colour only when another choice was made:
// a machine whose colour is none of the choices keeps it when the dialog is
// merely opened and closed (taken literally, it would become choice 8's).
// Escape (the dialog has no cancel control) keeps the colour chosen and
// drops what the sliders were moved to, as the dialog's rules have it.
#pragma once

#include <cstdint>

constexpr uint32_t ENV_OK_ID = 21001, ENV_HELP_ID = 21002, ENV_PREVIOUS_COLOUR_ID = 21003,
                   ENV_NEXT_COLOUR_ID = 21004, ENV_GRAVITY_ID = 21006, ENV_COLOUR_ID = 21007, ENV_AIR_ID = 21008;
constexpr int32_t ENV_MAX_GRAVITY = 512, ENV_MAX_AIR = 128;

void RunEnvironment();
// The edited colour choice (0 to 38), for the tests.
int32_t EnvironmentColourChoice();
// Tests: the volume's open flag and the edited values cleared.
void ResetEnvironment();
