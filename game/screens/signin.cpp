/*
 * Lets the player pick, create or delete a user, then goes on to the screen the caller asked for;
 * also runs the two-player set-up dialogs. ShowSignIn stores the destination code and loads the
 * screen, SignInInit fills the list from the user files, and SignInProcessLogic passes control
 * events to SignIn, DeleteUser or the credits. The list selection and the name box are kept in
 * step, with the box's text deciding when the two disagree. The two-player part loops over modal
 * dialogs that write straight into the TwoPlayerGame instance.
 */
#include "game/screens/signin.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dirlist.h"
#include "engine/core/file.h"
#include "engine/core/hotspot.h"
#include "engine/core/input.h"
#include "engine/core/strings.h"
#include "engine/core/volume.h"
#include "engine/interface/button.h"
#include "engine/interface/editbox.h"
#include "engine/interface/focus.h"
#include "engine/interface/stringlistbox.h"
#include "game/framework/game_text.h"
#include "game/framework/message_dialog.h"
#include "game/framework/profile.h"
#include "game/framework/screens.h"
#include "game/framework/startup.h"
#include "game/machine/sim/twoplayer.h"
#include "game/screens/credits.h"
#include "game/screens/mainmenu.h"
#include "game/screens/screen_pattern.h"
#include "game/screens/scroll_wheel.h"

bool ProfileSignedIn = false;
// Read by GoOn after a successful sign-in: 3 to 7 choose a destination, and other values, the
// starting 2 among them, lead to the main menu.
int32_t SignInCode = 2;
// 0 or 1 while a player's dialog is up. Going back from the first makes it -1 and going on from
// the second makes it 2, which RunSignIn2PlayGames reads as leaving the player dialogs.
int32_t SignIn2PlayPlayer = 0;

