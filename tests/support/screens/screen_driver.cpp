/*
 * Queues test steps and runs them from the program's frames, at most one step per call of Frame
 * outside nested loops. The building methods only append closures and return the driver for
 * chaining; controls are looked up and input is sent when a step's turn comes. A step that returns
 * false stays at the front and is tried again next frame. Running out of patience records a
 * failure and empties the queue, so Finished is true then too and Failure tells the two endings
 * apart.
 */
#include "tests/support/screens/screen_driver.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/hotspot.h"
#include "game/framework/screens.h"
#include "game/framework/win_control.h"
#include "pf/headless.h"

namespace hl = pf::headless;

namespace {

pf::Wnd FrameWindow() { return WinControl::Instance().GetFrameWindow(); }

// The view lies at the frame's client origin (a fixed 800 x 600 view).
class HeadlessInput final : public ScreenInput {
 public:
  void MouseMove(int x, int y) override { hl::MouseMove(FrameWindow(), x, y); }
  void LeftButton(bool down) override { hl::MouseButton(hl::Button::Left, down); }
  void Text(const std::string& text) override { hl::Text(text.c_str()); }
  void Key(int vk, const std::string& text) override { hl::Type(vk, text.empty() ? nullptr : text.c_str()); }
};

}  // namespace

ScreenDriver& ScreenDriver::SetInput(ScreenInput* input) {
  input_ = input;
  return *this;
}

// Asked anew by each step as it runs, so SetInput also redirects steps queued earlier.
ScreenInput& ScreenDriver::In() const {
  static HeadlessInput headless;
  return input_ ? *input_ : headless;
}

std::string ScreenDriver::Screen() { return CurrentScreenFile(); }

// A hidden or disabled control counts as absent and leaves x and y untouched. With x 100 and w 51
// the centre is 125.
bool ScreenDriver::ControlCentre(uint32_t id, int* x, int* y) {
  GKHotspot* h = GKFindHotspot(id, 0);
  if (!h || (h->flags & (GK_HOT_HIDDEN | GK_HOT_DISABLED))) return false;
  *x = h->x + h->w / 2;
  *y = h->y + h->h / 2;
  return true;
}

ScreenDriver& ScreenDriver::Add(std::string what, std::function<bool(int)> run, bool detached) {
  steps_.push_back(Step{std::move(what), std::move(run), detached});
  return *this;
}

ScreenDriver& ScreenDriver::Click(uint32_t id) {
  // Until the control is shown this returns false before sending any input, so waiting has no side
  // effects.
  Add("press " + std::to_string(id), [this, id](int) {
    int x = 0, y = 0;
    if (!ControlCentre(id, &x, &y)) return false;
    In().MouseMove(x, y);
    In().LeftButton(true);
    return true;
  });
  return Add("release " + std::to_string(id), [this](int) {
    In().LeftButton(false);
    return true;
  });
}

ScreenDriver& ScreenDriver::Hover(uint32_t id) {
  return Add("hover " + std::to_string(id), [this, id](int) {
    int x = 0, y = 0;
    if (!ControlCentre(id, &x, &y)) return false;
    In().MouseMove(x, y);
    return true;
  });
}

ScreenDriver& ScreenDriver::HoverAt(int x, int y) {
  return Add("hover at " + std::to_string(x) + "," + std::to_string(y), [this, x, y](int) {
    In().MouseMove(x, y);
    return true;
  });
}

ScreenDriver& ScreenDriver::ClickAt(int x, int y) {
  Add("press at " + std::to_string(x) + "," + std::to_string(y), [this, x, y](int) {
    In().MouseMove(x, y);
    In().LeftButton(true);
    return true;
  });
  return Add("release", [this](int) {
    In().LeftButton(false);
    return true;
  });
}

ScreenDriver& ScreenDriver::ClickIn(uint32_t id, int dx, int dy) {
  // The control is found when the step runs, so the offset follows its position at that time.
  return ClickWhere(std::to_string(dx) + "," + std::to_string(dy) + " in " + std::to_string(id), [id, dx, dy](int* x, int* y) {
    GKHotspot* h = GKFindHotspot(id, 0);
    if (!h || (h->flags & (GK_HOT_HIDDEN | GK_HOT_DISABLED))) return false;
    *x = h->x + dx;
    *y = h->y + dy;
    return true;
  });
}

