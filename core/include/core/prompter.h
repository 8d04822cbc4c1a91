// Message boxes, questions and file choices, behind an interface so that the
// libraries never touch widgets. The Qt front-end shows dialogs; tests and the
// command-line tool use ScriptedPrompter.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrion {

enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

inline constexpr std::string_view kDefaultPromptTitle = "Kestrion";

struct FileFilter {
  std::string description;   // "Text Files (*.txt)"
  std::string extension;     // "txt"
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual void ShowMessage(std::string_view text, PromptIcon icon,
                           std::string_view title = kDefaultPromptTitle) = 0;
  virtual PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon,
                           std::string_view title = kDefaultPromptTitle) = 0;
  // nullopt when the user cancels.
  virtual std::optional<std::string> ChooseSaveFile(std::string_view start_folder,
                                                    const FileFilter& filter) = 0;
  virtual std::optional<std::string> ChooseOpenFile(std::string_view start_folder,
                                                    const FileFilter& filter) = 0;
  virtual std::optional<std::string> ChooseFolder(std::string_view start_folder) = 0;
};

// Records every text it is shown and answers from queues given in advance.
// Questions without a queued answer get default_answer; file choices without a
// queued answer are cancelled.
class ScriptedPrompter : public Prompter {
 public:
  struct Shown {
    std::string text;
    PromptIcon icon;
    bool question;
  };

  void ShowMessage(std::string_view text, PromptIcon icon, std::string_view title) override;
  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon,
                   std::string_view title) override;
  std::optional<std::string> ChooseSaveFile(std::string_view start_folder,
                                            const FileFilter& filter) override;
  std::optional<std::string> ChooseOpenFile(std::string_view start_folder,
                                            const FileFilter& filter) override;
  std::optional<std::string> ChooseFolder(std::string_view start_folder) override;

  std::deque<PromptAnswer> answers;
  std::deque<std::optional<std::string>> file_choices;
  PromptAnswer default_answer = PromptAnswer::Yes;
  std::vector<Shown> shown;

  // Texts only, in order.
  std::vector<std::string> Texts() const;
};

// Writes every message and question to a stream (stderr) and answers questions
// with a fixed answer; used by the command-line tool.
class StreamPrompter : public Prompter {
 public:
  explicit StreamPrompter(PromptAnswer answer = PromptAnswer::No) : answer_(answer) {}
  void ShowMessage(std::string_view text, PromptIcon icon, std::string_view title) override;
  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon,
                   std::string_view title) override;
  std::optional<std::string> ChooseSaveFile(std::string_view, const FileFilter&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseOpenFile(std::string_view, const FileFilter&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseFolder(std::string_view) override { return std::nullopt; }

 private:
  PromptAnswer answer_;
};

}  // namespace kestrion