namespace {

bool volumeOpen = false;
bool twoPlayVolumeOpen = false;
// The listed users' files. A row's item data is an index into this vector, so it must be refilled
// together with the list.
std::vector<std::string> rowFiles;
// The name box's text as the screen last saw it.
std::string nameText;

constexpr const char* kGuestFile = "Blimbles.sav";
constexpr int32_t kKeyEnter = 13;
constexpr uint32_t kLabels[] = {15006, 15008, 15009};
constexpr uint32_t kHiddenDuringCredits[] = {15006, 15007, 15008, 15009, 15010};

// Cuts the text to size - 1 characters and ends it with a zero; a null source gives an empty
// string.
void CopyText(char* dst, const char* src, size_t size) { std::snprintf(dst, size, "%s", src ? src : ""); }

bool IsGuestFile(const std::string& file) { return GKStrICmp(file.c_str(), kGuestFile) == 0; }

// Strips the given blanks from both ends but keeps inner ones: "  Ann Lee " becomes "Ann Lee".
// Text of nothing but blanks, or null, gives "".
std::string Trim(const char* text, const char* blanks) {
  std::string s = text ? text : "";
  const size_t a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(blanks);
  return s.substr(a, b - a + 1);
}

GKIStringListBox* List() { return GKFindStringListBox(SIGNIN_LIST); }

int32_t SelectedRow() { return SelectedListRow(SIGNIN_LIST); }
void SelectRow(int32_t row) { SelectListRow(SIGNIN_LIST, row); }

// The match ignores case, so "ann" finds the row "Ann" and does not lead to a second user of that
// name.
int32_t FindRow(const std::string& name) {
  GKIStringListBox* list = List();
  if (!list) return -1;
  for (int32_t i = 0; i < list->Items().GetSize(); ++i)
    if (GKStrICmp(list->GetItemText(i), name.c_str()) == 0) return i;
  return -1;
}

// The name box's logic: an empty text selects the guest, a name its row.
void NameTyped() {
  const std::string typed = Trim(GKGetEditText(SIGNIN_NAME), " ");
  if (typed.empty()) {
    for (size_t i = 0; i < rowFiles.size(); ++i)
      if (IsGuestFile(rowFiles[i])) return SelectRow(static_cast<int32_t>(i));
    return SelectRow(-1);
  }
  // A name without a row makes FindRow return -1, which clears the selection; SignIn then treats
  // the name as a new user.
  SelectRow(FindRow(typed));
}

void GoOn() {
  switch (SignInCode) {
    case 3:
      gScreenEntries.showPreferences();
      break;
    case 4:
      gScreenEntries.showPlayfieldBlimble();
      break;
    case 5:
      gScreenEntries.showPlayfieldBuild();
      break;
    case 6:
      // The menu is loaded first so that the two-player dialogs run over it, and cancelling them
      // leaves the player there.
      ShowMainMenu();
      RunSignIn2PlayGames();
      break;
    case 7:
      gScreenEntries.showPlayfieldHowTo();
      break;
    default:
      ShowMainMenu();
      break;
  }
}

void SignIn() {
  int32_t row = SelectedRow();
  // The name box's logic runs first when nothing is selected, and also when
  // its text no longer names the selected row (typed since).
  GKIStringListBox* list = List();
  const std::string typed = Trim(GKGetEditText(SIGNIN_NAME), " ");
  // With "Ann" selected but "Anna" in the box, the selection is dropped, so Anna is looked up or
  // offered as a new user instead of Ann being signed in. A blank box leaves the selected row in
  // force.
  if (row >= 0 && list && !typed.empty() && GKStrICmp(list->GetItemText(row), typed.c_str()) != 0) {
    SelectRow(-1);
    row = -1;
  }
  if (row < 0) {
    NameTyped();
    row = SelectedRow();
  }
  std::string file;
  if (row >= 0) {
    file = SignInRowFile(row);
  } else {
    // Tabs are trimmed here too, so a name made of spaces and tabs is refused rather than turned
    // into a user.
    const std::string typed = Trim(GKGetEditText(SIGNIN_NAME), " \t");
    if (typed.empty()) {
      MessageDialog(GameText::Get(1, 0), GameText::GetGeneral(0), nullptr);
      return;
    }
    // Result 1 goes ahead here. DeleteUser passes the same two button texts in the opposite order
    // and goes ahead on 0, so order and test must change together.
    if (MessageDialog(GameText::Get(1, 1), GameText::GetGeneral(2), GameText::GetGeneral(3)) != 1) return;
    const char* fresh = UserProfile::NewFileName();
    if (!fresh) {
      MessageDialog(GameText::Get(1, 6), GameText::GetGeneral(0), nullptr);
      return;
    }
    file = fresh;
    // The record is set up under its new file name first, because the Load below reads by file
    // name for new and listed users alike.
    UserProfile::Reset(file.c_str(), typed.c_str());
  }
  UserProfile::Load(file.c_str());
  UserProfile::SaveAsDefault();
  ProfileSignedIn = true;
  GoOn();
}

void DeleteUser() {
  const int32_t row = SelectedRow();
  if (row < 0) return;
  const std::string file = SignInRowFile(row);
  if (IsGuestFile(file)) {
    MessageDialog(GameText::Get(1, 3), GameText::GetGeneral(0), nullptr);
    return;
  }
  GKIStringListBox* list = List();
  const std::string name = list && list->GetItemText(row) ? list->GetItemText(row) : "";
  const std::string question = FormatWords(GameText::Get(1, 2), name.c_str(), nullptr);
  if (MessageDialog(question.c_str(), GameText::GetGeneral(3), GameText::GetGeneral(2)) != 0) return;
  // UserFolder is joined to the file name as it stands, so it must end in its own separator; the
  // fallback text gets a backslash added.
  const std::string folder = !UserFolder.empty() ? UserFolder : std::string(GameText::Get(6, 1) ? GameText::Get(6, 1) : "") + "\\";
  GKDeleteFile((folder + file).c_str());
  const char* guestName = DefaultUserName ? DefaultUserName : "";
  // Both names are put right before FillUserList runs, since it takes the row to select from them
  // and would otherwise look for the deleted user.
  if (GKStrICmp(Profile.userName, name.c_str()) == 0) CopyText(Profile.userName, guestName, PROFILE_NAME_SIZE);
  if (GKStrICmp(Profile.lastUserName, name.c_str()) == 0)
    CopyText(Profile.lastUserName, guestName, PROFILE_NAME_SIZE);
  FillUserList();
  // With one row fewer the bar may now be collapsed, so its old image is erased and a redraw asked
  // for.
  GKEraseButton(SIGNIN_SCROLL);
  GKSetHotspotRedraw(1, SIGNIN_SCROLL, 0);
}

// The list's bar: the collapsed picture in its place, and the sign-in button
// drawn again over it each time.
void DrawSignInScrollBar(GKHotspot* bar) {
  DrawCollapsedScrollBar(bar);
  GKSetHotspotRedraw(1, SIGNIN_OK, 0);
}

void CreditsEnded() {
  SetControlText(SIGNIN_HEADING, GameText::Get(1, 4));
  for (uint32_t id : kHiddenDuringCredits) ShowControl(id);
}

void StartSignInCredits() {
  ToggleControl(SIGNIN_CREDITS_AREA);
  for (uint32_t id : kHiddenDuringCredits) {
    HideControl(id);
    GKEraseButton(id);
  }
  SetControlText(SIGNIN_HEADING, GameText::Get(1, 5));
  StartCredits();
}

}  // namespace

