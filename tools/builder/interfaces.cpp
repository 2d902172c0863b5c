// Interfaces: data/interfaces/<Name>.json becomes "<Name>.gki" (the controls,
// by the interface writer of the tools), "<Name>.gka" (one sequence per
// control that shows a picture) and "<Name>.gkb" (the pictures).
//
// A control: {"id", "kind", "at": [x, y], "size": [w, h], "flags": [...],
// "behaviour": [...], "tab": n, "sounds": [4 ids], and what it shows}. Kinds:
// "user" (0), "push" (12), "text" (13, a read-only text box, its "value"
// the text it starts with, "words" breaking its lines between words). What a control
// shows: "panel" (a framed dialog background, with an optional "title";
// "open": the frame alone, for a frame drawn over a text),
// "button" ({"style": "first" | "second", "label": text}: its frames follow
// the behaviour), "professor" (the professor's face, ten mouth frames), or
// "frames" (pictures drawn from shapes, or {"svg": file, "layer": id, "from":
// [x, y], "size": [w, h]} cut from an SVG source at the control's size), or
// "sequences" ([{"id": n, "frames": [...] or "button": {...}, "table": name}]: several
// sequences with the ids given, the control starting in the first; a "table"
// puts that sequence's pictures in a bitmap table of its own, "<name>.gkb").
// More kinds: "edit" (11, an edit box; "lines": several lines, "readOnly":
// made editable by the code that wants it, "notify": every key reported,
// "digits": digits only), "list" (9, a string list box, with optional
// "columns": widths of the columns a tab starts, and "highlight": the selected
// row's background, else its "colour") and "scroll" (10, a scroll bar with its
// "buddy" id, none for a slider, "collapse": hidden while the list needs none,
// and, in "parts", the pictures of its back and forward arrows, thumb and
// track, each {"at": [x, y] within the bar, "size", "frames"}; "horizontal"
// lays it down as a slider). A "mask" at the top makes an 8-bit table
// "<name>.gkb" whose bitmap 0 holds each listed control's value over its
// rectangle. "anims" at the top makes animations of their own: {"name",
// "size": [w, h], "frames": [...]} gives "<name>.gka" (one sequence, id 1, the
// frames at (0, 0)) and "<name>.gkb".
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "engine/graphics/bitmaptable.h"
#include "engine/graphics/geometry.h"
#include "engine/graphics/font.h"
#include "tests/support/graphics/gka_writer.h"
#include "tools/builder/builder.h"
#include "tools/builder/look.h"
#include "tools/builder/pictures.h"
#include "tools/gki_writer.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

// Hotspot flags and push-button behaviours by name.
const std::map<std::string, uint32_t> kFlags = {
    {"track", 0x1},      {"hidden", 0x4},   {"disabled", 0x8},    {"default", 0x10},
    {"cancel", 0x20},    {"erase", 0x40},   {"focusable", 0x80},  {"releaseMe", 0x200},
    {"noTracking", 0x400}, {"everyFrame", 0x800},
};
const std::map<std::string, uint32_t> kBehaviours = {
    {"toggle", 0x01}, {"radio", 0x02}, {"threeState", 0x04}, {"hover", 0x08},
    {"animated", 0x10}, {"repeat", 0x20}, {"extraPresses", 0x40},
};
// Ids the game keeps for itself: a dialog's background, the message dialog,
// the launcher.
// 32000-32011 are the launcher's, which only its own interface uses.
bool ReservedId(int64_t id, const std::string& name) {
  return id == 100 || (id >= 999998 && id <= 1000001) || (id >= 32000 && id <= 32011 && name != "AutoPlay");
}

uint32_t Bits(const Json* list, const std::map<std::string, uint32_t>& names) {
  uint32_t bits = 0;
  if (!list) return bits;
  for (const Json& n : list->Items()) {
    const auto it = names.find(n.Str());
    if (it == names.end()) n.Fail("unknown name \"" + n.Str() + "\"");
    bits |= it->second;
  }
  return bits;
}

uint32_t ColourValue(const Json& v) {
  const Rgb c = ParseColour(v);
  return 0x1000000u | (uint32_t{c.b} << 16) | (uint32_t{c.g} << 8) | c.r;
}

struct Look {
  std::unique_ptr<JsonDocument> doc;
  const Json* panel = nullptr;
  const Json* fill = nullptr;
  const Json* buttons = nullptr;
};

