/*
 * Tests the two prompters that need no user. ScriptedPrompter answers questions from its answers
 * queue and then from default_answer. It records each message and question in shown, and serves
 * all three file dialogs from the single file_choices queue. StreamPrompter prints each text on
 * its own line to stderr and returns a fixed answer.
 */
#include "core/prompter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrion {
namespace {

TEST(ScriptedPrompter, AnswersFromQueueThenDefaultAndRecordsTexts) {
  ScriptedPrompter prompter;
  prompter.answers = {PromptAnswer::No, PromptAnswer::Cancel};
  prompter.default_answer = PromptAnswer::Ok;

  prompter.ShowMessage("saved", PromptIcon::Information, kDefaultPromptTitle);
  EXPECT_EQ(prompter.Ask("q1", PromptButtons::YesNo, PromptIcon::Question, "T"), PromptAnswer::No);
  EXPECT_EQ(prompter.Ask("q2", PromptButtons::YesNoCancel, PromptIcon::Warning, "T"),
            PromptAnswer::Cancel);
  // Only two answers were queued, so the third question gets default_answer whatever its buttons.
  EXPECT_EQ(prompter.Ask("q3", PromptButtons::OkCancel, PromptIcon::Question, "T"),
            PromptAnswer::Ok);

  EXPECT_EQ(prompter.Texts(), (std::vector<std::string>{"saved", "q1", "q2", "q3"}));
  ASSERT_EQ(prompter.shown.size(), 4u);
  // A message is recorded with question false and a question with question true, each keeping the
  // icon it was shown with.
  EXPECT_FALSE(prompter.shown[0].question);
  EXPECT_EQ(prompter.shown[0].icon, PromptIcon::Information);
  EXPECT_TRUE(prompter.shown[2].question);
  EXPECT_EQ(prompter.shown[2].icon, PromptIcon::Warning);
}

TEST(ScriptedPrompter, FileChoicesFromOneQueueThenCancelled) {
  ScriptedPrompter prompter;
  prompter.file_choices = {"/tmp/a.txt", std::nullopt, "/tmp/dir"};
  const FileFilter filter{"Text Files (*.txt)", "txt"};
  EXPECT_EQ(prompter.ChooseSaveFile("/tmp", filter), "/tmp/a.txt");
  // A queued nullopt is returned as a cancelled dialog, and the next choice stays queued for the
  // next dialog of any kind.
  EXPECT_EQ(prompter.ChooseOpenFile("/tmp", filter), std::nullopt);
  EXPECT_EQ(prompter.ChooseFolder("/tmp"), "/tmp/dir");
  // Once file_choices is empty every dialog returns nullopt. File dialogs add nothing to shown.
  EXPECT_EQ(prompter.ChooseOpenFile("/tmp", filter), std::nullopt);
  EXPECT_TRUE(prompter.shown.empty());
}

TEST(StreamPrompter, PrintsTextsAndGivesItsFixedAnswer) {
  StreamPrompter prompter(PromptAnswer::Yes);
  ::testing::internal::CaptureStderr();
  prompter.ShowMessage("Cannot open file", PromptIcon::Error, kDefaultPromptTitle);
  const PromptAnswer answer =
      prompter.Ask("Overwrite?", PromptButtons::YesNo, PromptIcon::Question, kDefaultPromptTitle);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, PromptAnswer::Yes);
  EXPECT_EQ(printed, "Cannot open file\nOverwrite?\n");
  // A default-constructed StreamPrompter is expected to answer No, even with empty texts.
  EXPECT_EQ(StreamPrompter().Ask("", PromptButtons::YesNo, PromptIcon::None, ""),
            PromptAnswer::No);
}

}  // namespace
}  // namespace kestrion
