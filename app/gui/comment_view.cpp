/*
 * Wraps CommentTab in a plain text field. The selected callback is asked for the current node
 * whenever the text changes or the view is refreshed.
 */
#include "comment_view.h"

namespace kestrion {

CommentView::CommentView(std::function<Node*()> selected, QWidget* parent)
    : QPlainTextEdit(parent),
      selected_(std::move(selected)),
      tab_([this](const std::string& text) { setPlainText(QString::fromStdString(text)); }) {
  setObjectName("CommentView");
  setReadOnly(true);
  // textChanged also fires when tab_'s callback sets the text during Refresh. CommentEdited is
  // emitted only when FieldChanged returns true.
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    Node* node = selected_();
    if (tab_.FieldChanged(toPlainText().toStdString(), node)) emit CommentEdited(node);
  });
}

void CommentView::Refresh() {
  const Node* node = selected_();
  setReadOnly(node == nullptr);
  tab_.Refresh(node);
}

}  // namespace kestrion
