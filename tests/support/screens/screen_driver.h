// Drives the real program through its screens from inside its frames: a test
// lists steps (click a control by id, type text, press a key, wait some frames
// or until a screen or control is there, run a check), and the program's frame
// probe calls Frame() once a frame, which runs the steps in order. Input goes
// through the headless layer (window messages), so the real hotspot pass,
// keys and dialogs see it. Screens and dialogs that run their own nested
// loops keep calling the probe, so a step can act inside a modal dialog; a
// Do step may open one itself (the steps after it run inside it). Steps that
// only wait and act (Frames, WaitUntil, Do) need no headless back end.
// A test in a real window hands the driver another ScreenInput (events of its
// display server); the steps stay the same.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

// Where the driver's input goes. Points are in the main buffer's
// coordinates (the fixed 800 x 600 view); the default sends the headless back
// end's scripted events to the frame window.
class ScreenInput {
 public:
  virtual ~ScreenInput() = default;
  virtual void MouseMove(int x, int y) = 0;
  virtual void LeftButton(bool down) = 0;
  // Typed characters (code page 1252) and a key down and up with its
  // character (may be empty).
  virtual void Text(const std::string& cp1252) = 0;
  virtual void Key(int vk, const std::string& cp1252) = 0;
};

class ScreenDriver {
 public:
  // Each step gets at most this many frames before the driver fails.
  explicit ScreenDriver(int patience = 1500) : patience_(patience) {}
  ScreenDriver(const ScreenDriver&) = delete;
  ScreenDriver& operator=(const ScreenDriver&) = delete;

  // Where the steps send their input when they run (null: the headless back
  // end); it must outlive them. The driver is not copied: its steps use it.
  ScreenDriver& SetInput(ScreenInput* input);

  // The mouse to the centre of control id (it must be shown), pressed in one
  // frame and let go in the next.
  ScreenDriver& Click(uint32_t id);
  // The same at a point of the main buffer.
  ScreenDriver& ClickAt(int x, int y);
  // The same at (dx, dy) from the top left of control id.
  ScreenDriver& ClickIn(uint32_t id, int dx, int dy);
  // The mouse to the centre of control id (shown), or to a point of the main
  // buffer, without a press.
  ScreenDriver& Hover(uint32_t id);
  ScreenDriver& HoverAt(int x, int y);
  // The mouse to the point where() gives when the step comes (false: wait),
  // then pressed in the next frame and let go in the one after: for targets
  // known only as the game runs (a bin icon, a place on the playfield).
  ScreenDriver& ClickWhere(const std::string& what, std::function<bool(int*, int*)> where);
  // The mouse moved to a point, no button (hovering), now or where where()
  // gives when the step comes.
  ScreenDriver& MoveTo(int x, int y);
  ScreenDriver& MoveTo(std::function<void(int*, int*)> where);
  // Typed characters (code page 1252), one frame each.
  ScreenDriver& Type(const std::string& text);
  // A key down and up (with its character when given).
  ScreenDriver& Key(int vk, const char* character = nullptr);
  ScreenDriver& Frames(int n);
  // Waits until the current screen's file is name ("MainMenu").
  ScreenDriver& WaitForScreen(const std::string& name);
  // Waits until a shown control with that id is there (in a dialog too).
  ScreenDriver& WaitForControl(uint32_t id);
  ScreenDriver& WaitUntil(const std::string& what, std::function<bool()> condition);
  ScreenDriver& Do(std::function<void()> action);
  // An action that runs a loop of its own (a modal dialog, a run of the
  // machine): the steps after it go on in that loop's frames.
  ScreenDriver& Open(std::function<void()> action);

  // Called by the frame probe. A step that runs frames of its own (a Do that
  // runs the machine) only counts them: the steps wait until it returns.
  void Frame();
  bool Finished() const { return steps_.empty(); }
  // Empty while all went well; else what the failed step waited for.
  const std::string& Failure() const { return failure_; }
  int FramesRun() const { return frames_; }

  // The current screen's file name ("" when none).
  static std::string Screen();
  // The centre of a shown control, or false.
  static bool ControlCentre(uint32_t id, int* x, int* y);

 private:
  struct Step {
    std::string what;
    std::function<bool(int)> run;  // gets the frames spent on it; true when done
    bool detached = false;         // taken off the list before it runs
  };
  ScreenDriver& Add(std::string what, std::function<bool(int)> run, bool detached = false);

  ScreenInput& In() const;

  ScreenInput* input_ = nullptr;
  std::deque<Step> steps_;
  int spent_ = 0;
  bool inStep_ = false;
  int frames_ = 0;
  int patience_;
  std::string failure_;
};
