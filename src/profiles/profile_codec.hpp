#pragma once
// The saved-host file's JSON: reading any bytes into a list, and writing a
// list in the file's exact layout.
#include <string>
#include <string_view>
#include <vector>

#include "profiles/saved_profile.hpp"

namespace skarvell {

struct DecodedProfiles {
  std::vector<savedProfile> list;
  // False when the bytes are not valid JSON or the top level is not an array;
  // the list is empty then.
  bool decoded = false;
};

// Never fails and never throws. Keys are matched without regard to ASCII
// case, unknown keys are ignored, a value of the wrong type leaves only its
// field empty, and an element that is not an object gives an empty profile.
// Every element is returned: the 500 limit is the caller's.
DecodedProfiles decodeProfiles(std::string_view bytes);

// An array of objects indented by two blanks, members in the order name
// (left out when empty), protocol, host, port, user; "[]" for an empty list;
// <, >, &, U+2028 and U+2029 written as \u escapes; no line end at the end.
// Bytes that are not UTF-8 are written as \ufffd, so the file always reads back.
std::string encodeProfiles(const std::vector<savedProfile>& list);

}  // namespace skarvell