GKFont* NeedFont(const Json& at, const std::string& name, std::map<std::string, GKFont*>& fonts) {
  auto it = fonts.find(name);
  if (it != fonts.end()) return it->second;
  GKFont* f = GKFont::Load(name.c_str());
  if (!f) at.Fail("the font \"" + name + "\" is not made by data/fonts");
  fonts[name] = f;
  return f;
}

Canvas Panel(const Look& look, const Json& what, int w, int h, std::map<std::string, GKFont*>& fonts) {
  what.AllowKeys({"title", "font", "colour", "open"});
  constexpr float kBand = 22;
  Canvas c(w, h);
  // An open panel is its frame alone: it frames what is drawn under it.
  if (!(what.Find("open") && what.Get("open").Bool())) c.Paste(DrawPanelFill(*look.fill, w - 24, h - 24), 12, 12);
  c.Paste(DrawPanelFrame(*look.panel, w, h, kBand, kBand, kBand, kBand), 0, 0);
  if (const Json* title = what.Find("title")) {
    const std::string font = what.Find("font") ? what.GetStr("font") : "Generic.gkf";
    const Rgba colour = what.Find("colour") ? ToRgba(ParseColour(what.Get("colour"))) : Rgba{0.12f, 0.16f, 0.22f, 1};
    DrawLabel(c, *NeedFont(what, font, fonts), title->Text(), static_cast<float>(w) / 2, kBand + 18, colour);
  }
  return c;
}

// Frames of a push button by its behaviour: up first and down last, with
// hover frames after each.
std::vector<Canvas> Button(const Look& look, const Json& what, uint32_t behaviour, int w, int h,
                           std::map<std::string, GKFont*>& fonts) {
  what.AllowKeys({"style", "label", "font"});
  const Json& style = look.buttons->Get(what.GetStr("style"));
  const std::string label = what.Get("label").Text();
  GKFont* font = NeedFont(what, what.Find("font") ? what.GetStr("font") : "Generic.gkf", fonts);
  if (font->GetTextWidth(label.c_str(), -1, false) > w - 24) what.Get("label").Fail("the label is wider than its button");
  auto frame = [&](const char* state, int index, const Rgba& ink) {
    Canvas c = DrawPillButton(style.Get(state), style.Get("outline"), index, w, h);
    DrawLabel(c, *font, label, static_cast<float>(w) / 2, 4 + (h - 15) / 2.0f + (index == 1 ? 2 : 0), ink);
    return c;
  };
  const Rgba ink{0, 0, 0, 1}, pressed{0.39f, 0.39f, 0.39f, 1};
  // Radio and toggle buttons' states 0 and 1 take the up and down frames.
  if (behaviour & ~uint32_t{0x0B}) what.Fail("button pictures are made for plain, toggle, radio and hover buttons only");
  if (behaviour & 0x08) return {frame("up", 0, ink), frame("third", 2, ink), frame("down", 1, pressed), frame("down", 1, pressed)};
  return {frame("up", 0, ink), frame("down", 1, pressed)};
}

