/*
 * Builds a profile from the connection form and adds or removes list entries. The caller owns the
 * list and no state is kept between calls; each edit runs its checks before its single change.
 */
#include "profiles/profile_edits.hpp"

#include <algorithm>

#include "common/text.hpp"

namespace skarvell {

savedProfile profileFromForm(const ConnConfig& form, std::string_view alias) {
  savedProfile p;
  p.Name = std::string(trimSpace(alias));
  p.Protocol = form.Protocol;
  p.Host = form.Host;
  p.Port = form.Port;
  p.User = form.User;
  return p;
}

Error addProfile(std::vector<savedProfile>& list, savedProfile p) {
  const bool duplicate = std::any_of(list.begin(), list.end(), [&](const savedProfile& q) {
    return q.Protocol == p.Protocol && q.Host == p.Host && q.Port == p.Port && q.User == p.User;
  });
  if (duplicate) return Error("This host profile is already saved.");
  // A 500th profile still fits; the next one is refused.
  if (list.size() >= maxProfiles)
    return Error("500 saved hosts limit reached. Delete an old host before adding more.");
  list.push_back(std::move(p));
  return {};
}

Error removeProfile(std::vector<savedProfile>& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    return Error("Select a saved host first.");
  // Later profiles move down by one, so indexes past this one no longer fit.
  list.erase(list.begin() + index);
  return {};
}

}  // namespace skarvell
