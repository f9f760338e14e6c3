#pragma once
// Changes to the saved-host list from the Save Host and Delete Host buttons.
// On refusal the error's text is the message for the user and the list is
// unchanged.
#include <string_view>
#include <vector>

#include "common/conn_config.hpp"
#include "common/error.hpp"
#include "profiles/saved_profile.hpp"

namespace skarvell {

// The profile for a checked form: the nickname trimmed, protocol, host, port
// and user as the form gave them. Password and pane size are left behind.
savedProfile profileFromForm(const ConnConfig& form, std::string_view alias);

// Appends p unless a profile with the same protocol, host, port and user
// (compared exactly; the name is not compared) is saved already -
// "This host profile is already saved." - or the list holds 500 -
// "500 saved hosts limit reached. Delete an old host before adding more.".
// The duplicate test comes first.
Error addProfile(std::vector<savedProfile>& list, savedProfile p);

// Removes the profile at index; the rest keep their order. An index outside
// the list gives "Select a saved host first.".
Error removeProfile(std::vector<savedProfile>& list, int index);

}  // namespace skarvell
