// The main view's Comment tab: the comment of the node selected in the
// project window, edited in place. The rules are the project library's
// CommentTab; this class is the text field around it.
#pragma once

#include <QPlainTextEdit>
#include <functional>

#include "project/comment_tab.h"

namespace kestrion {

class Node;

class CommentView : public QPlainTextEdit {
  Q_OBJECT
 public:
  // selected: the node the project window has selected now.
  CommentView(std::function<Node*()> selected, QWidget* parent);

  // Shows the selected node's comment; the field is read-only without one.
  void Refresh();

 signals:
  // A typed change was stored as the comment of node.
  void CommentEdited(Node* node);

 private:
  std::function<Node*()> selected_;
  CommentTab tab_;
};

}  // namespace kestrion