// Goes from the row through its item data to rowFiles. A missing list, a row out of range or a bad
// index gives "".
std::string SignInRowFile(int32_t row) {
  GKIStringListBox* list = List();
  if (!list || row < 0 || row >= list->Items().GetSize()) return {};
  const int32_t index = list->GetItemData(row);
  return index >= 0 && index < static_cast<int32_t>(rowFiles.size()) ? rowFiles[index] : std::string();
}

void ShowSignIn(int32_t code) {
  SignInCode = code;
  const std::string guest = UserFolder + kGuestFile;
  if (!GKFileExists(guest.c_str(), true)) {
    // Made without touching the signed-in record.
    const UserProfile kept = Profile;
    const std::string keptFile = ProfileFileName;
    // Needed for the file it leaves behind, so that the guest can be listed. The two globals are
    // put back right after, and a user already signed in stays current.
    UserProfile::Reset(kGuestFile, nullptr);
    Profile = kept;
    ProfileFileName = keptFile;
  }
  OpenScreenVolume(volumeOpen, "SignIn.gkv");
  GoToScreen("SignIn.gki", SignInProcessLogic, SignInInit, nullptr);
}

void FillUserList() {
  GKIStringListBox* list = List();
  if (!list) return;
  std::string select;
  // The last user: the one start-up loaded from "LastUser" when that is a
  // user's file, else the last-user name the record holds.
  if ((ProfileSignedIn || !IsGuestFile(ProfileFileName)) && Profile.userName[0])
    select = Profile.userName;
  else if (Profile.lastUserName[0])
    select = Profile.lastUserName;
  else
    select = DefaultUserName ? DefaultUserName : "";
  // List and rowFiles are emptied together, so no row keeps an index into the old files.
  list->Reset();
  rowFiles.clear();
  if (const char** names = GKListDirectory(UserFolder.c_str(), "Blimbles*.SAV", GK_LIST_SORT)) {
    for (const char** n = names; *n; ++n) {
      // The directory pattern is wider than the real file names, so the name is checked again; a
      // file that yields no user name is left out as well.
      if (!UserProfile::IsProfileFileName(*n)) continue;
      const char* user = UserProfile::PeekUserName(*n);
      if (!user || !*user) continue;
      rowFiles.push_back(*n);
      // The index is taken after the push: the first user gets 0, the second 1.
      list->AddItem(user, static_cast<int32_t>(rowFiles.size() - 1));
    }
    // rowFiles holds copies of the names, so the directory list can go before the rows are used.
    GKFreeDirectoryList();
  }
  SelectRow(FindRow(select));
  SetControlText(SIGNIN_NAME, "");
  // nameText follows what the screen itself puts in the box; otherwise SignInProcessLogic would
  // take the change for typing and select a row again.
  nameText.clear();
  // A lone user is offered ready to confirm: the name is in the box with the focus and selected,
  // so typing replaces it.
  if (list->Items().GetSize() == 1) {
    const int32_t row = SelectedRow() >= 0 ? SelectedRow() : 0;
    char name[PROFILE_NAME_SIZE] = {};
    CopyText(name, list->GetItemText(row), PROFILE_NAME_SIZE);
    SetControlText(SIGNIN_NAME, name);
    nameText = name;
    GKSetFocusHotspot(SIGNIN_NAME, true);
    if (GKIEditButton* edit = GKFindEditButton(SIGNIN_NAME)) edit->SetSelection(0, -1);
  }
  GKSetHotspotRedraw(1, SIGNIN_LIST, 0);
}

