// The sign-in screen (pick a user, type a new name, delete one, read the
// credits) and the two-player chain (number of games, then each player's name
// and handicap, then the two-player playfield).
//
// Where this differs from the plain reading of the sign-in rules (kept here so
// callers see it):
// - Each row keeps the real file name it was listed under: sign-in loads and
//   delete removes exactly that file (never one rebuilt from a parsed number),
//   and the guest is the row of "Blimbles.sav", whatever its place.
// - Names match whatever their case (typed text against the rows).
// - With 100 users already, a new name shows (1, 6) and the screen stays (the
//   new player's progress never goes into the guest's file).
// - The signed-in flag is ProfileSignedIn, kept for the run (the profile file
//   has no such field).
// - The two-player chain runs as a loop, not as dialogs calling each other.
// - The handicap is the player's turn time in seconds (TwoPlayerGame).
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t SIGNIN_BACK = 15001;
constexpr uint32_t SIGNIN_CREDITS = 15002;
constexpr uint32_t SIGNIN_HELP = 15003;
constexpr uint32_t SIGNIN_CREDITS_AREA = 15004;
constexpr uint32_t SIGNIN_HEADING = 15005;
constexpr uint32_t SIGNIN_NAME = 15007;
constexpr uint32_t SIGNIN_LIST = 15010;
constexpr uint32_t SIGNIN_WHEEL = 15011;
constexpr uint32_t SIGNIN_SCROLL = 15012;
constexpr uint32_t SIGNIN_OK = 15013;
constexpr uint32_t SIGNIN_DELETE = 15015;
constexpr uint32_t SIGNIN_COLLAPSED = 15016;
constexpr uint32_t SIGNIN_CREDITS_HOST = 15017;
constexpr uint32_t SIGNIN_CREDITS_TEXT = 15018;

extern bool ProfileSignedIn;
extern int32_t SignInCode;
// Two-player chain: the player being edited (-1 left backwards, 2 both done).
extern int32_t SignIn2PlayPlayer;

void ShowSignIn(int32_t code);
void RunSignIn2PlayGames();
void FillUserList();
class ProgInterface;
void SignInInit(ProgInterface* screen, const char* name);
uint32_t SignInProcessLogic(uint32_t id, uint32_t flags);
// The file of list row n ("" when none).
std::string SignInRowFile(int32_t row);

// Tests: statics as at program start.
void ResetSignIn();
