// Scripts of the user agent: built in code or read from the line format of session.h.
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/toolkit/session.h"

namespace kv::tk {
namespace {

// Turns script text into scenes of steps and steps back into text. Parse splits each line into
// tokens, groups them at the bars, opens a scene with the first group and hands each further group
// to ParseStep, which reads it word by word through StepReader. Code can build the same scenes
// with the chained methods, which all end in Add, so a scene must be opened before its first step.
// Malformed text is reported by std::invalid_argument, to which Parse adds the line number.
struct Token {
  std::string text;
  // Kept because quotes change the meaning: a bare 12 can be a number, "12" in quotes is text.
  bool quoted = false;
  // Set for a bare '|' alone, so that a '|' inside quotes doesn't split the line.
  bool bar = false;
};

// Puts a backslash before quotes and backslashes, which Tokenize takes off again: a"b is written
// "a\"b".
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A bare word ends at a space, a bar or a quote, so ab"c d" is two tokens, ab and c d. An empty
// pair of quotes still makes a token, which lets a step carry an empty text.
std::vector<Token> Tokenize(std::string_view line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // The cast is needed because isspace is undefined for negative values, which the bytes of
    // UTF-8 text can be where char is signed.
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '|') {
      out.push_back({"|", false, true});
      ++i;
    } else if (c == '"') {
      Token t{{}, true, false};
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        // The character after a backslash is taken as it stands: \n gives the letter n, not a line
        // break. A backslash that ends the line has nothing to escape, and the text is then
        // reported as not closed.
        if (d == '\\' && i < line.size()) {
          t.text += line[i++];
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          t.text += d;
        }
      }
      if (!closed) throw std::invalid_argument("a quoted text is not closed");
      out.push_back(std::move(t));
    } else {
      Token t;
      // The branches above have ruled out these characters for the first one, so the loop takes at
      // least one and the outer loop can't stall.
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '|' && line[i] != '"')
        t.text += line[i++];
      out.push_back(std::move(t));
    }
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Digits alone pass, so a word with a sign such as -5 is no number.
bool IsNumber(const Token& t) {
  return !t.quoted && !t.text.empty() && t.text.find_first_not_of("0123456789") == std::string::npos;
}

// Reads the words of one step.
class StepReader {
 public:
  explicit StepReader(std::vector<Token> words) : words_(std::move(words)) {}
  bool More() const { return pos_ < words_.size(); }
  // Fails with the name of the missing word. The reference points into words_ and holds as long as
  // the reader does.
  const Token& Take(const char* what) {
    if (!More()) throw std::invalid_argument(std::string("missing ") + what);
    return words_[pos_++];
  }
  int Number(const char* what) {
    const Token& t = Take(what);
    if (!IsNumber(t)) throw std::invalid_argument(std::string("expected a number for ") + what + ", got \"" + t.text + "\"");
    return std::stoi(t.text);
  }
  // Extra words are an error, so that a mistyped step isn't carried out in part.
  void End() const {
    if (More()) throw std::invalid_argument("unexpected \"" + words_[pos_].text + "\"");
  }

 private:
  std::vector<Token> words_;
  size_t pos_ = 0;
};

// Reads options in any order until the words run out. A row, column or position given twice keeps
// the last value, while modifiers add up as bits, so a second "shift" changes nothing.
void ClickOptions(StepReader& r, Step& s) {
  while (r.More()) {
    std::string w = Lower(r.Take("option").text);
    if (w == "row") s.row = r.Number("row");
    else if (w == "col" || w == "column") s.column = r.Number("col");
    else if (w == "at") {
      s.x = r.Number("x");
      s.y = r.Number("y");
    } else if (w == "shift") s.modifiers |= kShift;
    else if (w == "ctrl") s.modifiers |= kCtrl;
    else throw std::invalid_argument("unknown click option \"" + w + "\"");
  }
}