void SignInInit(ProgInterface*, const char*) {
  FillUserList();
  HideControl(SIGNIN_CREDITS_AREA);
  SetControlShadow(SIGNIN_HEADING, -2, 2);
  SetControlShadow(kLabels[0], -2, 2);
  SetControlShadow(kLabels[1], -2, 3);
  SetControlShadow(kLabels[2], -2, 3);
  SetControlShadow(SIGNIN_LIST, -2, 3);
  SetControlText(SIGNIN_HEADING, GameText::Get(1, 4));
  CreditsScroller(SIGNIN_CREDITS_HOST, SIGNIN_CREDITS_TEXT, SIGNIN_CREDITS_AREA);
  AttachScrollWheel(SIGNIN_SCROLL, SIGNIN_WHEEL);
  AttachCollapsedPicture(SIGNIN_SCROLL, SIGNIN_COLLAPSED);
  // Must follow AttachCollapsedPicture, which sets this same draw callback; DrawSignInScrollBar
  // calls the replaced function itself.
  GKSetDrawCallback(SIGNIN_SCROLL, DrawSignInScrollBar);
  if (GKIStringListBox* list = List()) {
    int32_t count = 0, visible = 0, top = 0;
    GKGetListInfo(SIGNIN_LIST, &count, &visible, &top);
    int32_t first = SelectedRow() < 0 ? 0 : SelectedRow();
    // Starts at the selected row but no later than count - 9. With 20 users and row 15 selected
    // the top row is 11; with 5 users the limit is -4, which the next line raises to 0.
    if (first > count - 9) first = count - 9;
    if (first < 0) first = 0;
    GKSetListTopItem(SIGNIN_LIST, first);
    (void)list;
  }
}

uint32_t SignInProcessLogic(uint32_t id, uint32_t flags) {
  switch (id) {
    case SIGNIN_BACK:
      ShowMainMenu();
      break;
    case SIGNIN_CREDITS:
      StartSignInCredits();
      break;
    case SIGNIN_HELP:
      ShowHelp(3);
      break;
    case SIGNIN_NAME:
      if (GKInput.buttons[0] & GK_BUTTON_DOWN) break;
      // Only what the player typed: the box also reports focus changes and
      // the texts the screen puts in.
      if (nameText != (GKGetEditText(SIGNIN_NAME) ? GKGetEditText(SIGNIN_NAME) : "")) {
        nameText = GKGetEditText(SIGNIN_NAME) ? GKGetEditText(SIGNIN_NAME) : "";
        NameTyped();
      }
      // Enter in the name box signs in (the box has the focus from the start).
      if (GKInput.virtualKey == kKeyEnter) SignIn();
      break;
    case SIGNIN_LIST: {
      const int32_t row = SelectedRow();
      // SignIn drops a row that disagrees with the name box, so the name a single click puts there
      // below matters to the double click too.
      if (row >= 0 && (GKInput.buttons[0] & GK_BUTTON_DOUBLE)) {
        SignIn();
        break;
      }
      if (row >= 0) {
        char name[PROFILE_NAME_SIZE] = {};
        CopyText(name, List()->GetItemText(row), PROFILE_NAME_SIZE);
        SetControlText(SIGNIN_NAME, name);
        nameText = name;
      }
      break;
    }
    case SIGNIN_OK:
      SignIn();
      break;
    case SIGNIN_DELETE:
      DeleteUser();
      break;
    case SIGNIN_CREDITS_HOST:
      CreditsEnded();
      break;
    default:
      break;
  }
  return flags;
}

// ---- Two players ------------------------------------------------------------------------

namespace {

// The ids double as dialog results: the process logic passes the pressed control's id to
// SetDialogResult, and RunSignIn2PlayGames compares against it.
constexpr uint32_t kGamesCancel = 31001, kGamesFewer = 31002, kGamesMore = 31003, kGamesNext = 31004,
                   kGamesShown = 31006;
constexpr uint32_t kPlayerBack = 31101, kHandicapUp = 31102, kHandicapDown = 31103, kHandicapShown = 31104,
                   kPlayerNext = 31105, kPlayerHeading = 31106, kPlayerName = 31108;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void ShowGames() {
  TwoPlayerGame& g = TwoPlayerGame::Instance();
  // The limited value is written back to the game, so a count set elsewhere is also brought into 1
  // to 9 when shown.
  g.rounds = Clamp(g.rounds, 1, 9);
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(g.rounds));
  SetControlText(kGamesShown, text);
}

void SignIn2PlayGamesInit(ProgInterface*, const char*) { ShowGames(); }

uint32_t SignIn2PlayGamesProcessLogic(uint32_t id, uint32_t flags) {
  TwoPlayerGame& g = TwoPlayerGame::Instance();
  switch (id) {
    case kGamesCancel:
    case kGamesNext:
      // Done on both ways out, so the player dialogs begin with the first player whatever an
      // earlier run left.
      SignIn2PlayPlayer = 0;
      SetDialogResult(static_cast<int32_t>(id));
      break;
    case kGamesFewer:
      g.rounds = g.rounds > 1 ? g.rounds - 1 : 1;
      ShowGames();
      break;
    case kGamesMore:
      g.rounds = g.rounds < 9 ? g.rounds + 1 : 9;
      ShowGames();
      break;
    default:
      break;
  }
  return flags;
}

