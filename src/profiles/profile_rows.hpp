#pragma once
// What the saved-host list box shows: the row texts, the search filter and
// the way back from a row to its profile.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/saved_profile.hpp"

namespace skarvell {

// "%s | %s (%s) %s": protocol, name, host, user. Searched by the filter, and
// the row text of a profile with a name.
std::string profileSearchText(const savedProfile& p);

// The row text: the search text when the profile has a name, otherwise
// "%s | %s  %s" (protocol, host, user). The port is in neither.
std::string profileRowText(const savedProfile& p);

struct ProfileListing {
  std::vector<std::string> texts;  // row texts, in row order
  std::vector<int> rows;           // for each row, the index of its profile in the list
};

// The rows for a search text: trimmed and lower-cased, it must occur in the
// lower-cased search text of a profile for the profile to be listed; an empty
// filter lists every profile. Profiles keep their list order.
ProfileListing listProfiles(const std::vector<savedProfile>& list, std::string_view searchText);

// The profile index of a list-box row (the list box's answer for its selected
// row, negative when none), or -1 when the row is not one of rows.
int profileForRow(const std::vector<int>& rows, std::int64_t row);

}  // namespace skarvell