ScreenDriver& ScreenDriver::ClickWhere(const std::string& what, std::function<bool(int*, int*)> where) {
  Add("move to " + what, [this, where](int) {
    int x = 0, y = 0;
    if (!where(&x, &y)) return false;
    In().MouseMove(x, y);
    return true;
  });
  // where() is not asked again: the press lands where the move left the mouse, even if the target
  // has moved since.
  Add("press at " + what, [this](int) {
    In().LeftButton(true);
    return true;
  });
  return Add("release at " + what, [this](int) {
    In().LeftButton(false);
    return true;
  });
}

ScreenDriver& ScreenDriver::MoveTo(int x, int y) {
  return MoveTo([x, y](int* px, int* py) {
    *px = x;
    *py = y;
  });
}

ScreenDriver& ScreenDriver::MoveTo(std::function<void(int*, int*)> where) {
  return Add("move to a point", [this, where](int) {
    int x = 0, y = 0;
    where(&x, &y);
    In().MouseMove(x, y);
    return true;
  });
}

ScreenDriver& ScreenDriver::Type(const std::string& text) {
  // Each byte becomes one step, which suits a single-byte code page; a multi-byte character would
  // be split. Empty text adds no step.
  for (char c : text) {
    const std::string one(1, c);
    Add("type " + one, [this, one](int) {
      In().Text(one);
      return true;
    });
  }
  return *this;
}

ScreenDriver& ScreenDriver::Key(int vk, const char* character) {
  // Copied into a string, so the caller's pointer need not last until the step runs.
  const std::string text = character ? character : "";
  return Add("key " + std::to_string(vk), [this, vk, text](int) {
    In().Key(vk, text);
    return true;
  });
}

ScreenDriver& ScreenDriver::Frames(int n) {
  // spent starts at 0, so for n = 3 the calls see 0, 1 and 2 and the third ends the wait. Any n
  // below 2 still takes one frame.
  return Add("wait " + std::to_string(n) + " frames", [n](int spent) { return spent + 1 >= n; });
}

ScreenDriver& ScreenDriver::WaitForScreen(const std::string& name) {
  return Add("screen " + name, [name](int) { return Screen() == name; });
}

ScreenDriver& ScreenDriver::WaitForControl(uint32_t id) {
  return Add("control " + std::to_string(id), [id](int) {
    int x = 0, y = 0;
    return ControlCentre(id, &x, &y);
  });
}

ScreenDriver& ScreenDriver::WaitUntil(const std::string& what, std::function<bool()> condition) {
  return Add(what, [condition](int) { return condition(); });
}

ScreenDriver& ScreenDriver::Do(std::function<void()> action) {
  return Add("action", [action](int) {
    action();
    return true;
  });
}

ScreenDriver& ScreenDriver::Open(std::function<void()> action) {
  return Add(
      "open",
      [action](int) {
        action();
        return true;
      },
      true);
}

void ScreenDriver::Frame() {
  // Counted before the early return, so frames inside a running step and after a failure are
  // included.
  ++frames_;
  if (inStep_ || steps_.empty() || !failure_.empty()) return;
  if (steps_.front().detached) {
    // Its loop calls Frame again: the next steps run there.
    Step step = std::move(steps_.front());
    // Moved out and removed before it runs, because nested frames work on the same queue. inStep_
    // stays false to let them in, and the local copy keeps the closure alive until the action
    // returns. Nothing is updated afterwards, since the nested frames may have advanced the queue
    // and spent_.
    steps_.pop_front();
    spent_ = 0;
    step.run(0);
    return;
  }
  // A step that runs frames of its own (a Do that runs the machine) is not
  // entered again from them.
  Step& step = steps_.front();
  inStep_ = true;
  // The step may queue more steps while it runs: push_back on a deque leaves the reference to the
  // front valid.
  const bool done = step.run(spent_);
  inStep_ = false;
  if (done) {
    if (std::getenv("SCREEN_DRIVER_TRACE"))
      std::fprintf(stderr, "frame %d: %s (screen %s)\n", frames_, step.what.c_str(), Screen().c_str());
    steps_.pop_front();
    spent_ = 0;
    return;
  }
  // With patience 1500, the 1501st unfinished try fails the driver, so Frames(1501) still
  // completes and Frames(1502) does not.
  if (++spent_ > patience_) {
    // Built before the clear, which destroys the step that the reference names.
    failure_ = "gave up waiting for: " + step.what + " (screen \"" + Screen() + "\")";
    steps_.clear();
  }
}
