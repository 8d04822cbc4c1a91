#include "project/comment_tab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "project/workspace.h"
#include "station_kit.h"

namespace kestrion {
namespace {

TEST(CommentText, LineBreaksBetweenFieldAndStoredComment) {
  struct Case {
    const char* stored;
    const char* field;
  } cases[] = {
      {"one line", "one line"},
      {"first\r\nsecond", "first\nsecond"},
      // Read back from another installation's file: each break doubled.
      {"first\n\nsecond\n\nthird", "first\nsecond\nthird"},
      // A blank line stored here keeps both breaks.
      {"first\r\n\r\nsecond", "first\n\nsecond"},
      {"odd\n\n\nbreaks", "odd\n\nbreaks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(CommentFieldText(c.stored), c.field);
  }
  // What the field stores shows again as typed, blank lines included.
  for (const char* typed : {"a", "a\nb", "a\n\nb", "a\n\n\n\nb", "\n"}) {
    EXPECT_EQ(CommentFieldText(CommentFromField(typed)), typed) << typed;
  }
}

class CommentTabTest : public ::testing::Test {
 protected:
  CommentTabTest() {
    project_ = workspace_.CreateProject("Plant", "/tmp", "none");
    adapter_ = &kit_.Place(*project_, kit_.Adapter({}), "Coupler", {.ip_address = "10.0.0.1"});
    module_ = &kit_.Place(*adapter_, kit_.Module({}), "a");
  }

  test::StationKit kit_;
  Catalog catalog_;
  ProjectWorkspace workspace_{catalog_};
  ProjectNode* project_ = nullptr;
  AdapterNode* adapter_ = nullptr;
  ModuleNode* module_ = nullptr;
  // The field: every text put into it comes back as a change, as a text
  // field's change signal does.
  std::vector<std::string> shown_;
  CommentTab tab_{[this](const std::string& text) {
    shown_.push_back(text);
    tab_.FieldChanged(text, selected_);
  }};
  Node* selected_ = nullptr;
};

TEST_F(CommentTabTest, RefreshShowsTheCommentAndDoesNotComeBackAsAnEdit) {
  module_->SetComment("wired\n\nto cabinet 3");   // as read from another installation's file
  selected_ = module_;
  tab_.Refresh(module_);
  ASSERT_EQ(shown_, std::vector<std::string>{"wired\nto cabinet 3"});
  EXPECT_EQ(module_->Comment(), "wired\n\nto cabinet 3");
  EXPECT_FALSE(project_->Modified());

  selected_ = nullptr;
  tab_.Refresh(nullptr);
  EXPECT_EQ(shown_.back(), "");
  EXPECT_EQ(module_->Comment(), "wired\n\nto cabinet 3");
}

TEST_F(CommentTabTest, EditsGoToTheNodeSelectedAtThatMomentTrimmed) {
  tab_.Refresh(adapter_);
  // The selection moved on before the field reported the edit.
  EXPECT_TRUE(tab_.FieldChanged("  spare slot\nkept free ", module_));
  EXPECT_EQ(module_->Comment(), "spare slot\r\nkept free");
  EXPECT_EQ(adapter_->Comment(), "");
  EXPECT_TRUE(project_->Modified());

  project_->SetModified(false);
  EXPECT_FALSE(tab_.FieldChanged("spare slot\nkept free  ", module_));   // same comment once trimmed
  EXPECT_FALSE(project_->Modified());
  EXPECT_FALSE(tab_.FieldChanged("nothing selected", nullptr));

  EXPECT_TRUE(tab_.FieldChanged("plant", project_));
  EXPECT_EQ(project_->Comment(), "plant");
}

}  // namespace
}  // namespace kestrion
