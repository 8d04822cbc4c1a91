/*
 * Two prompters that never wait for a user. ScriptedPrompter records every message and question in
 * shown and replays queued answers and file choices in order. StreamPrompter prints each text to
 * stderr and answers every question with one fixed answer_.
 */
#include "core/prompter.h"

#include <cstdio>

namespace kestrion {
namespace {

// An empty queue gives nullopt, and so does a queued nullopt, so callers see a cancelled choice
// either way.
std::optional<std::string> PopChoice(std::deque<std::optional<std::string>>& choices) {
  if (choices.empty()) return std::nullopt;
  std::optional<std::string> choice = std::move(choices.front());
  choices.pop_front();
  return choice;
}

void WriteLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  // Flushing keeps each line visible at once and in order with other output.
  std::fflush(stderr);
}

}  // namespace

void ScriptedPrompter::ShowMessage(std::string_view text, PromptIcon icon, std::string_view) {
  shown.push_back(Shown{std::string(text), icon, false});
}

PromptAnswer ScriptedPrompter::Ask(std::string_view text, PromptButtons, PromptIcon icon,
                                   std::string_view) {
  // The true flag in Shown marks a question, which tells it apart from a plain message.
  shown.push_back(Shown{std::string(text), icon, true});
  // Once answers run out, default_answer is returned for every further question.
  if (answers.empty()) return default_answer;
  const PromptAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

// Save, open and folder choices all draw from the one file_choices queue, so entries must be
// queued in the order the calls will happen.
std::optional<std::string> ScriptedPrompter::ChooseSaveFile(std::string_view, const FileFilter&) {
  return PopChoice(file_choices);
}

std::optional<std::string> ScriptedPrompter::ChooseOpenFile(std::string_view, const FileFilter&) {
  return PopChoice(file_choices);
}

std::optional<std::string> ScriptedPrompter::ChooseFolder(std::string_view) {
  return PopChoice(file_choices);
}

// Returns only the texts, in the order they were shown, leaving out icons and the question flags.
std::vector<std::string> ScriptedPrompter::Texts() const {
  std::vector<std::string> texts;
  texts.reserve(shown.size());
  for (const Shown& entry : shown) texts.push_back(entry.text);
  return texts;
}

void StreamPrompter::ShowMessage(std::string_view text, PromptIcon, std::string_view) {
  WriteLine(text);
}

PromptAnswer StreamPrompter::Ask(std::string_view text, PromptButtons, PromptIcon,
                                 std::string_view) {
  WriteLine(text);
  return answer_;
}

}  // namespace kestrion
