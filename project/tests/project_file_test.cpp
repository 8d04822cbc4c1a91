/*
 * Exercises opening and saving project files through OpenProject and ProjectCommands: a byte-exact
 * round trip, refusals and their log and message texts, folders in place of files, external
 * entities, how nested and unreadable nodes are placed or skipped, refusal of a second open, and
 * saves that fail. Each test gets a fresh fixture holding a recording log, a temporary folder, a
 * scripted prompter, a workspace on the shared test catalog and a command set that saves into that
 * folder. Open writes the given text into the temporary folder and opens it, so the result, the
 * report and whatever the log and prompter captured can all be checked together.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "core/hex.h"
#include "core/text.h"
#include "project/file_commands.h"
#include "project/messages.h"
#include "project/project_file.h"
#include "project_fixture.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

using test::FixtureFolder;
using test::ReadBytes;
using test::RecordingLog;
using test::TempFolder;
using test::TestCatalog;

// A project file around the given Node elements.
std::string ProjectXml(const std::string& nodes, const std::string& monitoring = "500\" MonUpdateTime=\"500") {
  // The monitoring argument is spliced between the quotes of CommInterval, so it can close that
  // quote and carry a second attribute: "40\" MonUpdateTime=\"100" yields CommInterval="40"
  // MonUpdateTime="100".
  return "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<ProjectDef AppVersion=\"1.0.0.0\">\n"
         "<Project BusType=\"ModbusTCP\">\n<Monitoring CommInterval=\"" + monitoring + "\" />\n" + nodes +
         "</Project>\n</ProjectDef>\n";
}

// Result and report of one open; the result stays Unreadable until OpenProject sets it.
struct Opened {
  OpenResult result = OpenResult::Unreadable;
  OpenReport report;
};

class ProjectFileTest : public ::testing::Test {
 protected:
  // The file is written under the temporary folder first, and the returned path is what
  // OpenProject opens into ws_.
  Opened Open(const std::string& name, const std::string& text) {
    Opened o;
    o.result = OpenProject(ws_, temp_.Write(name, text), prompter_, &o.report);
    return o;
  }
  // Each module becomes "name@position", so one comparison checks the module order and the
  // position numbers together.
  std::vector<std::string> ModuleNames(const AdapterNode& na) {
    std::vector<std::string> names;
    for (const auto& m : na.Modules()) names.push_back(m->GetName() + "@" + std::to_string(m->PositionNumber()));
    return names;
  }

  RecordingLog log_;
  TempFolder temp_;
  ScriptedPrompter prompter_;
  // Every fixture workspace is built on the one catalog that TestCatalog loads once per test
  // program.
  ProjectWorkspace ws_{TestCatalog()};
  RecentFiles recent_;
  // Declared last because members are initialised in declaration order, and the command set is
  // handed ws_, prompter_, recent_ and the temporary folder's path.
  ProjectCommands commands_{ws_, prompter_, recent_, temp_.path(), "1.0.0.0"};
};

// Open a file and save it unchanged: the bytes are the same (declaration, CR LF,
// EUC-KR with references for what it cannot hold, escaping, hex order).
TEST_F(ProjectFileTest, RoundTripIsByteExact) {
  // The fixture is read as raw bytes, so the round-trip check below compares encoding, line ends
  // and escaping exactly.
  const std::string original = ReadBytes(FixtureFolder() / "roundtrip.kpj");
  // Guards against a missing fixture, which would read as empty and let an empty save compare
  // equal.
  ASSERT_FALSE(original.empty());
  const auto path = temp_.Write("plant.kpj", original);
  OpenReport report;
  ASSERT_EQ(OpenProject(ws_, path, prompter_, &report), OpenResult::Opened);
  ProjectNode& p = *report.project;
  // A project just read in full starts unmodified, and no message is shown.
  EXPECT_FALSE(p.Modified());
  EXPECT_TRUE(prompter_.shown.empty());
  EXPECT_EQ(p.comm_interval, 250);
  EXPECT_EQ(p.mon_update_time, 1000);
  // The comment mixes Korean, XML specials, a character outside EUC-KR and a line break, so each
  // is decoded from its escaped form.
  EXPECT_EQ(p.Comment(), "설비 A & B <1> \U0001F600\nsecond line");
  ASSERT_EQ(p.Adapters().size(), 2u);
  const AdapterNode& na = *p.Adapters()[0];
  EXPECT_EQ(na.GetName(), "Coupler \"A\" 입구");
  EXPECT_EQ(na.IpAddress(), "192.168.0.5");
  EXPECT_EQ(BytesToHex(*na.Memory("MON_INIT"), " "), "01 02 05");
  EXPECT_EQ(na.DiagnosisHistory(), (std::vector<std::string>{"diag-1", "diag & 2"}));
  EXPECT_EQ(ModuleNames(na), (std::vector<std::string>{"inputs@1", "outputs@2"}));
  EXPECT_EQ(p.Adapters()[1]->NodeAddress(), "7");

  // Saving an unmodified project still writes the file, and the bytes written must equal the
  // fixture's.
  ASSERT_EQ(commands_.OnFileSave(p), EditResult::Done);
  EXPECT_EQ(ReadBytes(path), original);
  // Saved where it was opened from, not to a new "plant.KPJ".
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "plant.KPJ"));
  // The saved path goes into the recent-files list as its only entry.
  EXPECT_EQ(recent_.Entries(), (std::vector<std::string>{path.string()}));
  EXPECT_EQ(log_.Matching(LogCategory::General, "Save project is completed. Path: " + path.string()).size(), 1u);
}

// Each case gives the expected log text, and also the start of the message box text, or an empty
// string when no box may be shown.
TEST_F(ProjectFileTest, ReaderRefusals) {
  struct Case {
    const char* what;
    std::string text;
    OpenResult result;
    std::string log;
    std::string box;
  };
  // All cases write to the same r.kpj, so this path is the one the expected log texts name.
  const std::string file = (temp_.path() / "r.kpj").string();
  const Case cases[] = {
      {"blank version", "<ProjectDef AppVersion=\"  \"><Project BusType=\"x\"/></ProjectDef>", OpenResult::UnsupportedVersion,
       "[Error Code: -1039] This version does not support the project that was created by version   . Project file: " + file,
       "This version does not support the project that was created by version   ."},
      {"no version", "<ProjectDef><Project BusType=\"x\"/></ProjectDef>", OpenResult::UnsupportedVersion,
       "[Error Code: -1039] This version does not support", "This version does not support"},
      {"no project element", "<ProjectDef AppVersion=\"0.9\"><Projekt/></ProjectDef>", OpenResult::NoProjectElement,
       "[Error Code: -4000] Node does not defined. Loc:/ProjectDef/Project. Func: OpenProject. xml file: " + file, ""},
      {"not XML", "<ProjectDef AppVersion=\"1\"><Project>", OpenResult::Unreadable,
       "[Error Code: -1027] Cannot open the file. Check if the file exists or using. XML File: " + file + ".",
       "Cannot open the file. Check if the file exists or using.\nXML File: " + file + "."},
  };
  // Each case uses a fresh log, prompter and workspace, so the counts below start from zero and a
  // refused open is seen to add no project.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingLog log;
    ScriptedPrompter prompter;
    ProjectWorkspace ws(TestCatalog());
    // Writing r.kpj again replaces the previous case's text.
    EXPECT_EQ(OpenProject(ws, temp_.Write("r.kpj", c.text), prompter), c.result);
    EXPECT_TRUE(ws.Projects().empty());
    // In the "no version" case only the start of the entry is given, so this count relies on
    // Matching accepting part of an entry. In the "blank version" case the two blanks of the
    // attribute appear as they stand, giving "version   .".
    EXPECT_EQ(log.Matching(LogCategory::Error, c.log).size(), 1u);
    if (c.box.empty()) {
      EXPECT_TRUE(prompter.Texts().empty());
    } else {
      ASSERT_EQ(prompter.Texts().size(), 1u);
      // rfind with position 0 tests that the shown text begins with the expected box text.
      EXPECT_EQ(prompter.Texts()[0].rfind(c.box, 0), 0u) << prompter.Texts()[0];
    }
  }
}

// A folder named like the project file once aborted the process on Open.
TEST_F(ProjectFileTest, FolderNamedLikeTheFileIsAnOpenFailure) {
  const std::filesystem::path folder = temp_.path() / "folder.kpj";
  std::filesystem::create_directories(folder);
  // A directory by the project's name gives Unreadable, not a crash, and no project is added.
  EXPECT_EQ(OpenProject(ws_, folder, prompter_), OpenResult::Unreadable);
  EXPECT_TRUE(ws_.Projects().empty());
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Error Code: -1027] Cannot open the file. Check if the file exists "
                                              "or using. XML File: " + folder.string() +
                                              ". Reason: Is a directory.").size(), 1u);
  // The reason text from the system ("Is a directory") is appended to both the log entry and the
  // single message.
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"Cannot open the file. Check if the file exists or using.\n"
                                                         "XML File: " + folder.string() + ". Reason: Is a directory."}));
}

TEST_F(ProjectFileTest, ExternalEntitiesAreNeverLoaded) {
  const auto secret = temp_.Write("secret.txt", "TOP-SECRET");
  // The DOCTYPE declares an external entity pointing at a real file, and the comment uses it.
  const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE ProjectDef [<!ENTITY x SYSTEM \"file://" +
                           secret.string() + "\">]>\n<ProjectDef AppVersion=\"1.0.0.0\"><Project BusType=\"ModbusTCP\">"
                           "<Comment>&x;</Comment></Project></ProjectDef>\n";
  // The file opens; the entity stays unresolved, so the comment is empty.
  Opened o = Open("e.kpj", text);
  // On failure the prompter's texts are printed, to show why the open was refused.
  ASSERT_EQ(o.result, OpenResult::Opened) << ::testing::PrintToString(prompter_.Texts());
  ASSERT_EQ(ws_.Projects().size(), 1u);
  // An empty comment shows the entity's target was never read into the project.
  EXPECT_EQ(ws_.Projects()[0]->Comment(), "");
}

// Folder nodes are flattened: the modules inside a folder join the enclosing adapter in file
// order, and a top-level folder can hold an adapter. The folder's own comment and the XML comment
// node are dropped.
TEST_F(ProjectFileTest, FolderContentGoesToTheEnclosingAdapter) {
  const std::string nodes =
      "<Node Category=\"NA\" ID=\"ZN-9001\" UserName=\"na\">\n"
      "<Node Category=\"SAI\" ID=\"ZA-3104\" UserName=\"a\"></Node>\n"
      "<Node Category=\"Folder\" ID=\"\" UserName=\"group\">\n"
      "<Comment>folder comment</Comment>\n"
      "<!-- a comment node -->\n"
      "<Node Category=\"SDO\" ID=\"ZD-2008\" UserName=\"b\"></Node>\n"
      "<Node Category=\"T_GRP_AI\" ID=\"ZA-3104\" UserName=\"c\"></Node>\n"
      "</Node>\n"
      "<Node Category=\"SAI\" ID=\"ZA-3104\" UserName=\"d\"></Node>\n"
      "<Comment>na comment</Comment>\n"
      "</Node>\n"
      "<Node Category=\"Folder\" ID=\"\" UserName=\"top\">\n"
      "<Node Category=\"ZNS\" ID=\"ZN-9002\" UserName=\"second\"></Node>\n"
      "</Node>\n";
  // A second project open with its selection elsewhere must not receive anything.
  ProjectNode* other = ws_.CreateProject("other", temp_.path(), "ModbusTCP");
  // The other project's adapter must stay empty, so placement has to follow the file's nesting and
  // not the workspace's current selection.
  AdapterNode* other_na = ws_.CreateAdapter(*other, "ZN-9001", "x");
  Opened o = Open("f.kpj", ProjectXml(nodes));
  ASSERT_EQ(o.result, OpenResult::Opened);
  EXPECT_EQ(o.report.skipped_nodes, 0);
  const ProjectNode& p = *o.report.project;
  ASSERT_EQ(p.Adapters().size(), 2u);
  // a, b, c and d take positions 1 to 4 in file order, even though b and c sit inside a folder.
  EXPECT_EQ(ModuleNames(*p.Adapters()[0]), (std::vector<std::string>{"a@1", "b@2", "c@3", "d@4"}));
  EXPECT_EQ(p.Adapters()[0]->Comment(), "na comment");
  EXPECT_EQ(p.Adapters()[1]->GetName(), "second");
  // The adapter inside the top folder is the second adapter, so it gets position 2.
  EXPECT_EQ(p.Adapters()[1]->PositionNumber(), 2);
  EXPECT_TRUE(other_na->Modules().empty());
  // Nothing was skipped, so the open leaves the project unmodified.
  EXPECT_FALSE(p.Modified());
}

TEST_F(ProjectFileTest, NodesThatCannotBeCreatedAreSkippedAndReported) {
  // Six Node elements cannot be created: unknown category, unknown adapter ID, a module at project
  // level, an unknown module ID, an adapter inside an adapter, and a module inside a module. The
  // children of a skipped node are not counted on their own.
  const std::string nodes =
      "<Node Category=\"XYZ\" ID=\"ZN-9001\" UserName=\"unknown category\">\n"
      "<Node Category=\"SAI\" ID=\"ZA-3104\" UserName=\"lost\"></Node>\n"
      "</Node>\n"
      "<Node Category=\"NA\" ID=\"ZN-0000\" UserName=\"unknown adapter\">\n"
      "<Node Category=\"SAI\" ID=\"ZA-3104\" UserName=\"lost too\"></Node>\n"
      "</Node>\n"
      "<Node Category=\"SAI\" ID=\"ZA-3104\" UserName=\"module outside an adapter\"></Node>\n"
      "<Node Category=\"NA\" ID=\"ZN-9001\" UserName=\"kept\">\n"
      "<Node Category=\"SAI\" ID=\"ZA-0000\" UserName=\"unknown module\"></Node>\n"
      "<Node Category=\"NA\" ID=\"ZN-9001\" UserName=\"adapter inside an adapter\"></Node>\n"
      "<Node Category=\"SAI\" ID=\"ZA-3104\" UserName=\"good\">\n"
      "<Node Category=\"SAI\" ID=\"ZA-3104\" UserName=\"module inside a module\"></Node>\n"
      "</Node>\n"
      "<Parameter>0A0B</Parameter>\n"
      "<OutputSet></OutputSet>\n"
      "<Bogus/>\n"
      "</Node>\n";
  // CommInterval 40 lies below the accepted range and must be replaced by the default.
  Opened o = Open("s.kpj", ProjectXml(nodes, "40\" MonUpdateTime=\"100"));
  ASSERT_EQ(o.result, OpenResult::Opened);
  EXPECT_EQ(o.report.skipped_nodes, 6);
  const ProjectNode& p = *o.report.project;
  // Parts were dropped, so the project counts as modified after the open.
  EXPECT_TRUE(p.Modified());
  ASSERT_EQ(p.Adapters().size(), 1u);
  const AdapterNode& na = *p.Adapters()[0];
  EXPECT_EQ(na.GetName(), "kept");
  // The kept adapter gets position 1, although two skipped Node elements come before it in the
  // file.
  EXPECT_EQ(na.PositionNumber(), 1);
  EXPECT_EQ(ModuleNames(na), (std::vector<std::string>{"good@1"}));
  // A parameter text of the wrong length keeps the catalog's image.
  EXPECT_EQ(*na.Memory("PARA"), TestCatalog().FindNADefById("ZN-9001")->default_para_image);
  EXPECT_EQ(p.comm_interval, 500);   // 40 is outside 50..10000
  EXPECT_EQ(p.mon_update_time, 100);

  // Every part that was not read is reported, in file order, with its log code.
  std::vector<std::string> not_read;
  // Each part is flattened to "code location text" to compare the whole report at once.
  for (const SkippedPart& part : o.report.not_read) {
    not_read.push_back(StrFormat("%d %s %s", part.code, part.location.c_str(), part.text.c_str()));
  }
  // Locations name the element path without indices, so sibling nodes share one location.
  const std::string node = "/ProjectDef/Project/Node";
  EXPECT_EQ(not_read, (std::vector<std::string>{
      "-4001 /ProjectDef/Project/Monitoring/@CommInterval not read: CommInterval 40 (outside 50..10000, default kept)",
      "-4001 " + node + " not read: node \"unknown category\" of category XYZ (unknown category)",
      "-1010 " + node + " not read: network adapter \"unknown adapter\" (ID ZN-0000 is not in the catalog)",
      "-4001 " + node + " not read: node \"module outside an adapter\" of category SAI (not allowed at this place)",
      "-1011 " + node + "/Node not read: IO module \"unknown module\" (ID ZA-0000 is not in the catalog)",
      "-4001 " + node + "/Node not read: node \"adapter inside an adapter\" of category NA (not allowed at this place)",
      "-4001 " + node + "/Node/Node not read: node \"module inside a module\" of category SAI (not allowed at this place)",
      "-4001 " + node + "/Parameter not read: PARA of \"kept\" (wrong length, defaults kept)",
      "-4000 " + node + "/Bogus not read: element Bogus (no node to hold it)"}));
  // One message for all of them.
  ASSERT_EQ(prompter_.Texts().size(), 1u);
  // A single box reports the number of parts not read (9) and the file's stem ("s"), rather than
  // one box per part.
  EXPECT_EQ(prompter_.Texts()[0], StrFormat(prjmsg::kPartsSkippedBox, 9, "s"));
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Error Code: -4001] Not allowed value in xml file. Value: XYZ.").size(), 1u);
  EXPECT_EQ(log_.Matching(LogCategory::Error, "NA ID: ZN-0000").size(), 1u);
  EXPECT_EQ(log_.Matching(LogCategory::Error, "IO ID: ZA-0000").size(), 1u);
  EXPECT_EQ(log_.Matching(LogCategory::Error, "Value: 40. Loc: /ProjectDef/Project/Monitoring/@CommInterval").size(), 1u);
  // The wrong-length Parameter is logged under this text.
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Mismatch version] Mismatch length").size(), 1u);
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Error Code: -4000] Node does not defined. Loc:/ProjectDef/Project/Node/Bogus.").size(), 1u);
  // An open with skipped parts still logs its completion.
  EXPECT_EQ(log_.Matching(LogCategory::General, "Open project is completed.").size(), 1u);
}

TEST_F(ProjectFileTest, OpeningAnOpenProjectAgainIsRefused) {
  // The project text is empty of nodes; only the second-open refusal matters here.
  const std::string text = ProjectXml("");
  ASSERT_EQ(Open("plant.kpj", text).result, OpenResult::Opened);
  std::filesystem::create_directories(temp_.path() / "sub");
  // The same file by its own path, the same file by a path through sub/.., and a separate file in
  // sub whose name differs only in case. The third is refused too, so the refusal does not rest on
  // the full path alone.
  for (const std::filesystem::path& again :
       {temp_.path() / "plant.kpj", temp_.path() / "sub" / ".." / "plant.kpj", temp_.Write("sub/PLANT.kpj", text)}) {
    SCOPED_TRACE(again.string());
    // Cleared each time so each spelling must produce exactly one message of its own.
    prompter_.shown.clear();
    EXPECT_EQ(OpenProject(ws_, again, prompter_), OpenResult::AlreadyOpen);
    ASSERT_EQ(prompter_.Texts().size(), 1u);
    EXPECT_EQ(prompter_.Texts()[0].rfind("Open project already exists.\nProject: ", 0), 0u);
  }
  // None of the three opens added a project.
  EXPECT_EQ(ws_.Projects().size(), 1u);
}

// Saving through a temporary file: a save that fails leaves the previous file
// as it was and the project modified.
TEST_F(ProjectFileTest, FailedSaveKeepsThePreviousFile) {
  const auto path = temp_.Write("keep.kpj", ReadBytes(FixtureFolder() / "roundtrip.kpj"));
  Opened o;
  o.result = OpenProject(ws_, path, prompter_, &o.report);
  ASSERT_EQ(o.result, OpenResult::Opened);
  ProjectNode& p = *o.report.project;
  // A 5000-character comment makes the saved file larger than the 2 KiB limit set below.
  p.SetComment(std::string(5000, 'x'));
  p.SetModified(true);

  // Writes beyond 2 KiB fail (EFBIG) even for root.
  rlimit old{};
  // The current limit is kept so it can be restored right after the save.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it makes
  // the write fail with EFBIG instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 2048;
  // Only the soft limit is lowered, which needs no privilege and can be raised back.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const EditResult saved = commands_.OnFileSave(p);
  // The limit and handler are restored before any ASSERT, so a failing assertion cannot leave the
  // test program with them in place.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(saved, EditResult::Refused);
  // The file on disk still holds the fixture's bytes, and the project stays modified so the edit
  // is not lost.
  EXPECT_EQ(ReadBytes(path), ReadBytes(FixtureFolder() / "roundtrip.kpj"));
  EXPECT_TRUE(p.Modified());
  std::vector<std::string> left;
  // The folder listing must hold only the project file.
  for (const auto& e : std::filesystem::directory_iterator(temp_.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"keep.kpj"}));   // no temporary file left behind
  ASSERT_EQ(prompter_.Texts().size(), 1u);
  EXPECT_EQ(prompter_.Texts()[0].rfind("Cannot save the file. Cause: ", 0), 0u);
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Error Code: -1006] Cannot save the file.").size(), 1u);

  // A folder that cannot be made (a file stands in its place) cannot take the file at all.
  prompter_.shown.clear();
  // Write returns the path of a regular file, so keep.kpj below it has a parent that is not a
  // directory, and the system reports "Not a directory".
  const auto nowhere = temp_.Write("blocker", "x") / "keep.kpj";
  EXPECT_EQ(commands_.SaveProject(p, "", nowhere), EditResult::Refused);
  // A refused save under a new path leaves the project's file path unchanged.
  EXPECT_EQ(p.FilePath(), path);
  ASSERT_EQ(prompter_.Texts().size(), 1u);
  // This failure shows code -1003 and the system reason in the box, unlike the -1006 box of the
  // failed write above.
  EXPECT_EQ(prompter_.Texts()[0],
            "Cannot open the file during saving. Check if the file exists or using.\nError Code: -1003. File: " +
                nowhere.string() + ". Reason: Not a directory.");
  EXPECT_EQ(log_.Matching(LogCategory::Error, "[Error Code: -1003] Cannot open the file during saving. Check if the "
                                              "file exists or using. File: " + nowhere.string() +
                                              ". Reason: Not a directory.").size(), 1u);
}

}  // namespace
}  // namespace kestrion
