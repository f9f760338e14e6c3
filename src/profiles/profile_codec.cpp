/*
 * Turns JSON bytes into saved profiles and back. Reading runs the SAX parser of nlohmann/json into
 * ProfileReader, whose depth and pending key decide which field a scalar fills; the list is handed
 * over only after the whole parse succeeded, so no partial list gets out. Writing builds the text
 * by hand, which fixes the layout and the escapes, and checks each string's UTF-8 on the way.
 */
#include "profiles/profile_codec.hpp"

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace skarvell {
namespace {

enum class ProfileField { none, name, protocol, host, port, user };

// Only a is folded, so lowerB must already be lower case. Bytes outside A to Z have to match
// exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view lowerB) {
  if (a.size() != lowerB.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerB[i]) return false;
  }
  return true;
}

ProfileField fieldForKey(std::string_view key) {
  if (equalsIgnoringCase(key, "name")) return ProfileField::name;
  if (equalsIgnoringCase(key, "protocol")) return ProfileField::protocol;
  if (equalsIgnoringCase(key, "host")) return ProfileField::host;
  if (equalsIgnoringCase(key, "port")) return ProfileField::port;
  if (equalsIgnoringCase(key, "user")) return ProfileField::user;
  return ProfileField::none;
}

// Builds the list straight from the parser's events, without a document
// tree: depth 1 is the top-level array, depth 2 the members of one element.
// Values nested deeper are skipped. Returning false stops the parser.
class ProfileReader {
public:
  using json = nlohmann::json;

  std::vector<savedProfile> list;
  bool topIsArray = false;

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  // The parser reports negative numbers here and the others through number_unsigned, so both have
  // to fill the port.
  bool number_integer(json::number_integer_t v) {
    if (!scalar()) return false;
    if (takes(ProfileField::port)) list.back().Port = v;
    return true;
  }
  bool number_unsigned(json::number_unsigned_t v) {
    if (!scalar()) return false;
    // A number above the signed 64-bit maximum is passed over, and Port keeps its value, 0 unless
    // an earlier port key set it.
    if (takes(ProfileField::port) &&
        v <= static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
      list.back().Port = static_cast<std::int64_t>(v);
    return true;
  }
  // A port written as 22.0 arrives here and fills nothing.
  bool number_float(json::number_float_t, const json::string_t&) { return scalar(); }
  bool string(json::string_t& s) {
    if (!scalar()) return false;
    if (!inMember) return true;
    // The element was appended by open() when its object began, so the last profile is the one
    // being read. A repeated key overwrites the field, so its last string wins.
    savedProfile& p = list.back();
    switch (pending) {
      case ProfileField::name: p.Name = std::move(s); break;
      case ProfileField::protocol: p.Protocol = std::move(s); break;
      case ProfileField::host: p.Host = std::move(s); break;
      case ProfileField::user: p.User = std::move(s); break;
      case ProfileField::port:
      case ProfileField::none: break;
    }
    return true;
  }
  bool binary(json::binary_t&) { return scalar(); }

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& k) {
    // Keys of nested objects are passed over, so they cannot redirect pending to another field.
    if (depth == 2) pending = fieldForKey(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

private:
  std::size_t depth = 0;
  bool inObject = false;  // the element at depth 2 is an object
  bool inMember = false;  // set while the current scalar is a member of it
  ProfileField pending = ProfileField::none;

  // Every value passes here first. A scalar at the top level ends the
  // reading; one at depth 1 is an element that is not an object.
  bool scalar() {
    // Cleared for every scalar, so that one nested deeper cannot inherit the flag. With {"port":
    // [22]} in the list, pending is port, but 22 arrives at depth 3, inMember stays false and Port
    // stays 0.
    inMember = false;
    if (depth == 0) return false;
    if (depth == 1) {
      // Keeps one profile per element: [5, {"host": "a"}] gives two, the first one empty.
      list.emplace_back();
      return true;
    }
    if (depth == 2 && inObject) inMember = true;
    return true;
  }

  bool takes(ProfileField f) const { return inMember && pending == f; }

  bool open(bool object) {
    // depth still counts only the containers around the new one here; it is raised after the
    // tests.
    if (depth == 0) {
      if (object) return false;
      topIsArray = true;
    } else if (depth == 1) {
      list.emplace_back();
      // An array as an element gets a profile too, but with inObject false its scalars fill no
      // field.
      inObject = object;
      pending = ProfileField::none;
    }
    // A container as a member's value fills no field.
    ++depth;
    return true;
  }

  bool close() {
    --depth;
    // Depth 1 again means the element has ended, so its state must not reach the next one.
    if (depth == 1) {
      inObject = false;
      pending = ProfileField::none;
    }
    return true;
  }
};

void appendEscape(std::string& out, unsigned code) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(code >> shift) & 0xFu]);
}

// Length of the valid UTF-8 sequence at s[i], 0 when there is none.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  // These bounds apply to the second byte only. Raising lo after E0 and F0 rejects overlong forms,
  // and lowering hi after F4 keeps the code point within U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  }
  // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
  // inside s.
  if (len == 0 || i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
  }
  return len;
}

void appendString(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
        case '>':
        case '&': appendEscape(out, b); break;
        default:
          if (b < 0x20) appendEscape(out, b);
          else out.push_back(static_cast<char>(b));
      }
      ++i;
      continue;
    }
    const std::size_t len = utf8Length(s, i);
    if (len == 0) {
      appendEscape(out, 0xFFFD);
      ++i;
      continue;
    }
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (len == 3 && b == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFEu) == 0xA8) {
      // Masking the last bit lets A8 and A9 both match above; A9 then adds 1 and gives 0x2029.
      appendEscape(out, 0x2028u + (static_cast<unsigned char>(s[i + 2]) - 0xA8u));
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  out.push_back('"');
}

// The comma goes before a member, so none is left hanging after the last. The key is written
// without escaping and must need none.
void appendMember(std::string& out, std::string_view key, bool first) {
  if (!first) out += ",\n";
  out += "    \"";
  out += key;
  out += "\": ";
}

}  // namespace

DecodedProfiles decodeProfiles(std::string_view bytes) {
  DecodedProfiles result;
  try {
    ProfileReader reader;
    // With strict set, text after the closing bracket makes the parse fail. ok is also false when
    // the reader itself stopped, as for an object at the top level.
    const bool ok = nlohmann::json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &reader,
                                              nlohmann::json::input_format_t::json,
                                              /*strict=*/true, /*ignore_comments=*/false);
    if (ok && reader.topIsArray) {
      result.list = std::move(reader.list);
      result.decoded = true;
    }
  } catch (...) {
    // Only running out of memory gets here; the file counts as unreadable.
    result = {};
  }
  return result;
}

std::string encodeProfiles(const std::vector<savedProfile>& list) {
  if (list.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const savedProfile& p = list[i];
    out += "  {\n";
    // Protocol opens the object only when the name is left out; the members after it always need a
    // comma.
    bool first = true;
    if (!p.Name.empty()) {
      appendMember(out, "name", first);
      appendString(out, p.Name);
      first = false;
    }
    appendMember(out, "protocol", first);
    appendString(out, p.Protocol);
    appendMember(out, "host", false);
    appendString(out, p.Host);
    appendMember(out, "port", false);
    out += std::to_string(p.Port);
    appendMember(out, "user", false);
    appendString(out, p.User);
    out += "\n  }";
    out += i + 1 < list.size() ? ",\n" : "\n";
  }
  out += "]";
  return out;
}

}  // namespace skarvell
