// The local computer name: the rules as a table over their inputs, and the live name from this
// process's environment.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "devices/registry/computer_name.h"
#include "common/text.h"

namespace kv {
namespace {

// One row of the rule table: the inputs and the expected name. client is optional because an unset
// CLIENTNAME and an empty one are separate cases, even though both lead to the system name.
struct NameCase {
  const char* what;
  bool terminalServer;
  const char* session;
  std::optional<std::string> client;
  const char* system;
  const char* expected;
};

TEST(LocalComputerName, Rules) {
  // On a terminal server the session's name wins, even with CLIENTNAME set. Otherwise CLIENTNAME
  // is used unless it is missing, empty or exactly CONSOLE in any letter case, and then the system
  // name. The cut to 19 comes after the choice and counts characters, not UTF-8 bytes.
  const NameCase cases[] = {
      {"terminal server: the session's name, CLIENTNAME set", true, "TS-SESJA", "KASA1", "SERWER", "TS-SESJA"},
      {"terminal server: long session name cut", true, "SESJA-TERMINALOWA-NR-12", "KASA1", "SERWER",
       "SESJA-TERMINALOWA-N"},
      {"CLIENTNAME used", false, "", "KASA1", "LINUXBOX", "KASA1"},
      {"CLIENTNAME missing", false, "", std::nullopt, "LINUXBOX", "LINUXBOX"},
      {"CLIENTNAME empty", false, "", "", "LINUXBOX", "LINUXBOX"},
      {"CONSOLE", false, "", "CONSOLE", "LINUXBOX", "LINUXBOX"},
      {"console", false, "", "console", "LINUXBOX", "LINUXBOX"},
      {"Console", false, "", "Console", "LINUXBOX", "LINUXBOX"},
      {"cOnSoLe", false, "", "cOnSoLe", "LINUXBOX", "LINUXBOX"},
      {"CONSOLE with more", false, "", "CONSOLE2", "LINUXBOX", "CONSOLE2"},
      {"blank-padded CONSOLE is a name", false, "", "CONSOLE ", "LINUXBOX", "CONSOLE "},
      {"long CLIENTNAME cut to 19", false, "", "STANOWISKO-KASOWE-NUMER-7", "LINUXBOX", "STANOWISKO-KASOWE-N"},
      {"long system name cut to 19", false, "", std::nullopt, "serwer.sklep.example.com", "serwer.sklep.exampl"},
      {"19 characters stay whole", false, "", "ABCDEFGHIJKLMNOPQRS", "X", "ABCDEFGHIJKLMNOPQRS"},
      {"Polish letters count as one character each", false, "", "ŻÓŁTAKASAŚWIĘTOKRZYSKA", "X",
       "ŻÓŁTAKASAŚWIĘTOKRZY"},
  };
  for (const NameCase& c : cases) {
    ComputerNameSources sources;
    sources.terminalServer = c.terminalServer;
    sources.sessionComputerName = c.session;
    sources.clientName = c.client;
    sources.systemComputerName = c.system;
    EXPECT_EQ(ChooseLocalComputerName(sources, kComputerNameCapacity), c.expected) << c.what;
  }
}

// The capacity includes the terminator, so 5 leaves four characters, "KASA", and 1 leaves none.
// For 0 the subtraction must not wrap round to a huge length.
TEST(LocalComputerName, CapacityOfTheCallersBuffer) {
  ComputerNameSources sources;
  sources.clientName = "KASA12345";
  EXPECT_EQ(ChooseLocalComputerName(sources, 5), "KASA");
  EXPECT_EQ(ChooseLocalComputerName(sources, 1), "");
  EXPECT_EQ(ChooseLocalComputerName(sources, 0), "");
}

std::string HostName() {
  // The zeroed array and the size reduced by one keep the text terminated, even if the system call
  // fills all the space it is given.
  char name[HOST_NAME_MAX + 1] = {};
  EXPECT_EQ(::gethostname(name, sizeof name - 1), 0);
  return std::string(name).substr(0, 19);
}

TEST(LocalComputerName, FromThisProcess) {
  char buffer[kComputerNameCapacity];
  ::setenv("CLIENTNAME", "KASA'7", 1);
  // Filling the buffer first shows that the call writes its own terminator; leftover zeros could
  // otherwise hide a missing one.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetLocalComputerName(buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "KASA'7");

  ::setenv("CLIENTNAME", "Console", 1);
  EXPECT_EQ(LocalComputerName(), HostName());
  ::unsetenv("CLIENTNAME");
  EXPECT_EQ(LocalComputerName(), HostName());

  ::setenv("CLIENTNAME", "STANOWISKO-ŁÓDŹ-PÓŁNOC-2", 1);
  EXPECT_EQ(GetLocalComputerName(buffer, sizeof buffer), 1);
  // The 19 characters include five Polish letters, so as UTF-8 the same text would take 24 bytes.
  // The cut has to come out right in the caller's one-byte encoding.
  EXPECT_EQ(std::strlen(buffer), 19u) << "one CP1250 byte a character";
  EXPECT_EQ(FromCp1250(buffer), "STANOWISKO-ŁÓDŹ-PÓŁ");
  ::unsetenv("CLIENTNAME");
}

}  // namespace
}  // namespace kv
