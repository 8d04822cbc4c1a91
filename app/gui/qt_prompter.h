// Prompter shown as Qt dialogs, parented to the main window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/prompter.h"

namespace kestrion {

// Every dialog it opens is parented to the stored widget, which SetParent can replace after
// construction.
class QtPrompter : public Prompter {
 public:
  explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  void ShowMessage(std::string_view text, PromptIcon icon, std::string_view title) override;
  PromptAnswer Ask(std::string_view text, PromptButtons buttons, PromptIcon icon,
                   std::string_view title) override;
  std::optional<std::string> ChooseSaveFile(std::string_view start_folder,
                                            const FileFilter& filter) override;
  std::optional<std::string> ChooseOpenFile(std::string_view start_folder,
                                            const FileFilter& filter) override;
  std::optional<std::string> ChooseFolder(std::string_view start_folder) override;

 private:
  // A QPointer becomes null when its widget is destroyed, so later dialogs open without a parent
  // rather than with a dangling one.
  QPointer<QWidget> parent_;
};

}  // namespace kestrion
