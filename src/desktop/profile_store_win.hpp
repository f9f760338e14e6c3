#pragma once
// Saving the saved hosts from the window: a failure is shown to the user.
namespace skarvell {

// Writes `profiles` to the current file; a failure opens the warning box.
void persistProfiles();

}  // namespace skarvell
