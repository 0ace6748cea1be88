// The installed system: `cmake --install` into a fresh prefix, then kvhost and kvprinterd run
// from there on a fresh database, with nothing of the build tree on their way.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Installs the build into a temporary prefix and checks the result: the files put there, the path
// in the service unit, the library search paths and two demo runs. The install happens once for
// the suite, so the tests share one prefix and only read it, while each kvhost run gets a new home
// folder beside it. Shell sends a command's output to a file, and Read brings it back for the
// checks and the failure messages.
std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command; its output (stdout and stderr) goes to the file.
int Shell(const std::string& command, const fs::path& output) {
  // std::system gives a wait status, not an exit code, so the code has to be taken out of it. A
  // shell ended by a signal gives -1, which no exit code equals.
  const int status = std::system((command + " > '" + output.string() + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/kvinstall-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    prefix_ = root_ / "prefix";
    const int rc = Shell("'" CMAKE_COMMAND "' --install '" KV_BUILD_DIR "' --prefix '" + prefix_.string() + "'",
                         root_ / "install.txt");
    ASSERT_EQ(rc, 0) << Read(root_ / "install.txt");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // kvhost from the prefix, in a clean environment: its own home, no printer settings.
  int Kvhost(const std::string& args, std::string& out) {
    // The counter rises first, so the runs get home-1, home-2 and so on, and none finds a database
    // made by another.
    const fs::path home = root_ / ("home-" + std::to_string(++runs_));
    fs::create_directories(home);
    const fs::path output = home / "output.txt";
    // env -i drops the caller's variables, so a library path set for the build cannot help the
    // installed program find its libraries.
    const int rc = Shell("env -i HOME='" + home.string() + "' PATH=/usr/bin:/bin KV_PRINTER_PACE_MS=0 '" +
                             (prefix_ / "bin/kvhost").string() + "' --db '" + (home / "demo.db").string() + "' " + args,
                         output);
    out = Read(output);
    return rc;
  }

  static fs::path root_, prefix_;
  static int runs_;
};

fs::path Installed::root_, Installed::prefix_;
int Installed::runs_ = 0;

TEST_F(Installed, PutsTheProgramsLibrariesAndUnitUnderThePrefix) {
  for (const char* file : {"bin/kvhost", "bin/kvprinterd", "lib/libkvscan.so", "lib/libkvfprn.so", "lib/libkvtk.so",
                           "lib/libkrvrun.so", "lib/libkvbase.so", "lib/libdrukor.so", "lib/libtelzor.so"})
    EXPECT_TRUE(fs::exists(prefix_ / file)) << file;
  const std::string unit = Read(prefix_ / "lib/systemd/system/kvprinterd.service");
  // The closing space ends the path, so a longer program name would not match.
  EXPECT_NE(unit.find("ExecStart=" + (prefix_ / "bin/kvprinterd").string() + " "), std::string::npos) << unit;
}

TEST_F(Installed, FindsItsLibrariesRelativeToItself) {
  for (const char* file : {"bin/kvhost", "bin/kvprinterd", "lib/libkvfprn.so", "lib/libkvscan.so"}) {
    ASSERT_EQ(Shell("readelf -d '" + (prefix_ / file).string() + "'", root_ / "readelf.txt"), 0);
    const std::string out = Read(root_ / "readelf.txt");
    // The loader replaces $ORIGIN with the folder of the file itself, so from bin as well as from
    // lib this leads to the prefix's lib.
    EXPECT_NE(out.find("[$ORIGIN/../lib]"), std::string::npos) << file << "\n" << out;
    EXPECT_EQ(out.find(KV_BUILD_DIR), std::string::npos) << file << " still names the build tree";
  }
}

TEST_F(Installed, KvhostRunsTheDemoOnAFreshDatabase) {
  std::string out;
  EXPECT_EQ(Kvhost("demo", out), 0) << out;
  EXPECT_NE(out.find("Created the demo database"), std::string::npos) << out;
  EXPECT_NE(out.find("PARAGON FISKALNY"), std::string::npos) << out;
}

TEST_F(Installed, KvhostPrintsThroughTheInstalledKvprinterd) {
  std::string out;
  EXPECT_EQ(Kvhost("demo --remote", out), 0) << out;
  EXPECT_NE(out.find("its printer served by kvprinterd on 127.0.0.1:"), std::string::npos) << out;
  EXPECT_NE(out.find("PARAGON FISKALNY"), std::string::npos) << out;
}

}  // namespace
