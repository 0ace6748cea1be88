#pragma once
// A table of operations for a family's window: what the user does in it (the item, the button,
// the parameter dialogs), on which demo printer, and what the simulated printer received.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fiscaladmin/ops_fixture.h"

namespace kv::testing {

using CallList = std::vector<printer::LoggedCall>;

struct FamilyCase {
  const char* name;
  int64_t printer;                        // the demo printer's id
  std::function<void(tk::Script&)> user;  // in the window and its dialogs; the window is closed after
  std::vector<std::string> ops;           // the calls the printer gets, in order
  std::function<void(const CallList&)> check{};
};

inline std::ostream& operator<<(std::ostream& os, const FamilyCase& c) { return os << c.name; }

inline FPRN_REPORT ReportOf(const printer::LoggedCall& c) { return OpsTest::RecordOf<FPRN_REPORT>(c); }
inline FPRN_PRINTOUT PrintoutOf(const printer::LoggedCall& c) { return OpsTest::RecordOf<FPRN_PRINTOUT>(c); }
inline FPRN_PGM PgmOf(const printer::LoggedCall& c) { return OpsTest::RecordOf<FPRN_PGM>(c); }
inline double AmountOf(const printer::LoggedCall& c) {
  const FPRN_PRINTOUT p = PrintoutOf(c);
  const double amount = p.NAMOUNT;
  return amount;
}

// The item of a group chosen and its button pressed.
inline void Pick(tk::Script& s, const char* window, const char* group, int item) {
  static const std::pair<const char*, const char*> kGroups[] = {
      {"LMENUREPORT", "Drukuj"}, {"LMENUOTHERS", "Wykonaj"}, {"LMENUPGM", "Zaprogramuj"}};
  for (const auto& [option, button] : kGroups)
    if (std::string(option) == group) s.Window(window).Choose(option, item).Button(button);
}

// The line of the radio with the text, as the window was last shown.
inline std::string RadioLine(const std::string& shown, const std::string& text) {
  const size_t at = shown.find("radio \"" + text + "\"");
  if (at == std::string::npos) return {};
  return shown.substr(at, shown.find('\n', at) - at);
}

class FamilyItem : public OpsTest, public ::testing::WithParamInterface<FamilyCase> {
 public:
  void RunCase(const char* window) {
    const FamilyCase& c = GetParam();
    tk::Script s;
    c.user(s);
    s.Window(window).Press("Esc");
    session_.Add(s);
    OpenPrinter(c.printer);
    EXPECT_TRUE(session_.ScriptDone());
    const CallList calls = printer::ReadCallLog(state_.Dir());
    EXPECT_EQ(Ops(), c.ops);
    if (c.check && calls.size() == c.ops.size()) c.check(calls);
  }
};

}  // namespace kv::testing