// The professor: ten frames whose mouth opens from frame 9 (closed) to frame
// 1 (wide); frame 0 is his face at rest.
std::vector<Canvas> Professor(const Json& what, int w, int h) {
  what.AllowKeys({"skin", "hair", "coat"});
  const Rgba skin = ToRgba(ParseColour(what.Get("skin"))), hair = ToRgba(ParseColour(what.Get("hair")));
  const Rgba coat = ToRgba(ParseColour(what.Get("coat")));
  auto flat = [](const Rgba& c) {
    Paint p;
    p.kind = Paint::kFlat;
    p.from = c;
    return p;
  };
  const Paint dark = flat(Rgba{0.15f, 0.1f, 0.08f, 1});
  std::vector<Canvas> frames;
  const float cx = w / 2.0f, s = std::min(w, h) / 100.0f;
  for (int k = 0; k < 10; ++k) {
    const float open = k == 0 ? 0.0f : std::pow((9 - k) / 8.0f, 1.5f);
    Canvas c(w, h);
    DrawShape(c, Drawn{MakeRect(cx - 38 * s, 78 * s, 76 * s, 30 * s, 14 * s), flat(coat), dark, 1.2f, false});
    DrawShape(c, Drawn{MakeEllipse(cx, 46 * s, 30 * s, 34 * s), flat(skin), dark, 1.2f, false});
    for (float side : {-1.0f, 1.0f})
      DrawShape(c, Drawn{MakeEllipse(cx + side * 29 * s, 40 * s, 9 * s, 13 * s), flat(hair), {}, 1, false});
    for (float side : {-1.0f, 1.0f}) {
      DrawShape(c, Drawn{MakeEllipse(cx + side * 12 * s, 40 * s, 8 * s, 8 * s), flat(Rgba{1, 1, 1, 0.9f}), dark, 1.4f, false});
      DrawShape(c, Drawn{MakeEllipse(cx + side * 12 * s, 41 * s, 2.4f * s, 2.4f * s), dark, {}, 1, false});
    }
    DrawShape(c, Drawn{MakeLine(cx - 4 * s, 40 * s, cx + 4 * s, 40 * s, 1.4f), dark, {}, 1, false});
    // The mouth below a small moustache.
    const float mh = 1.5f * s + open * 10 * s;
    DrawShape(c, Drawn{MakeEllipse(cx, 64 * s + mh / 2, 8 * s + open * 3 * s, mh), flat(Rgba{0.45f, 0.1f, 0.1f, 1}), dark,
                       1.0f, false});
    DrawShape(c, Drawn{MakeEllipse(cx, 58 * s, 13 * s, 3.5f * s), flat(hair), {}, 1, false});
    frames.push_back(std::move(c));
  }
  return frames;
}

// A text or edit box's font, ink and length (a clear background).
gk_tools::GkiEdit EditOf(const Json& t, std::map<std::string, GKFont*>& fonts, int64_t maxLength) {
  gk_tools::GkiEdit e;
  e.fontKind = 3;
  e.font = t.GetStr("font");
  NeedFont(t, e.font, fonts);
  e.style = 0;
  e.maxLength = static_cast<uint32_t>(t.GetInt("maxLength", 1, 65535, maxLength));
  e.colours[0] = ColourValue(t.Get("colour"));
  e.colours[1] = 0xFFFFFFFF;
  return e;
}

Canvas SvgCell(const std::string& data, const Json& f, int w, int h) {
  f.AllowKeys({"svg", "layer", "from", "size"});
  SvgFrame svg;
  svg.file = f.GetStr("svg");
  svg.width = w;
  svg.height = h;
  if (const Json* size = f.Find("size")) {
    const auto& items = size->Items();
    if (items.size() != 2) size->Fail("\"size\" is [w, h]");
    svg.width = static_cast<int>(items[0].Int(1, 2000));
    svg.height = static_cast<int>(items[1].Int(1, 2000));
  }
  if (const Json* from = f.Find("from")) {
    const auto& items = from->Items();
    if (items.size() != 2) from->Fail("\"from\" is [x, y]");
    svg.fromX = static_cast<float>(items[0].Number());
    svg.fromY = static_cast<float>(items[1].Number());
  }
  if (const Json* l = f.Find("layer")) svg.layer = l->Text();
  return RenderSvg(data, svg, f);
}

std::vector<Canvas> Pictures(const std::string& data, const Json& list, int w, int h) {
  std::vector<Canvas> out;
  for (const Json& picture : list.Items())
    out.push_back(picture.Find("svg") ? SvgCell(data, picture, w, h) : Render(ReadPicture(picture, 1600)));
  return out;
}

// An 8-bit table of one bitmap: each listed control's value over its rectangle.
void AddMask(DataSet& set, const Json& mask, const std::map<int64_t, GKRect>& rects) {
  mask.AllowKeys({"name", "size", "values"});
  const std::string name = mask.GetStr("name") + ".gkb";
  const auto& size = mask.Get("size").Items();
  if (size.size() != 2) mask.Get("size").Fail("\"size\" is [w, h]");
  const int w = static_cast<int>(size[0].Int(1, 1600)), h = static_cast<int>(size[1].Int(1, 1200));
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h, 0);
  for (const Json& v : mask.Get("values").Items()) {
    v.AllowKeys({"id", "value"});
    const auto it = rects.find(v.GetInt("id", 1, 0x7FFFFFFF));
    if (it == rects.end()) v.Get("id").Fail("no control has this id");
    const uint8_t value = static_cast<uint8_t>(v.GetInt("value", 0, 255));
    const GKRect& r = it->second;
    for (int y = std::max(0, r.y); y < std::min(h, r.y + r.h); ++y)
      for (int x = std::max(0, r.x); x < std::min(w, r.x + r.w); ++x) pixels[static_cast<size_t>(y) * w + x] = value;
  }
  GKBitmapTable table;
  if (!table.Create(1, 1, false) || !table.SetCell(0, w, h, pixels.data(), pixels.size()))
    mask.Fail(name + ": the mask cell was refused");
  if (table.WriteGKB(name.c_str(), 3) != 1) mask.Fail(name + ": the table writer failed");
  set.AddFromWork(name);
}