// The verb, in any case of letters, fixes which words must follow and in what order. Names and
// texts may stand with or without quotes; quotes matter where a number is possible.
Step ParseStep(std::vector<Token> words) {
  using K = Step::Kind;
  StepReader r(std::move(words));
  std::string verb = Lower(r.Take("step").text);
  Step s;
  if (verb == "type") {
    s.kind = K::Type;
    s.target = r.Take("control").text;
    s.text = r.Take("text").text;
  } else if (verb == "press") {
    s.kind = K::Press;
    const Token& k = r.Take("key");
    s.key = KeyFromName(k.text);
    // Checked here so that a wrong key name fails while the script is read and not when the step
    // is due.
    if (s.key == 0) throw std::invalid_argument("unknown key \"" + k.text + "\"");
  } else if (verb == "button") {
    s.kind = K::Button;
    s.target = r.Take("button").text;
  } else if (verb == "choose") {
    s.kind = K::Choose;
    s.target = r.Take("control").text;
    const Token& item = r.Take("item");
    // choose "list" 3 picks by number, choose "list" "3" by the text 3.
    if (IsNumber(item)) s.number = std::stoi(item.text);
    else s.text = item.text;
  } else if (verb == "click" || verb == "dblclick" || verb == "rclick") {
    s.kind = verb == "click" ? K::Click : verb == "dblclick" ? K::DoubleClick : K::RightClick;
    s.target = r.Take("control").text;
    ClickOptions(r, s);
  } else if (verb == "header") {
    s.kind = K::Header;
    s.target = r.Take("list").text;
    // The column is a required word and has to be read before the options, which take all that is
    // left.
    s.column = r.Number("column");
    ClickOptions(r, s);
  } else if (verb == "mousedown" || verb == "mousemove" || verb == "mouseup") {
    s.kind = verb == "mousedown" ? K::MouseDown : verb == "mousemove" ? K::MouseMove : K::MouseUp;
    s.target = r.Take("control").text;
    s.x = r.Number("x");
    s.y = r.Number("y");
  } else if (verb == "focus") {
    s.kind = K::Focus;
    s.target = r.Take("control").text;
  } else if (verb == "tab") {
    s.kind = K::Tab;
    s.text = r.Take("tab").text;
  } else if (verb == "answer") {
    s.kind = K::Answer;
    s.text = r.Take("button").text;
  } else if (verb == "menu") {
    s.kind = K::Menu;
    s.text = r.Take("item").text;
  } else if (verb == "timer") {
    s.kind = K::Timer;
    s.number = r.Number("ticks");
  } else if (verb == "close") {
    s.kind = K::Close;
  } else {
    throw std::invalid_argument("unknown step \"" + verb + "\"");
  }
  // Applies to every verb; after a click or a header the options have already used up the words.
  r.End();
  return s;
}

// Writes the options in a form ClickOptions can read, leaving out those not set: row 3 with Ctrl
// gives " row 3 ctrl". A negative x means that no position was given.
std::string ClickSuffix(const Step& s) {
  std::string out;
  if (s.row) out += " row " + std::to_string(s.row);
  // ToString has already written a header's column as its required word, so it isn't repeated as
  // an option.
  if (s.column && s.kind != Step::Kind::Header) out += " col " + std::to_string(s.column);
  if (s.x >= 0) out += " at " + std::to_string(s.x) + " " + std::to_string(s.y);
  if (s.modifiers & kShift) out += " shift";
  if (s.modifiers & kCtrl) out += " ctrl";
  return out;
}

}  // namespace

// Gives the step in the wording ParseStep reads, with names and texts quoted so that spaces and
// bars in them survive.
std::string Step::ToString() const {
  using K = Kind;
  switch (kind) {
    case K::Type: return "type " + Quote(target) + " " + Quote(text);
    case K::Press: return "press " + KeyName(key);
    case K::Button: return "button " + Quote(target);
    // A number other than 0 wins and stays bare; a text is quoted even when it is all digits, so
    // that it is read back as a text.
    case K::Choose: return "choose " + Quote(target) + " " + (number ? std::to_string(number) : Quote(text));
    case K::Click: return "click " + Quote(target) + ClickSuffix(*this);
    case K::DoubleClick: return "dblclick " + Quote(target) + ClickSuffix(*this);
    case K::RightClick: return "rclick " + Quote(target) + ClickSuffix(*this);
    case K::Header: return "header " + Quote(target) + " " + std::to_string(column) + ClickSuffix(*this);
    case K::MouseDown: return "mousedown " + Quote(target) + " " + std::to_string(x) + " " + std::to_string(y);
    case K::MouseMove: return "mousemove " + Quote(target) + " " + std::to_string(x) + " " + std::to_string(y);
    case K::MouseUp: return "mouseup " + Quote(target) + " " + std::to_string(x) + " " + std::to_string(y);
    case K::Focus: return "focus " + Quote(target);
    case K::Tab: return "tab " + Quote(text);
    case K::Answer: return "answer " + Quote(text);
    case K::Menu: return "menu " + Quote(text);
    case K::Timer: return "timer " + std::to_string(number);
    case K::Close: return "close";
  }
  // Reached just for a kind outside the enumeration.
  return "?";
}

// Opens a new scene each time, also when the key is the same as before; steps added afterwards go
// to this one.
Script& Script::Window(std::string key) {
  scenes.push_back({std::move(key), {}});
  return *this;
}

Script& Script::Add(Step step) {
  // A logic_error, since this is a mistake in the calling code: Parse opens a scene before it adds
  // steps.
  if (scenes.empty()) throw std::logic_error("a script step needs a window first");
  scenes.back().steps.push_back(std::move(step));
  return *this;
}