void ShowHandicap() {
  // The mask keeps the index at 0 or 1 even when the player number has stepped outside: -1 gives 1
  // and 2 gives 0. As h is a reference, the limit of 10 to 90 is stored, not just shown.
  int32_t& h = TwoPlayerGame::Instance().turnSeconds[SignIn2PlayPlayer & 1];
  h = Clamp(h, 10, 90);
  char text[16];
  std::snprintf(text, sizeof text, "%2d", static_cast<int>(h));
  SetControlText(kHandicapShown, text);
}

// Must run before SignIn2PlayPlayer changes, or the name would land in the other player's slot.
void StoreName() {
  TwoPlayerGame& g = TwoPlayerGame::Instance();
  CopyText(g.names[SignIn2PlayPlayer & 1], GKGetEditText(kPlayerName), kTwoPlayerNameSize);
}

void SignIn2PlayInit(ProgInterface*, const char*) {
  TwoPlayerGame& g = TwoPlayerGame::Instance();
  const int32_t p = SignIn2PlayPlayer & 1;
  ShowHandicap();
  // An empty name gets text 12 or 13 of group 3 by player, and the heading below takes 14 or 15. A
  // name already stored is kept, so going back shows what was typed.
  if (!g.names[p][0]) CopyText(g.names[p], GameText::Get(3, 12 + p), kTwoPlayerNameSize);
  // One less than the buffer size leaves room for the closing zero when StoreName copies the text
  // back.
  GKSetEditText(kPlayerName, g.names[p], kTwoPlayerNameSize - 1);
  SetControlText(kPlayerHeading, GameText::Get(3, 14 + p));
}

uint32_t SignIn2PlayProcessLogic(uint32_t id, uint32_t flags) {
  int32_t& h = TwoPlayerGame::Instance().turnSeconds[SignIn2PlayPlayer & 1];
  switch (id) {
    case kPlayerBack:
      StoreName();
      --SignIn2PlayPlayer;
      SetDialogResult(static_cast<int32_t>(id));
      break;
    case kPlayerNext:
      StoreName();
      ++SignIn2PlayPlayer;
      SetDialogResult(static_cast<int32_t>(id));
      break;
    case kHandicapUp:
      // Steps of 5 stop at the limits: 88 goes to 90 rather than 93, and on the way down 12 goes
      // to 10 rather than 7.
      h = h + 5 > 90 ? 90 : h + 5;
      ShowHandicap();
      break;
    case kHandicapDown:
      h = h - 5 < 10 ? 10 : h - 5;
      ShowHandicap();
      break;
    default:
      break;
  }
  return flags;
}

}  // namespace

// Shows the round-count dialog, then one dialog per player, until play starts or the player
// leaves. Back and next have already moved SignIn2PlayPlayer when a dialog returns, so the loop
// only tests whether it has left 0 to 1.
void RunSignIn2PlayGames() {
  OpenScreenVolume(twoPlayVolumeOpen, "SignIn2Play.gkv");
  bool games = true;
  for (;;) {
    if (games) {
      RunModalDialog("SignIn2PlayGames.gki", SignIn2PlayGamesProcessLogic, SignIn2PlayGamesInit, nullptr);
      if (DialogResult != static_cast<int32_t>(kGamesNext)) return;
      games = false;
      continue;
    }
    RunModalDialog("SignIn2Play.gki", SignIn2PlayProcessLogic, SignIn2PlayInit, nullptr);
    if (DialogResult == static_cast<int32_t>(kPlayerBack)) {
      // Back from the second player gives 0 and shows the first again; back from the first gives
      // -1 and returns to the round count.
      if (SignIn2PlayPlayer < 0) games = true;
    } else if (DialogResult == static_cast<int32_t>(kPlayerNext)) {
      // Next from the first player gives 1 and loops to the second; from the second it gives 2 and
      // opens the playfield.
      if (SignIn2PlayPlayer > 1) {
        gScreenEntries.showPlayfield2Play();
        return;
      }
    } else {
      return;
    }
  }
}

void ResetSignIn() {
  ProfileSignedIn = false;
  SignInCode = 2;
  SignIn2PlayPlayer = 0;
  // With these flags cleared, the next use of either screen asks for its volume again.
  volumeOpen = twoPlayVolumeOpen = false;
  rowFiles.clear();
  nameText.clear();
}