// An animation apart from the interface's: one sequence of frames at (0, 0).
void AddOwnAnim(DataSet& set, const Json& a, const std::string& data) {
  a.AllowKeys({"name", "size", "frames"});
  const std::string name = a.GetStr("name");
  const auto& size = a.Get("size").Items();
  if (size.size() != 2) a.Get("size").Fail("\"size\" is [w, h]");
  const int w = static_cast<int>(size[0].Int(1, 800)), h = static_cast<int>(size[1].Int(1, 600));
  std::vector<Canvas> cells = Pictures(data, a.Get("frames"), w, h);
  if (cells.empty()) a.Get("frames").Fail("an animation needs frames");
  fixture::GkaAnim anim;
  anim.tags[1] = name + ".gkb";
  anim.width = static_cast<uint16_t>(w);
  anim.height = static_cast<uint16_t>(h);
  anim.sequences.push_back(fixture::GkaSequence{0, 1});
  for (size_t i = 0; i < cells.size(); ++i) {
    fixture::GkaFrame frame;
    frame.w = static_cast<int16_t>(cells[i].Width());
    frame.h = static_cast<int16_t>(cells[i].Height());
    frame.ops = fixture::gka::Draw(1, static_cast<int32_t>(i), 0, 0);
    anim.frames.push_back(frame);
  }
  AddTable(set, name + ".gkb", cells, false);
  const std::vector<uint8_t> gka = fixture::WriteGka(anim);
  set.Add(name + ".gka", std::string(gka.begin(), gka.end()));
}

