/*
 * Checks that ViewRefreshRouter passes OnlineRefresh only to the sub-view of the current tab, when
 * the name is empty or matches, and that RefreshView reaches every view in kViewNames order for an
 * empty name but a named view only while it is on screen; without views a refresh logs an error.
 */
#include "online/view_router.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace kestrion {
namespace {

// Five sub-views that record which of them were asked.
struct RecordedViews {
  RecordedViews() {
    // Each name in kViewNames gets update and refresh callbacks that record "name:flag", so the
    // expectations show both which view was called and with what flag.
    for (const char* name : kViewNames) {
      views.push_back({name, [this, name](int flag) { updated.push_back(std::string(name) + ":" + std::to_string(flag)); },
                       [this, name](int flag) { refreshed.push_back(std::string(name) + ":" + std::to_string(flag)); }});
    }
  }
  std::vector<ViewRefreshRouter::View> views;
  std::vector<std::string> updated;
  std::vector<std::string> refreshed;
};

TEST(ViewRefreshRouter, OnlyTheSubViewOnScreenIsUpdated) {
  RecordedViews recorded;
  ViewRefreshRouter router;
  router.SetViews(recorded.views);
  router.SetCurrentTab(3);   // Parameter
  router.OnlineRefresh("", 0);
  router.OnlineRefresh("ProcessImgView", 1);   // not on screen
  router.OnlineRefresh("ParametersView", 1);
  router.SetCurrentTab(0);                     // the start page has no sub-view
  router.OnlineRefresh("", 0);
  EXPECT_EQ(recorded.updated, (std::vector<std::string>{"ParametersView:0", "ParametersView:1"}));

  router.SetCurrentTab(2);
  router.RefreshView(1, "ParametersView");   // not on screen
  router.RefreshView(1, "ProcessImgView");
  router.RefreshView(0, "");
  // An empty name refreshes all five views in kViewNames order, after the named ProcessImgView
  // call.
  EXPECT_EQ(recorded.refreshed, (std::vector<std::string>{"ProcessImgView:1", "ImageView:0", "ProcessImgView:0",
                                                          "ParametersView:0", "AddrMapView:0", "CommentView:0"}));
}

TEST(ViewRefreshRouter, WithoutViewsARefreshIsLogged) {
  test::RecordingLog log;
  ViewRefreshRouter router;
  // No SetViews call was made, so there is no active view and the router logs error -1012.
  router.OnlineRefresh("", 0);
  EXPECT_EQ(log.Matching(LogCategory::Error, "[Error Code: -1012] Cannot get active view. Func: OnlineRefresh").size(), 1u);
}

}  // namespace
}  // namespace kestrion
