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
#include "profiles/profile_store.hpp"
#include "profiles/saved_profile.hpp"

namespace skarvell {
namespace {

// For each row of the list box, in row order, the index in `profiles` of the
// profile it shows. Refilled together with the list box, so it always has as
// many entries as the list box has rows.
std::vector<int> profileRows;

}  // namespace

void refreshProfiles() {
  profileListing listing = listProfiles(profiles, getText(searchEdit));
  SendMessageW(profileList, LB_RESETCONTENT, 0, 0);
  profileRows.clear();
  for (std::size_t i = 0; i < listing.rows.size(); ++i) {
    profileRows.push_back(listing.rows[i]);
    addStr(profileList, LB_ADDSTRING, listing.texts[i]);
  }
  // The profile counter is painted with the window.
  InvalidateRect(mainWindow, nullptr, FALSE);
}

int selectedProfileIndex() {
  const LRESULT row = SendMessageW(profileList, LB_GETCURSEL, 0, 0);
  return profileForRow(profileRows, static_cast<std::int64_t>(row));
}

void saveCurrentProfile() {
  const Result<ConnConfig> form = configFromForm();
  if (form.err) {
    showMsg(form.err.text());
    return;
  }
  if (Error err = addProfile(profiles, profileFromForm(form.value, getText(aliasEdit)))) {
    showMsg(err.text());
    return;
  }
  persistProfiles();
  refreshProfiles();
}

void fillProfile() {
  std::optional<profileFill> fill =
      fillForProfile(profiles, selectedProfileIndex(),
                     formMemory{lastProtocol, lastNetworkHost, lastComPort});
  if (!fill) return;
  // CB_SETCURSEL sends no change notification: the stored port stays.
  if (fill->protocolIndex >= 0)
    SendMessageW(protocolCombo, CB_SETCURSEL, static_cast<WPARAM>(fill->protocolIndex), 0);
  setText(aliasEdit, fill->alias);
  setText(hostEdit, fill->host);
  setText(portEdit, fill->port);
  setText(userEdit, fill->user);
  setText(passwordEdit, "");
  lastProtocol = std::move(fill->memory.lastProtocol);
  lastNetworkHost = std::move(fill->memory.lastNetworkHost);
  lastComPort = std::move(fill->memory.lastComPort);
}

void deleteProfile() {
  if (Error err = removeProfile(profiles, selectedProfileIndex())) {
    showMsg(err.text());
    return;
  }
  persistProfiles();
  refreshProfiles();
}

}  // namespace skarvell