Script& Script::Type(std::string ctl, std::string text) {
  // Members not named here keep the defaults of Step. Designated initializers must follow the
  // order in which Step declares its members.
  return Add({.kind = Step::Kind::Type, .target = std::move(ctl), .text = std::move(text)});
}
Script& Script::Press(std::string_view key) {
  // The name is resolved at once, so a wrong one throws where the script is built.
  int k = KeyFromName(key);
  if (k == 0) throw std::invalid_argument("unknown key \"" + std::string(key) + "\"");
  return Press(k);
}
Script& Script::Press(int key) { return Add({.kind = Step::Kind::Press, .key = key}); }
Script& Script::Button(std::string ctl) { return Add({.kind = Step::Kind::Button, .target = std::move(ctl)}); }
Script& Script::Choose(std::string ctl, int item) {
  return Add({.kind = Step::Kind::Choose, .target = std::move(ctl), .number = item});
}
Script& Script::Choose(std::string ctl, std::string item) {
  return Add({.kind = Step::Kind::Choose, .target = std::move(ctl), .text = std::move(item)});
}
Script& Script::Click(std::string ctl, int row, int column, int modifiers) {
  return Add({.kind = Step::Kind::Click, .target = std::move(ctl), .row = row, .column = column, .modifiers = modifiers});
}
Script& Script::DoubleClick(std::string ctl, int row, int column) {
  return Add({.kind = Step::Kind::DoubleClick, .target = std::move(ctl), .row = row, .column = column});
}
Script& Script::RightClick(std::string ctl, int row, int column) {
  return Add({.kind = Step::Kind::RightClick, .target = std::move(ctl), .row = row, .column = column});
}
// The same kind of step as Click, but aimed at a point of the control instead of a row and column.
Script& Script::ClickAt(std::string ctl, int x, int y, int modifiers) {
  return Add({.kind = Step::Kind::Click, .target = std::move(ctl), .x = x, .y = y, .modifiers = modifiers});
}
Script& Script::Header(std::string ctl, int column, int modifiers) {
  return Add({.kind = Step::Kind::Header, .target = std::move(ctl), .column = column, .modifiers = modifiers});
}
Script& Script::Mouse(Step::Kind kind, std::string ctl, int x, int y) {
  return Add({.kind = kind, .target = std::move(ctl), .x = x, .y = y});
}
Script& Script::Focus(std::string ctl) { return Add({.kind = Step::Kind::Focus, .target = std::move(ctl)}); }
Script& Script::Tab(std::string tab) { return Add({.kind = Step::Kind::Tab, .text = std::move(tab)}); }
Script& Script::Answer(std::string button) { return Add({.kind = Step::Kind::Answer, .text = std::move(button)}); }
Script& Script::Menu(std::string item) { return Add({.kind = Step::Kind::Menu, .text = std::move(item)}); }
Script& Script::Timer(int ticks) { return Add({.kind = Step::Kind::Timer, .number = ticks}); }
Script& Script::Close() { return Add({.kind = Step::Kind::Close}); }

// A line such as window "Main" | type "name" "Bob" | button "OK" becomes one scene with two steps.
// Text without any such line gives an empty script.
Script Script::Parse(std::string_view text) {
  Script script;
  std::istringstream in{std::string(text)};
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    // Counted before blank lines and '#' lines are skipped, so that the number in a message
    // matches the text.
    ++lineNo;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    try {
      auto tokens = Tokenize(line);
      // Starts with one group, so there is a front even when the line begins with a bar; that
      // empty head is then refused below.
      std::vector<std::vector<Token>> groups(1);
      for (auto& t : tokens) {
        if (t.bar) groups.emplace_back();
        else groups.back().push_back(std::move(t));
      }
      auto& head = groups.front();
      std::string verb = head.empty() ? "" : Lower(head[0].text);
      // Both words open a scene in the same way, and which of them was used isn't kept.
      if ((verb != "window" && verb != "box") || head.size() != 2)
        throw std::invalid_argument("a line starts with window \"name\" or box \"title\"");
      script.Window(head[1].text);
      for (size_t g = 1; g < groups.size(); ++g) {
        // Two bars in a row or a bar at the end of the line leave a group without words.
        if (groups[g].empty()) throw std::invalid_argument("an empty step");
        script.Add(ParseStep(std::move(groups[g])));
      }
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument("script line " + std::to_string(lineNo) + ": " + e.what());
    }
  }
  return script;
}

// Reads the whole file before parsing; an empty file gives a script without scenes, while one that
// can't be opened throws.
Script Script::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::invalid_argument("cannot read the script " + path);
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

}  // namespace kv::tk
