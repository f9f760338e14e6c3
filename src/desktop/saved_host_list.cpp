// The saved-host column's handlers. The rules they apply live in
// profile_rows.hpp, profile_edits.hpp and profile_fill.hpp; these functions
// only read the controls, call those and write the controls back.
#include "desktop/saved_host_list.hpp"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "desktop/main_window.hpp"
#include "desktop/profile_store_win.hpp"
#include "desktop/window_helpers.hpp"
#include "profiles/profile_edits.hpp"
#include "profiles/profile_fill.hpp"
#include "profiles/profile_rows.hpp"
#include "profiles/saved_profile.hpp"

namespace skarvell {

void refreshProfiles(MainWindowState& state) {
  ProfileListing listing = listProfiles(state.profiles, getText(state.searchEdit));
  SendMessageW(state.profileList, LB_RESETCONTENT, 0, 0);
  state.profileRows.clear();
  for (std::size_t i = 0; i < listing.rows.size(); ++i) {
    state.profileRows.push_back(listing.rows[i]);
    addStr(state.profileList, LB_ADDSTRING, listing.texts[i]);
  }
  // The profile counter is painted with the window.
  InvalidateRect(state.window, nullptr, FALSE);
}

int selectedProfileIndex(const MainWindowState& state) {
  const LRESULT row = SendMessageW(state.profileList, LB_GETCURSEL, 0, 0);
  return profileForRow(state.profileRows, static_cast<std::int64_t>(row));
}

void saveCurrentProfile(MainWindowState& state) {
  const Result<ConnConfig> form = configFromForm(state);
  if (form.err) {
    showMsg(state.window, form.err.text());
    return;
  }
  if (Error err = addProfile(state.profiles, profileFromForm(form.value, getText(state.aliasEdit)))) {
    showMsg(state.window, err.text());
    return;
  }
  persistProfiles(state);
  refreshProfiles(state);
}

void fillProfile(MainWindowState& state) {
  std::optional<ProfileFill> fill = fillForProfile(state.profiles, selectedProfileIndex(state), state.form);
  if (!fill) return;
  // CB_SETCURSEL sends no change notification: the stored port stays.
  if (fill->protocolIndex >= 0)
    SendMessageW(state.protocolCombo, CB_SETCURSEL, static_cast<WPARAM>(fill->protocolIndex), 0);
  setText(state.aliasEdit, fill->alias);
  setText(state.hostEdit, fill->host);
  setText(state.portEdit, fill->port);
  setText(state.userEdit, fill->user);
  setText(state.passwordEdit, "");
  state.form = std::move(fill->memory);
}

void deleteProfile(MainWindowState& state) {
  if (Error err = removeProfile(state.profiles, selectedProfileIndex(state))) {
    showMsg(state.window, err.text());
    return;
  }
  persistProfiles(state);
  refreshProfiles(state);
}

}  // namespace skarvell
