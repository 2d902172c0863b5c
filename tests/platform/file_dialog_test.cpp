// File dialogs: headless answers checked as outside input, and the host tools
// started with an argument list (fake tools on PATH stand in for zenity and
// kdialog).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "pf/file_dialog.h"
#include "pf/fs.h"
#include "pf/headless.h"
#include "platform/backend/posix/file_chooser.h"
#include "tests/support/platform/temp_folder.h"

namespace {

using pf::headless::Channel;

// Tests the file dialogs at two levels. With the headless back end, an answer is queued, the
// dialog call checks it as a path, and either copies it into the caller's buffer or leaves the
// buffer alone; the log records each call. With the host tools, small shell scripts take the place
// of the real programs, note their arguments and print a path, and the chooser's reading of output
// and exit code is checked.
struct Dialog {
  char file[300] = "Machine.pim";
  pf::dlg::FileDialog d;
  explicit Dialog(uint32_t flags, uint32_t size = 300) {
    d.filterName = "Blimbles";
    d.filterPattern = "*.pim";
    d.title = "Ouvrir";
    d.initialFolder = "C:\\Blimbles";
    // Points into this same object, so a Dialog must stay where it was built: a copy would still
    // write to the first one's buffer.
    d.file = file;
    // May be given smaller than the real buffer, to test the length limit without risk of
    // overrunning the array.
    d.fileSize = size;
    d.flags = flags;
  }
};

constexpr uint32_t kOpen = pf::dlg::kFileMustExist | pf::dlg::kPathMustExist;

TEST(FileDialog, HeadlessAnswersAreLoggedAndCopied) {
  pf::headless::Reset();
  // The file has to exist before the call, since an open with kFileMustExist refuses an answer
  // that names nothing.
  ASSERT_TRUE(pf::fs::ReplaceFileContents("C:\\Blimbles\\Mine.pim", "x"));
  pf::headless::QueueFileDialogAnswer("C:\\Blimbles\\Mine.pim");
  Dialog open(kOpen);
  ASSERT_TRUE(pf::dlg::GetOpenFileName(open.d));
  EXPECT_STREQ(open.file, "C:\\Blimbles\\Mine.pim");
  // Empty queue: cancelled; a queued cancel too.
  Dialog save(pf::dlg::kPathMustExist);
  EXPECT_FALSE(pf::dlg::GetSaveFileName(save.d));
  pf::headless::QueueFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(pf::dlg::GetSaveFileName(save.d));
  // Neither form of cancel may touch the name the caller put in.
  EXPECT_STREQ(save.file, "Machine.pim");
  const auto& log = pf::headless::Log(Channel::FileDialog);
  ASSERT_EQ(log.size(), 3u);
  // The fourth field is the name the buffer held before the call, although the buffer has the
  // answer by now.
  EXPECT_EQ(log[0], "open|Ouvrir|C:\\Blimbles|Machine.pim|Blimbles|*.pim|C:\\Blimbles\\Mine.pim");
  EXPECT_EQ(log[1], "save|Ouvrir|C:\\Blimbles|Machine.pim|Blimbles|*.pim|(cancel)");
}

TEST(FileDialog, AnswersThatAreNotPlainPathsAreRefused) {
  pf::headless::Reset();
  ASSERT_TRUE(pf::fs::ReplaceFileContents("C:\\Blimbles\\Mine.pim", "x"));
  ASSERT_TRUE(pf::fs::CreateFolder("C:\\Blimbles\\Dir.pim"));
  struct Case {
    const char* answer;
    bool save;
    bool accepted;
    // Room in characters, with the closing zero included. The path in the last two cases has 20
    // characters, so 20 is too small and 21 just fits.
    uint32_t size = 300;
  } cases[] = {
      {"C:\\Blimbles\\Mine.pim", false, true},
      {"C:\\Blimbles\\New.pim", true, true},      // a save may name a new file
      {"C:\\Blimbles\\New.pim", false, false},    // an open may not
      {"C:\\Missing\\New.pim", true, false},      // its folder must exist
      {"C:\\Blimbles\\Dir.pim", false, false},    // a folder is no file
      {"C:\\Blimbles\\Dir.pim", true, false},
      {"Mine.pim", false, false},                 // relative
      {"C:Mine.pim", false, false},
      {"C:\\Blimbles\\..\\Blimbles\\Mine.pim", false, false},
      {"C:\\Blimbles\\.\\Mine.pim", false, false},
      {"C:\\Blimbles\\\\Mine.pim", false, false},
      {"C:\\Blimbles\\", true, false},
      {"C:\\Blimbles\\*.pim", true, false},
      {"C:\\Blimbles\\a?.pim", true, false},
      {"C:\\Blimbles\\a\"b.pim", true, false},
      {"C:\\Blimbles\\a\nb.pim", true, false},
      {"C:\\Blimbles\\a\x7f.pim", true, false},
      {"C:\\Blimbles\\a/b.pim", true, false},
      {"C:\\Blimbles\\x.", true, false},
      {"C:\\Blimbles\\Mine.pim", false, false, 20},  // no room for the zero
      {"C:\\Blimbles\\Mine.pim", false, true, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each pass queues one answer and makes one call, so a refused answer must leave the queue
    // too, or the next case would get it.
    pf::headless::QueueFileDialogAnswer(std::string(c.answer));
    Dialog dlg(c.save ? pf::dlg::kPathMustExist : kOpen, c.size);
    const bool got = c.save ? pf::dlg::GetSaveFileName(dlg.d) : pf::dlg::GetOpenFileName(dlg.d);
    EXPECT_EQ(got, c.accepted);
    // A refusal looks like a cancel to the caller: false, and the old name still in place.
    EXPECT_STREQ(dlg.file, c.accepted ? c.answer : "Machine.pim");
  }
}

// Fake tools: each writes its arguments, one a line, and answers as told.
class FakeTools : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (path) oldPath_ = path;
    // PATH is replaced, not extended, so a real zenity or kdialog on the host cannot be found by
    // mistake.
    setenv("PATH", folder_.Path().c_str(), 1);
  }
  void TearDown() override {
    if (oldPath_) setenv("PATH", oldPath_->c_str(), 1);
  }
  // Calling it again with the same name replaces the script. The quoted "$@" keeps an argument
  // with spaces on one line, which is what lets Args show where each argument begins and ends.
  void Tool(const std::string& name, const std::string& body) {
    const std::string file = (folder_ / name).string();
    std::ofstream(file) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (folder_ / (name + ".args")).string()
                        << "'\n" << body << "\n";
    // The stream above is a temporary and is closed by now, so the script is complete before it
    // can be run.
    chmod(file.c_str(), 0755);
  }
  // Gives an empty string when the tool was never started.
  std::string Args(const std::string& name) {
    std::ifstream in(folder_ / (name + ".args"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  pf::backend::FileDialogRequest Request() {
    pf::backend::FileDialogRequest r;
    r.save = true;
    r.overwritePrompt = true;
    r.titleUtf8 = "Enregistrer";
    r.filterNameUtf8 = "Blimbles";
    r.filterPattern = "*.pim";
    r.folderHost = "/home/u/Home made";
    // The name holds a command substitution. Were the request ever passed through a shell, the
    // file "pwned" would appear; as a plain argument it stays text.
    r.fileUtf8 = "$(touch " + (folder_ / "pwned").string() + "); x.pim";
    return r;
  }
  host_fixture::TempFolder folder_{"blimbles-chooser"};
  // Optional, to tell an unset PATH from an empty one.
  std::optional<std::string> oldPath_;
};

TEST_F(FakeTools, ZenityGetsEachArgumentAsItStands) {
  Tool("zenity", "sleep 0.2; echo '/home/u/Home made/a b.pim'");
  int idles = 0;
  auto answer = pf::posix::RunFileChooser(Request(), [&] { ++idles; });
  ASSERT_TRUE(answer.chosen);
  EXPECT_FALSE(answer.windowsForm);
  // The line end printed by echo is cut off, while the spaces inside the path stay.
  EXPECT_EQ(answer.path, "/home/u/Home made/a b.pim");
  EXPECT_EQ(Args("zenity"), "--file-selection\n--save\n--confirm-overwrite\n--title=Enregistrer\n"
                            "--filename=/home/u/Home made/$(touch " + (folder_ / "pwned").string() +
                                "); x.pim\n--file-filter=Blimbles | *.pim\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "pwned"));
  EXPECT_GT(idles, 0);  // the frame is shown again while the tool runs
}

TEST_F(FakeTools, KdialogWhenZenityIsMissing) {
  Tool("kdialog", "echo /tmp/k.pim");
  auto r = Request();
  // The overwrite prompt is still set in the request, but the arguments below show that it has no
  // effect on an open.
  r.save = false;
  r.fileUtf8 = "x.pim";
  // The idle callback may be null.
  auto answer = pf::posix::RunFileChooser(r, nullptr);
  ASSERT_TRUE(answer.chosen);
  EXPECT_EQ(answer.path, "/tmp/k.pim");
  // The filter is pattern first and then name, the reverse of the order zenity gets.
  EXPECT_EQ(Args("kdialog"), "--title\nEnregistrer\n--getopenfilename\n/home/u/Home made/x.pim\n*.pim|Blimbles\n");
}

TEST_F(FakeTools, CancelFailureOrNoToolChoosesNothing) {
  // Has to come first: the folder on PATH is still empty, and each later step leaves a tool in it.
  EXPECT_FALSE(pf::posix::RunFileChooser(Request(), nullptr).chosen);  // no tool at all
  Tool("zenity", "exit 1");  // cancel
  EXPECT_FALSE(pf::posix::RunFileChooser(Request(), nullptr).chosen);
  // The exit code is decisive; a path that was printed counts only when the tool ends with 0.
  Tool("zenity", "echo /tmp/x.pim; exit 5");  // failed, even with output
  EXPECT_FALSE(pf::posix::RunFileChooser(Request(), nullptr).chosen);
  // Success without a path is treated like a cancel, not as an empty file name.
  Tool("zenity", "exit 0");  // nothing said
  EXPECT_FALSE(pf::posix::RunFileChooser(Request(), nullptr).chosen);
}

}  // namespace
