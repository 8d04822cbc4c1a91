// Where the programs read their data and write their files: the portable
// program folder, KESTRION_HOME, and the installed layout with the user's
// XDG folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/paths.h"
#include "shell/app_config.h"
#include "testing/test_support.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

// An installation under a temporary prefix (bin/ beside share/kestrion) and a
// portable program folder, side by side.
class FolderLayouts : public ::testing::Test {
 protected:
  // Builds two layouts side by side: an installed prefix with the executable in usr/bin and
  // Products, the configuration and the start-up files in usr/share/kestrion, and a portable dist
  // folder with Products beside its executable.
  FolderLayouts() {
    root.Write("usr/share/kestrion/Products/listNA.xml", "<x/>");
    root.Write("usr/share/kestrion/Kestrion.xml", "shipped configuration");
    root.Write("usr/share/kestrion/StartUpOffline/htm/main.htm", "start page v2");
    root.Write("usr/share/kestrion/StartUpOffline/online.js", "shipped link");
    root.Write("usr/bin/kestrion", "");
    root.Write("dist/Products/listNA.xml", "<x/>");
    root.Write("dist/kestrion", "");
  }
  fs::path Root() const { return root.path(); }
  // Only the executable folder and home are set; KESTRION_HOME and the XDG values stay empty, so
  // the home-based defaults apply.
  FolderEnvironment Installed() const {
    FolderEnvironment env;
    env.executable_folder = Root() / "usr/bin";
    env.home = (Root() / "home/me").string();
    return env;
  }

  test::TempFolder root;
};

TEST_F(FolderLayouts, EachRunFindsItsLayout) {
  struct Case {
    const char* what;
    FolderEnvironment env;
    FolderLayout layout;
    fs::path program;
  };
  // Same home, but the executable sits in dist, so the program folder is dist and the layout
  // portable.
  FolderEnvironment portable = Installed();
  portable.executable_folder = Root() / "dist";
  FolderEnvironment overridden = Installed();
  // The KESTRION_HOME folder is never created, yet it is expected to win over the installation and
  // give a portable layout rooted there.
  overridden.kestrion_home = (Root() / "elsewhere").string();
  const Case cases[] = {
      {"installed", Installed(), FolderLayout::Installed, Root() / "usr/share/kestrion"},
      {"build folder", portable, FolderLayout::Portable, Root() / "dist"},
      {"KESTRION_HOME over an installation", overridden, FolderLayout::Portable, Root() / "elsewhere"},
  };
  for (const Case& c : cases) {
    // Labels any failure below with the case's name.
    SCOPED_TRACE(c.what);
    const WorkingFolders f = WorkingFolders::Locate(c.env);
    EXPECT_EQ(f.layout, c.layout);
    EXPECT_EQ(f.program, c.program);
    EXPECT_EQ(f.products, c.program / "Products");
    // The lower-level LocateProgram must agree with Locate on the program folder for every case.
    EXPECT_EQ(LocateProgram(c.env.kestrion_home, c.env.executable_folder).folder, c.program);
    if (c.layout == FolderLayout::Portable) {
      // Everything in the program folder, as the program always kept it.
      EXPECT_EQ(f.ConfigFile(), c.program / "Kestrion.xml");
      EXPECT_EQ(f.log, c.program / "Log");
      EXPECT_EQ(f.tmp, c.program / "~tmp");
      EXPECT_EQ(f.startup_offline, c.program / "StartUpOffline");
      EXPECT_EQ(f.drivers, c.program);
    }
  }
}

TEST_F(FolderLayouts, InstalledWritesGoToTheUsersFolders) {
  const fs::path home = Root() / "home/me";
  const WorkingFolders f = WorkingFolders::Locate(Installed());
  EXPECT_EQ(f.ConfigFile(), home / ".config/kestrion/Kestrion.xml");
  EXPECT_EQ(f.log, home / ".local/state/kestrion/Log");
  EXPECT_EQ(f.tmp, home / ".cache/kestrion/tmp");
  EXPECT_EQ(f.startup_offline, home / ".local/share/kestrion/StartUpOffline");
  EXPECT_EQ(f.projects, home / "Documents/Kestrion Projects");
  EXPECT_EQ(f.binaries, Root() / "usr/bin");
  // Read-only content stays in the shared folder; only the writable folders move under home.
  EXPECT_EQ(f.image, Root() / "usr/share/kestrion/Image");

  // Absolute XDG settings win; relative ones are ignored, as every desktop
  // does.
  FolderEnvironment env = Installed();
  env.xdg_config_home = (Root() / "cfg").string();
  // Relative, so it is ignored and the log stays at the home default checked below.
  env.xdg_state_home = "relative/state";
  env.xdg_cache_home = (Root() / "cache").string();
  env.xdg_data_home = (Root() / "data").string();
  const WorkingFolders x = WorkingFolders::Locate(env);
  EXPECT_EQ(x.ConfigFile(), Root() / "cfg/kestrion/Kestrion.xml");
  EXPECT_EQ(x.log, home / ".local/state/kestrion/Log");
  EXPECT_EQ(x.tmp, Root() / "cache/kestrion/tmp");
  EXPECT_EQ(x.startup_offline, Root() / "data/kestrion/StartUpOffline");
}