void BuildInterface(const std::string& path, const Look& look, DataSet& set, std::map<std::string, GKFont*>& fonts,
                    const std::string& data) {
  auto doc = JsonDocument::Load(path);
  const Json& root = doc->Root();
  root.AllowKeys({"controls", "sounds", "mask", "anims"});
  const std::string name = fs::path(path).stem().string();
  gk_tools::GkiFile file;
  file.animName = name + ".gka";
  if (const Json* sounds = root.Find("sounds")) {
    file.defaultSounds.clear();
    for (const Json& s : sounds->Items()) file.defaultSounds.push_back(static_cast<int16_t>(s.Int(-1, 9999)));
    if (file.defaultSounds.size() != 4) sounds->Fail("four event sounds are needed (0: the game's own, -1: none)");
  }
  fixture::GkaAnim anim;
  anim.tags[1] = name + ".gkb";
  std::vector<Canvas> cells;
  // Sequences whose pictures go to a table of their own: table -> cells.
  std::map<std::string, std::vector<Canvas>> ownTables;
  std::map<std::string, uint16_t> tableTags;
  std::map<int64_t, GKRect> rects;
  std::set<int64_t> explicitSequences;
  for (const Json& c : root.Get("controls").Items())
    if (const Json* seqs = c.Find("sequences"))
      for (const Json& q : seqs->Items()) explicitSequences.insert(q.GetInt("id", 1, 65535));
  uint16_t nextSequence = 1;
  auto newSequence = [&] {
    while (explicitSequences.count(nextSequence)) ++nextSequence;
    return nextSequence++;
  };
  std::set<int64_t> ids;
  int tab = 0;
  int animW = 0, animH = 0;
  for (const Json& c : root.Get("controls").Items()) {
    c.AllowKeys({"id", "kind", "at", "size", "flags", "behaviour", "tab", "sounds", "panel", "button", "professor",
                 "frames", "text", "sequences", "edit", "list", "scroll"});
    const int64_t id = c.GetInt("id", 1, 0x7FFFFFFF);
    if (ReservedId(id, name)) c.Get("id").Fail("id " + std::to_string(id) + " is kept for the game's own controls");
    if (!ids.insert(id).second) c.Get("id").Fail("id " + std::to_string(id) + " is given twice");
    const std::string kind = c.GetStr("kind");
    gk_tools::GkiControl control;
    gk_tools::GkiButtonRecord& b = control.button;
    b.id = static_cast<uint32_t>(id);
    const auto& at = c.Get("at").Items();
    const auto& size = c.Get("size").Items();
    if (at.size() != 2 || size.size() != 2) c.Fail("\"at\" and \"size\" are [x, y] and [w, h]");
    b.x = static_cast<int16_t>(at[0].Int(-800, 1600));
    b.y = static_cast<int16_t>(at[1].Int(-600, 1200));
    b.w = static_cast<uint16_t>(size[0].Int(0, 1600));
    b.h = static_cast<uint16_t>(size[1].Int(0, 1200));
    b.flags = Bits(c.Find("flags"), kFlags);
    const uint32_t behaviour = Bits(c.Find("behaviour"), kBehaviours);
    if (const Json* t = c.Find("tab"))
      b.tabOrder = static_cast<uint16_t>(t->Int(0, 65535));
    else if (b.flags & 0x80)
      b.tabOrder = static_cast<uint16_t>(++tab);
    if (const Json* s = c.Find("sounds")) {
      const auto& items = s->Items();
      if (items.size() != 4) s->Fail("four event sounds are needed");
      for (int k = 0; k < 4; ++k) b.sounds[k] = static_cast<int16_t>(items[k].Int(-1, 9999));
    }
    std::vector<Canvas> frames;
    if (kind == "user") {
      control.type = 0;
    } else if (kind == "push") {
      control.type = 12;
      control.extension = gk_tools::GkiPushExtension(behaviour);
    } else if (kind == "text") {
      control.type = 13;
      const Json& t = c.Get("text");
      t.AllowKeys({"font", "colour", "align", "lines", "words", "maxLength", "value"});
      gk_tools::GkiEdit e = EditOf(t, fonts, 399);
      if (const Json* v = t.Find("value")) e.text = v->Text();
      e.style = 0x2;  // read-only
      const std::string align = t.Find("align") ? t.GetStr("align") : "left";
      if (align == "centre")
        e.style |= 0x10;
      else if (align == "right")
        e.style |= 0x8;
      else if (align != "left")
        t.Get("align").Fail("align is \"left\", \"centre\" or \"right\"");
      if (t.Find("lines") && t.Get("lines").Bool()) e.style |= 0x4;
      if (t.Find("words") && t.Get("words").Bool()) e.style |= 0x80;  // lines break between words
      control.extension = gk_tools::GkiEditExtension(e);
    } else if (kind == "edit") {
      control.type = 11;
      const Json& t = c.Get("edit");
      t.AllowKeys({"font", "colour", "maxLength", "lines", "readOnly", "notify", "digits"});
      gk_tools::GkiEdit e = EditOf(t, fonts, 20);
      // Several lines wrap at whole words.
      if (t.Find("lines") && t.Get("lines").Bool()) e.style |= 0x4 | 0x80;
      if (t.Find("readOnly") && t.Get("readOnly").Bool()) e.style |= 0x2;
      e.left = e.right = 6;
      e.top = 4;
      // "notify": every key reports; "digits": digits only.
      if (t.Find("notify") && t.Get("notify").Bool()) e.style |= 0x20;
      if (t.Find("digits") && t.Get("digits").Bool()) e.style |= 0x2000;
      control.extension = gk_tools::GkiEditExtension(e);
    } else if (kind == "list") {
      control.type = 9;
      const Json& t = c.Get("list");
      t.AllowKeys({"font", "colour", "selected", "highlight", "itemHeight", "columns"});
      const std::string font = t.GetStr("font");
      NeedFont(t, font, fonts);
      gk_tools::GkiColourPair pairs[5];
      pairs[0].text = ColourValue(t.Get("colour"));
      pairs[1].text = ColourValue(t.Get("selected"));
      pairs[1].background = ColourValue(t.Find("highlight") ? t.Get("highlight") : t.Get("colour"));
      std::vector<gk_tools::GkiColumn> columns;
      if (const Json* cols = t.Find("columns"))
        for (const Json& width : cols->Items())
          columns.push_back(gk_tools::GkiColumn{static_cast<uint32_t>(width.Int(1, 1600)), 0x3});  // fixed, no separator
      const std::vector<uint8_t> list =
          gk_tools::GkiListExtension(0, static_cast<uint32_t>(t.GetInt("itemHeight", 8, 200, 24)), 0, columns);
      control.extension = gk_tools::GkiStringListExtension(list, 3, pairs, 0, font);
    } else if (kind == "scroll") {
      control.type = 10;
      const Json& t = c.Get("scroll");
      t.AllowKeys({"buddy", "horizontal", "parts", "collapse"});
      // A horizontal slider's thumb rests on whole positions and goes back
      // when dragged off the bar.
      const bool slider = t.Find("horizontal") && t.Get("horizontal").Bool();
      const bool collapse = t.Find("collapse") && t.Get("collapse").Bool();
      const uint32_t style = slider ? 0x04u | 0x08u : collapse ? 0x1Au : 0u;  // collapse: smooth, snap back, collapse
      uint32_t parts[4] = {0, 0, 0, 0};
      // The four parts' pictures (back, forward, thumb, track), each placed
      // within the bar by "at", in a sequence of its own.
      if (const Json* list = t.Find("parts")) {
        const auto& items = list->Items();
        if (items.size() != 4) list->Fail("\"parts\" are back, forward, thumb and track");
        for (size_t k = 0; k < 4; ++k) {
          const Json& part = items[k];
          part.AllowKeys({"at", "size", "frames"});
          const auto& pat = part.Get("at").Items();
          const auto& psize = part.Get("size").Items();
          if (pat.size() != 2 || psize.size() != 2) part.Fail("\"at\" and \"size\" are [x, y] and [w, h]");
          const int px = static_cast<int>(pat[0].Int(0, 1600)), py = static_cast<int>(pat[1].Int(0, 1200));
          const int pw = static_cast<int>(psize[0].Int(1, 1600)), ph = static_cast<int>(psize[1].Int(1, 1200));
          const uint16_t sequence = newSequence();
          parts[k] = sequence;
          anim.sequences.push_back(fixture::GkaSequence{static_cast<uint16_t>(anim.frames.size()), sequence});
          for (Canvas& f : Pictures(data, part.Get("frames"), pw, ph)) {
            fixture::GkaFrame frame;
            frame.x = static_cast<int16_t>(b.x + px);
            frame.y = static_cast<int16_t>(b.y + py);
            frame.w = static_cast<int16_t>(f.Width());
            frame.h = static_cast<int16_t>(f.Height());
            frame.ops = fixture::gka::Draw(1, static_cast<int32_t>(cells.size()), 0, 0);
            anim.frames.push_back(frame);
            animW = std::max(animW, b.x + px + f.Width());
            animH = std::max(animH, b.y + py + f.Height());
            cells.push_back(std::move(f));
          }
        }
        b.dx = static_cast<int16_t>(-b.x);
        b.dy = static_cast<int16_t>(-b.y);
      }
      control.extension = gk_tools::GkiScrollBarExtension(
          style, static_cast<uint32_t>(t.GetInt("buddy", 0, 0x7FFFFFFF, 0)), 100, 1, parts);
    } else {
      c.Get("kind").Fail("a kind is \"user\", \"push\", \"text\", \"edit\", \"list\" or \"scroll\"");
    }
    rects[id] = GKRect(b.x, b.y, b.w, b.h);
    if (const Json* p = c.Find("panel")) frames.push_back(Panel(look, *p, b.w, b.h, fonts));
    if (const Json* p = c.Find("button")) {
      if (control.type != 12) p->Fail("button pictures belong to push buttons");
      frames = Button(look, *p, behaviour, b.w, b.h, fonts);
    }
    if (const Json* p = c.Find("professor")) frames = Professor(*p, b.w, b.h);
    if (const Json* f = c.Find("frames"))
      for (Canvas& picture : Pictures(data, *f, b.w, b.h)) frames.push_back(std::move(picture));
    if (const Json* seqs = c.Find("sequences")) {
      if (!frames.empty()) seqs->Fail("a control shows either \"sequences\" or one set of frames");
      bool first = true;
      for (const Json& q : seqs->Items()) {
        q.AllowKeys({"id", "frames", "table", "button"});
        const uint16_t sequence = static_cast<uint16_t>(q.GetInt("id", 1, 65535));
        if (first) b.sequence = sequence;
        first = false;
        anim.sequences.push_back(fixture::GkaSequence{static_cast<uint16_t>(anim.frames.size()), sequence});
        uint16_t tag = 1;
        std::vector<Canvas>* into = &cells;
        if (const Json* t = q.Find("table")) {
          const std::string table = t->Text() + ".gkb";
          if (!tableTags.count(table)) {
            tableTags[table] = static_cast<uint16_t>(2 + tableTags.size());
            anim.tags[tableTags[table]] = table;
          }
          tag = tableTags[table];
          into = &ownTables[table];
        }
        // A push button's sequence may show a labelled button of its own.
        std::vector<Canvas> pictures;
        if (const Json* p = q.Find("button")) {
          if (control.type != 12) p->Fail("button pictures belong to push buttons");
          pictures = Button(look, *p, behaviour, b.w, b.h, fonts);
        } else {
          pictures = Pictures(data, q.Get("frames"), b.w, b.h);
        }
        for (Canvas& f : pictures) {
          fixture::GkaFrame frame;
          frame.x = b.x;
          frame.y = b.y;
          frame.w = static_cast<int16_t>(f.Width());
          frame.h = static_cast<int16_t>(f.Height());
          frame.ops = fixture::gka::Draw(tag, static_cast<int32_t>(into->size()), 0, 0);
          anim.frames.push_back(frame);
          animW = std::max(animW, b.x + f.Width());
          animH = std::max(animH, b.y + f.Height());
          into->push_back(std::move(f));
        }
      }
      b.dx = static_cast<int16_t>(-b.x);
      b.dy = static_cast<int16_t>(-b.y);
    }
    if (control.type == 12 && frames.empty() && !c.Find("sequences")) c.Fail("a push button needs pictures");
    if (!frames.empty()) {
      // The control's sequence: its frames at the control's place, the
      // image drawn where the control is.
      b.sequence = newSequence();
      anim.sequences.push_back(fixture::GkaSequence{static_cast<uint16_t>(anim.frames.size()), b.sequence});
      for (Canvas& f : frames) {
        fixture::GkaFrame frame;
        frame.x = b.x;
        frame.y = b.y;
        frame.w = static_cast<int16_t>(f.Width());
        frame.h = static_cast<int16_t>(f.Height());
        frame.ops = fixture::gka::Draw(1, static_cast<int32_t>(cells.size()), 0, 0);
        anim.frames.push_back(frame);
        animW = std::max(animW, b.x + f.Width());
        animH = std::max(animH, b.y + f.Height());
        cells.push_back(std::move(f));
      }
      b.dx = static_cast<int16_t>(-b.x);
      b.dy = static_cast<int16_t>(-b.y);
    }
    file.controls.push_back(std::move(control));
  }
  if (file.controls.empty()) root.Get("controls").Fail("an interface needs controls");
  anim.width = static_cast<uint16_t>(animW);
  anim.height = static_cast<uint16_t>(animH);
  const std::vector<uint8_t> gki = gk_tools::WriteGki(file);
  set.Add(name + ".gki", std::string(gki.begin(), gki.end()));
  if (const Json* m = root.Find("mask")) AddMask(set, *m, rects);
  if (const Json* anims = root.Find("anims"))
    for (const Json& a : anims->Items()) AddOwnAnim(set, a, data);
  for (auto& [table, tableCells] : ownTables) AddTable(set, table, tableCells, false);
  if (!cells.empty() || !ownTables.empty()) {
    if (cells.empty()) cells.push_back(Canvas(1, 1));
    AddTable(set, name + ".gkb", cells, false);
    const std::vector<uint8_t> gka = fixture::WriteGka(anim);
    set.Add(name + ".gka", std::string(gka.begin(), gka.end()));
  }
}

}  // namespace

void BuildInterfaces(const std::string& data, DataSet& set) {
  const std::vector<std::string> sources = SourcesIn((fs::path(data) / "interfaces").string(), ".json");
  if (sources.empty()) return;
  Look look;
  look.doc = JsonDocument::Load((fs::path(data) / "generic" / "Generic.json").string());
  look.panel = &look.doc->Root().Get("panel");
  look.fill = &look.doc->Root().Get("fill");
  look.buttons = &look.doc->Root().Get("buttons");
  std::map<std::string, GKFont*> fonts;
  try {
    for (const std::string& path : sources) BuildInterface(path, look, set, fonts, data);
  } catch (...) {
    for (auto& [n, f] : fonts) f->Remove();
    throw;
  }
  for (auto& [n, f] : fonts) f->Remove();
}

}  // namespace builder
