/*
 * Forwards online-value updates and redraw requests to named views, using the current tab to pick
 * the active one. Callbacks are attached by name to views that already exist. An empty view list
 * is logged as an error and nothing is routed.
 */
#include "online/view_router.h"

#include "core/log.h"
#include "core/text.h"
#include "online/messages.h"

namespace kestrion {

const ViewRefreshRouter::View* ViewRefreshRouter::Current() const {
  // current_tab_ is one-based, so tab 0 or a tab past the end yields nullptr.
  const int index = current_tab_ - 1;
  return index >= 0 && index < static_cast<int>(views_.size()) ? &views_[static_cast<size_t>(index)] : nullptr;
}

bool ViewRefreshRouter::Attach(std::string_view name, std::function<void(int flag)> update_online_vals,
                               std::function<void(int flag)> refresh) {
  // Only the first view with a matching name gets the callbacks. A false return means no view had
  // that name.
  for (View& view : views_) {
    if (view.name != name) continue;
    view.update_online_vals = std::move(update_online_vals);
    view.refresh = std::move(refresh);
    return true;
  }
  return false;
}

void ViewRefreshRouter::OnlineRefresh(std::string_view name, int flag) {
  if (views_.empty()) {
    LogKestrion(LogCategory::Error, StrFormat(onlmsg::kNoActiveView, onlcode::kNoActiveView, "OnlineRefresh"));
    return;
  }
  const View* view = Current();
  // An empty name matches whichever view is current.
  if (view == nullptr || !(name.empty() || view->name == name)) return;
  if (view->update_online_vals) view->update_online_vals(flag);
}

void ViewRefreshRouter::RefreshView(int flag, std::string_view name) {
  if (views_.empty()) {
    LogKestrion(LogCategory::Error, StrFormat(onlmsg::kNoActiveView, onlcode::kNoActiveView, "RefreshView"));
    return;
  }
  // An empty name redraws every view, not only the current one.
  if (name.empty()) {
    for (const View& view : views_) {
      if (view.refresh) view.refresh(flag);
    }
    return;
  }
  const View* view = Current();
  if (view != nullptr && view->name == name && view->refresh) view->refresh(flag);
}

}  // namespace kestrion
