// The Comment tab's rules: the text a node's comment shows in the field, and
// the field's edits taken over as the comment of the node selected at that
// moment. Line breaks are stored as carriage-return line-feed pairs, the form
// project files of other Kestrion installations carry; a refresh shows each
// pair of line feeds as one line break, as those files hold comments that
// were read back with doubled line feeds.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrion {

class Node;

// The field's text for a stored comment: each "\n\n" and then each "\r\n"
// becomes one line break.
std::string CommentFieldText(std::string_view stored);
// The comment stored for the field's text: each line break becomes "\r\n".
std::string CommentFromField(std::string_view field);

class CommentTab {
 public:
  // show: puts a text into the field (which may report it back as a change).
  explicit CommentTab(std::function<void(const std::string&)> show) : show_(std::move(show)) {}

  // Shows the comment of node (null: an empty field). A change the field
  // reports while it is being filled is not an edit.
  void Refresh(const Node* node);
  // The field's text changed: stored as the comment of selected, the node
  // selected now, and its project is marked modified. True when the comment
  // changed.
  bool FieldChanged(std::string_view text, Node* selected);

 private:
  std::function<void(const std::string&)> show_;
  bool refreshing_ = false;
};

}  // namespace kestrion