TEST_F(FolderLayouts, ProjectsGoToTheDocumentsFolderOfUserDirs) {
  // The $HOME in the file is expected to be expanded to the home folder, so "$HOME/Dokumente"
  // gives Root/home/me/Dokumente.
  root.Write("home/me/.config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(WorkingFolders::Locate(Installed()).projects, Root() / "home/me/Dokumente/Kestrion Projects");
  // The desktop's own answer, when the caller has one, is taken as it is.
  EXPECT_EQ(WorkingFolders::Locate(Installed(), "/srv/docs").projects, fs::path("/srv/docs/Kestrion Projects"));
}

// Every file under folder with its contents, to show that nothing changed there.
std::map<fs::path, std::string> Snapshot(const test::TempFolder& root, const fs::path& folder) {
  // Keys are relative to the temporary root; folders are recorded as "<dir>" so empty folders also
  // count as changes.
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const fs::path relative = fs::relative(entry.path(), root.path());
    files[relative] = entry.is_regular_file() ? root.Read(relative.string()) : "<dir>";
  }
  return files;
}

TEST_F(FolderLayouts, FirstStartCopiesTheDefaultsAndLaterStartsKeepTheUsersFiles) {
  const WorkingFolders f = WorkingFolders::Locate(Installed());
  // Taken before any preparation, so a later comparison can show the package folder itself was
  // changed only by the simulated upgrade.
  const auto shipped = Snapshot(root, f.program);

  // An empty string means every folder was prepared; a failure returns a message instead.
  ASSERT_EQ(PrepareUserFolders(f), "");
  EXPECT_EQ(root.Read(fs::relative(f.ConfigFile(), Root()).string()), "shipped configuration");
  // The first start copies the shipped configuration and start page into the user's folders.
  EXPECT_EQ(root.Read(fs::relative(f.StartPage(), Root()).string()), "start page v2");
  EXPECT_TRUE(fs::is_directory(f.log.parent_path()));
  EXPECT_TRUE(fs::is_directory(f.tmp));

  // The user changed the configuration and the start-up address; a new
  // package version changed the start page.
  root.Write(fs::relative(f.ConfigFile(), Root()).string(), "user configuration");
  root.Write(fs::relative(f.startup_offline / "online.js", Root()).string(), "user link");
  root.Write("usr/share/kestrion/StartUpOffline/htm/main.htm", "start page v3");
  const auto shipped_v3 = Snapshot(root, f.program);

  // On the second start the configuration and online.js keep the user's edits, while the start
  // page follows the package (v3).
  ASSERT_EQ(PrepareUserFolders(f), "");
  EXPECT_EQ(root.Read(fs::relative(f.ConfigFile(), Root()).string()), "user configuration");
  EXPECT_EQ(root.Read(fs::relative(f.startup_offline / "online.js", Root()).string()), "user link");
  EXPECT_EQ(root.Read(fs::relative(f.StartPage(), Root()).string()), "start page v3");
  // Preparing never writes into the program folder.
  EXPECT_EQ(Snapshot(root, f.program), shipped_v3);
  // Proves the snapshot sees file contents, so the equality above is not vacuous.
  EXPECT_NE(shipped, shipped_v3);
}

TEST_F(FolderLayouts, PortableFoldersAreLeftAlone) {
  // A portable layout from dist; preparing must leave every file under the root untouched.
  const WorkingFolders f = WorkingFolders::Derive(Root() / "dist");
  const auto before = Snapshot(root, Root());
  EXPECT_EQ(PrepareUserFolders(f), "");
  EXPECT_EQ(Snapshot(root, Root()), before);
}

TEST_F(FolderLayouts, AFolderThatCannotBeCreatedIsNamed) {
  // A regular file where the .cache folder belongs makes creating .cache/kestrion/tmp fail.
  root.Write("home/me/.cache", "a file where the cache folder belongs");
  const WorkingFolders f = WorkingFolders::Locate(Installed());
  const std::string failed = PrepareUserFolders(f);
  // The message must name the folder that failed and ask for it to be writable; streaming failed
  // prints it when the check fails.
  EXPECT_NE(failed.find((Root() / "home/me/.cache/kestrion/tmp").string()), std::string::npos) << failed;
  EXPECT_NE(failed.find("Check that it is writable"), std::string::npos) << failed;
}

}  // namespace
}  // namespace kestrion
