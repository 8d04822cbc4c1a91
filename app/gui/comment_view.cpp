#include "comment_view.h"

namespace kestrion {

CommentView::CommentView(std::function<Wrapper*()> selected, QWidget* parent)
    : QPlainTextEdit(parent),
      selected_(std::move(selected)),
      tab_([this](const std::string& text) { setPlainText(QString::fromStdString(text)); }) {
  setObjectName("CommnetView");
  setReadOnly(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    Wrapper* node = selected_();
    if (tab_.FieldChanged(toPlainText().toStdString(), node)) emit CommentEdited(node);
  });
}

void CommentView::Refresh() {
  const Wrapper* node = selected_();
  setReadOnly(node == nullptr);
  tab_.Refresh(node);
}

}  // namespace kestrion
