/*
 * Filters the profiles and builds their row texts, keeping each row's list index in a parallel
 * vector so that profileForRow can undo the filtering.
 */
#include "profiles/profile_rows.hpp"

#include "common/text.hpp"
#include "profiles/lower_text.hpp"

namespace skarvell {

std::string profileSearchText(const savedProfile& p) {
  return p.Protocol + " | " + p.Name + " (" + p.Host + ") " + p.User;
}

std::string profileRowText(const savedProfile& p) {
  if (!p.Name.empty()) return profileSearchText(p);
  return p.Protocol + " | " + p.Host + "  " + p.User;
}

ProfileListing listProfiles(const std::vector<savedProfile>& list, std::string_view searchText) {
  const std::string filter = lowerText(trimSpace(searchText));
  ProfileListing out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const savedProfile& p = list[i];
    // The search text has brackets even without a name, so the filter "(" matches every profile.
    if (!filter.empty() && lowerText(profileSearchText(p)).find(filter) == std::string::npos)
      continue;
    out.rows.push_back(static_cast<int>(i));
    out.texts.push_back(profileRowText(p));
  }
  return out;
}

int profileForRow(const std::vector<int>& rows, std::int64_t row) {
  // With rows {2, 5}, row 1 gives 5 and row 2 gives -1.
  if (row < 0 || static_cast<std::uint64_t>(row) >= rows.size()) return -1;
  return rows[static_cast<std::size_t>(row)];
}

}  // namespace skarvell
