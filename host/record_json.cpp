/*
 * Reads a flat JSON object and writes its members into the raw bytes of records. FillFromJson has
 * ParseJsonObject split the text into names and value texts with a Reader, then finds each name in
 * the parts' field lists and hands the value to SetRecordField. Whether a value was quoted is lost
 * on the way: the field's kind alone decides how the text is read, so a quoted "80" fits a ULONG
 * field and a bare 12 fits a CSTRING one.
 */
#include "host/record_json.h"

#include <charconv>
#include <cstring>

#include "common/text.h"

namespace kv::host {
namespace {

// A cursor over the text that only moves forward. A failed String or Number may leave it in the
// middle of a token, so the caller must give up then.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  void Blanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) ++at_;
  }
  bool Take(char c) {
    Blanks();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool AtEnd() {
    Blanks();
    return at_ == s_.size();
  }
  bool Peek(char c) {
    Blanks();
    return at_ < s_.size() && s_[at_] == c;
  }

  bool String(std::string& out) {
    if (!Take('"')) return false;
    out.clear();
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': if (!Unicode(out)) return false; break;
        default: return false;
      }
    }
    return false;
  }

  // A number as written: a sign, digits, a fraction and an exponent.
  bool Number(std::string& out) {
    Blanks();
    const std::size_t from = at_;
    while (at_ < s_.size() && (std::strchr("+-.eE", s_[at_]) || (s_[at_] >= '0' && s_[at_] <= '9'))) ++at_;
    // The loop above gathers what could belong to a number; from_chars then has to use all of it.
    // 1-2 is gathered whole but parsed only up to the 1, so it is refused.
    out.assign(s_.substr(from, at_ - from));
    double v = 0;
    const auto [end, ec] = std::from_chars(out.data(), out.data() + out.size(), v);
    return !out.empty() && ec == std::errc() && end == out.data() + out.size();
  }

 private:
  bool Hex4(unsigned& v) {
    if (at_ + 4 > s_.size()) return false;
    const auto [end, ec] = std::from_chars(s_.data() + at_, s_.data() + at_ + 4, v, 16);
    if (ec != std::errc() || end != s_.data() + at_ + 4) return false;
    at_ += 4;
    return true;
  }
  bool Unicode(std::string& out) {
    unsigned cp = 0;
    if (!Hex4(cp)) return false;
    if (cp >= 0xD800 && cp < 0xDC00) {
      unsigned low = 0;
      if (at_ + 2 > s_.size() || s_[at_] != '\\' || s_[at_ + 1] != 'u') return false;
      at_ += 2;
      if (!Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // 0x105 becomes the two bytes C4 85: the upper five bits, then the lower six.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

// The whole text must be a value of T: for uint32_t, 2.5 stops at the point, -1 does not start and
// 4294967296 overflows, so all three are refused.
template <class T>
bool Parse(const std::string& text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseJsonObject(std::string_view text, std::vector<std::pair<std::string, std::string>>& members,
                     std::string& error) {
  members.clear();
  Reader r(text);
  if (!r.Take('{')) {
    error = "not a JSON object";
    return false;
  }
  // The empty object is settled here, so a closing brace after a comma is refused: {"A": 1,} fails
  // for want of a name.
  if (r.Take('}')) {
    if (r.AtEnd()) return true;
    error = "text after the object";
    return false;
  }
  for (;;) {
    std::string name;
    std::string value;
    if (!r.String(name) || !r.Take(':')) {
      error = "a member needs a quoted name and a colon";
      return false;
    }
    if (r.Peek('"') ? !r.String(value) : !r.Number(value)) {
      error = "the value of " + name + " is neither a text nor a number";
      return false;
    }
    members.emplace_back(std::move(name), std::move(value));
    if (r.Take(',')) continue;
    if (r.Take('}') && r.AtEnd()) return true;
    error = "the object does not end after " + members.back().first;
    return false;
  }
}

bool SetRecordField(char* record, const exchange::RecordField& field, const std::string& value) {
  char* at = record + field.offset;
  switch (field.kind) {
    case exchange::FieldKind::Ulong: {
      uint32_t v = 0;
      if (!Parse(value, v)) return false;
      // memcpy, because the field's offset need not be aligned for the type.
      std::memcpy(at, &v, sizeof v);
      return true;
    }
    case exchange::FieldKind::Real: {
      double v = 0;
      if (!Parse(value, v)) return false;
      std::memcpy(at, &v, sizeof v);
      return true;
    }
    case exchange::FieldKind::CString:
      PutCString(at, field.size, value);
      return true;
  }
  return false;
}

// Fields are set as the members come, with no undoing: after a failure the earlier ones are
// already in the record. A name given twice keeps the later value.
bool FillFromJson(std::string_view text, const std::vector<RecordPart>& parts, std::string& error) {
  std::vector<std::pair<std::string, std::string>> members;
  if (!ParseJsonObject(text, members, error)) return false;
  for (const auto& [name, value] : members) {
    bool known = false;
    for (const RecordPart& part : parts)
      for (const exchange::RecordField& f : *part.fields) {
        if (name != f.name) continue;
        // The search goes on after a match, so a name that two parts share is set in both.
        known = true;
        if (!SetRecordField(part.bytes, f, value)) {
          error = "not a value for " + name + ": " + value;
          return false;
        }
      }
    if (!known) {
      error = "not a field: " + name;
      return false;
    }
  }
  return true;
}

}  // namespace kv::host
