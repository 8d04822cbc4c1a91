// Where an online refresh goes: the main view's tabbed sub-views ("ImageView",
// "ProcessImgView", "ParametersView", "AddrMapView", "CommentView" on tabs 1
// to 5; tab 0 is the start page). Only the sub-view on screen is updated, so
// a monitored project costs one view's work per refresh.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrion {

inline constexpr const char* kViewNames[] = {"ImageView", "ProcessImgView", "ParametersView", "AddrMapView",
                                            "CommentView"};

class ViewRefreshRouter {
 public:
  struct View {
    std::string name;
    std::function<void(int flag)> update_online_vals;   // new online values
    std::function<void(int flag)> refresh;              // redraw from the project
  };

  // The sub-views of tabs 1, 2, ...; without any, refreshes are logged (-1012).
  void SetViews(std::vector<View> views) { views_ = std::move(views); }
  // Gives the named sub-view its update and refresh once it exists; false
  // when no sub-view has that name.
  bool Attach(std::string_view name, std::function<void(int flag)> update_online_vals,
              std::function<void(int flag)> refresh);
  void SetCurrentTab(int tab) { current_tab_ = tab; }
  int CurrentTab() const { return current_tab_; }

  // The current tab's online update, when name is empty or the tab's name.
  void OnlineRefresh(std::string_view name, int flag);
  // The named sub-view's refresh when it is on screen; every sub-view's for an
  // empty name.
  void RefreshView(int flag, std::string_view name);

 private:
  const View* Current() const;

  std::vector<View> views_;
  int current_tab_ = 0;
};

}  // namespace kestrion
