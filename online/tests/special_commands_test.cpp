// The "Send special command" dialog's flow against the recording fake driver.
#include "online/special_commands.h"

#include <gtest/gtest.h>

#include "online_fixture.h"

namespace kestrion::test {
namespace {

class SpecialCommands : public OnlineTest {
 protected:
  SpecialCommandDialogModel Dialog(AdapterNode& na) {
    // The busy runner records the title, checks the 30000 ms and that the last button change
    // turned the buttons off, then runs the work at once so its result becomes the command's
    // result.
    SpecialCommandDialogModel model(*binder, prompter, na, na.TreeLabel(0),
                                    [this](std::string_view title, int ms, const std::function<int()>& work) {
                                      busy_titles.emplace_back(title);
                                      EXPECT_EQ(ms, 30000);
                                      EXPECT_FALSE(buttons.empty() || buttons.back());   // off while it runs
                                      return work();
                                    });
    // Every toggle is recorded, so a run shows as off followed by on.
    model.on_buttons_changed = [this](bool on) { buttons.push_back(on); };
    return model;
  }
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    // The third argument of each drvSendSpecialCmd call is the command number as text: 0 for
    // Restart, 1 for the error-counter reset.
    for (const DriverCall& call : driver.CallsOf("drvSendSpecialCmd")) out.push_back(call.args[2]);
    return out;
  }

  std::vector<std::string> busy_titles;
  std::vector<bool> buttons;
};

TEST_F(SpecialCommands, EachCommandSendsItsNumberLogsAndShowsItsOutcome) {
  struct Case {
    const char* name;
    bool restart;
    int driver_result;
    const char* command;
    const char* busy;
    const char* box;
    const char* log;
    LogCategory category;
  };
  // Only a driver result of 1 counts as success; each negative result gives result 0, the failed
  // box and an Error log line.
  const Case cases[] = {
      {"restart", true, 1, "0", specmsg::kRestarting, specmsg::kRestartedBox, "Station (10.0.0.5) network adapter is restarted.",
       LogCategory::General},
      {"restart, no answer", true, -9106, "0", specmsg::kRestarting, specmsg::kRestartFailedBox,
       "Station (10.0.0.5) Restart is failed.\nSee below log in detail.", LogCategory::Error},
      {"reset", false, 1, "1", specmsg::kResetting, specmsg::kResetBox, "Error counters of Station (10.0.0.5) is reseted..",
       LogCategory::General},
      {"reset, exception", false, -8001, "1", specmsg::kResetting, specmsg::kResetFailedBox,
       "Station (10.0.0.5) Reset is failed.\nSee below log in detail.", LogCategory::Error},
  };
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& na = AddAdapter(project, "ZX-3140", {"ZX-1204"}, "10.0.0.5");
  na.SetName("Station");
  // Each case clears calls, prompts, titles and buttons and builds a new dialog, so nothing
  // carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver.ClearCalls();
    driver.results["drvSendSpecialCmd"] = c.driver_result;
    prompter.shown.clear();
    busy_titles.clear();
    buttons.clear();
    SpecialCommandDialogModel dialog = Dialog(na);
    EXPECT_EQ(dialog.TargetType(), " NA");
    EXPECT_EQ(dialog.TargetName(), " Station (10.0.0.5)");   // the tree label
    const int result = c.restart ? dialog.Restart() : dialog.ResetErrorCounters();
    EXPECT_EQ(result, c.driver_result == 1 ? 1 : 0);
    EXPECT_EQ(Commands(), std::vector<std::string>{c.command});
    EXPECT_EQ(busy_titles, std::vector<std::string>{c.busy});
    // The buttons go off before sending and back on afterwards, whether the driver succeeded or
    // not.
    EXPECT_EQ(buttons, (std::vector<bool>{false, true}));
    EXPECT_TRUE(dialog.ButtonsEnabled());
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, c.box);
    EXPECT_EQ(prompter.shown.front().question, c.restart);   // only Restart asks
    const std::vector<std::string> lines = log.Matching(c.category, c.log);
    EXPECT_FALSE(lines.empty());
  }
}

TEST_F(SpecialCommands, RestartAnsweredNoSendsNothingAndCommandsCanFollowEachOther) {
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& na = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
  SpecialCommandDialogModel dialog = Dialog(na);
  prompter.answers.push_back(PromptAnswer::No);
  // Answering No returns 2, sends nothing and never touches the buttons; the only prompt shown is
  // the question.
  EXPECT_EQ(dialog.Restart(), 2);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(buttons.empty());
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, specmsg::kAskRestart);

  // With no answer queued, the next commands run and reach the driver in call order.
  EXPECT_EQ(dialog.ResetErrorCounters(), 1);
  EXPECT_EQ(dialog.Restart(), 1);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"1", "0"}));
}

TEST_F(SpecialCommands, ADriverWithoutTheEntryPointFailsWithItsLine) {
  driver.missing.insert("drvSendSpecialCmd");
  ProjectNode& project = NewProject(kTcpBus);
  AdapterNode& na = AddAdapter(project, "ZX-3140", {}, "10.0.0.5");
  SpecialCommandDialogModel dialog = Dialog(na);
  // Without the entry point the reset returns 0, logs one Error line naming the function and shows
  // the failed box.
  EXPECT_EQ(dialog.ResetErrorCounters(), 0);
  EXPECT_EQ(log.Matching(LogCategory::Error, "Cannot find drvSendSpecialCmd function").size(), 1u);
  EXPECT_EQ(prompter.shown.back().text, specmsg::kResetFailedBox);
  // A null adapter also gives 0.
  EXPECT_EQ(SendSpecialCommand(*binder, nullptr, SpecialCommand::Restart, "x"), 0);
}

}  // namespace
}  // namespace kestrion::test
