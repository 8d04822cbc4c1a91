#include "project/comment_tab.h"

#include "core/text.h"
#include "project/editing.h"
#include "project/nodes.h"

namespace kestrion {
std::string CommentFieldText(std::string_view stored) {
  // The doubled line feeds first: a stored "\r\n\r\n" (a blank line) holds
  // no pair of adjacent line feeds and so keeps both of its breaks.
  return ReplaceAll(ReplaceAll(stored, "\n\n", "\r\n"), "\r\n", "\n");
}

std::string CommentFromField(std::string_view field) {
  return ReplaceAll(ReplaceAll(field, "\r\n", "\n"), "\n", "\r\n");
}

void CommentTab::Refresh(const Node* node) {
  refreshing_ = true;
  show_(node ? CommentFieldText(node->Comment()) : std::string());
  refreshing_ = false;
}

bool CommentTab::FieldChanged(std::string_view text, Node* selected) {
  if (refreshing_ || selected == nullptr) return false;
  const std::string before = selected->Comment();
  selected->SetComment(CommentFromField(text));
  if (selected->Comment() == before) return false;
  if (ProjectNode* project = ProjectOfNode(selected)) project->SetModified(true);
  return true;
}

}  // namespace kestrion
