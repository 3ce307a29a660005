// The README's commands on a machine that has only what building needs:
// make build and make run work without the test tools, make run passes any
// target name as one word, and make test names the tools it needs when it
// cannot install them.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace {

// A folder of links to every program on PATH except the hidden ones, with an
// apt-get that always fails, so that nothing hidden can be installed.
std::string PathWithout(const std::string& folder, const std::set<std::string>& hidden) {
  mkdir(folder.c_str(), 0755);
  std::set<std::string> taken = hidden;
  taken.insert("apt-get");
  std::istringstream dirs(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) continue;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      const std::string full = dir + "/" + name;
      if (name == "." || name == ".." || taken.count(name) || access(full.c_str(), X_OK) != 0)
        continue;
      taken.insert(name);
      if (symlink(full.c_str(), (folder + "/" + name).c_str()) != 0) ADD_FAILURE() << full;
    }
    closedir(d);
  }
  std::ofstream apt(folder + "/apt-get");
  apt << "#!/bin/sh\necho 'apt-get: no network here' >&2\nexit 100\n";
  apt.close();
  chmod((folder + "/apt-get").c_str(), 0755);
  return folder;
}

struct Made {
  int Status;
  std::string Output;
};

// make in the source tree with the given PATH and arguments, standard input
// not a terminal, the calling make's job server and flags left out.
Made Make(const std::string& path, const std::string& args) {
  const std::string command = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL PATH=" + ShellQuote(path) +
                              " make --no-print-directory -C " + ShellQuote(VELDOX_SOURCE_DIR) +
                              " " + args + " </dev/null 2>&1";
  Made m{};
  m.Output = RunCapture(command, &m.Status);
  return m;
}

TEST(Make, BuildAndRunNeedNoTestToolsRunTakesAnyNameAndTestNamesWhatItNeeds) {
  TempDir dir;
  const std::string path = PathWithout(dir.File("bin"), {"valgrind", "tmux", "clang++"});
  const std::string build = dir.File("build");
  // Google Test and Google Benchmark are out of CMake's reach too.
  const std::string common = "BUILD=" + ShellQuote(build) +
                             " JOBS=4 CMAKE_FLAGS='-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "
                             "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON'";

  const Made built = Make(path, "build " + common);
  ASSERT_EQ(built.Status, 0) << built.Output;
  EXPECT_EQ(access((build + "/veldox-install").c_str(), X_OK), 0);
  EXPECT_EQ(access((build + "/make-target").c_str(), X_OK), 0);
  EXPECT_NE(access((build + "/tests").c_str(), F_OK), 0) << "no test is built";

  // Names with a blank and with a quote reach the program as one argument:
  // it finds the block and stops only for want of a keyboard (status 3),
  // where a split name gives "Too many paramters" (2) and a cut one a
  // missing file (1).
  for (const std::string name : {"my file.exe", "it's.exe", "a \"b\" c.exe"}) {
    const std::string target = dir.File(name);
    int status = -1;
    RunCapture(ShellQuote(build + "/make-target") + " " + ShellQuote(target), &status);
    ASSERT_EQ(status, 0) << name;
    const Made run = Make(path, "run " + common + " TARGET=" + ShellQuote(target));
    EXPECT_NE(run.Output.find("] Error 3"), std::string::npos) << name << ":\n" << run.Output;
    EXPECT_EQ(run.Output.find("install-deps"), std::string::npos) << name << ":\n" << run.Output;
  }
  const Made sample = Make(path, "run " + common);
  EXPECT_NE(sample.Output.find("] Error 3"), std::string::npos) << sample.Output;
  // The sample is made once and kept: a second make run shows the edits of
  // the first.
  int status = -1;
  RunCapture(ShellQuote(build + "/veldox-settings") + " set zip=EDITED -- " +
                 ShellQuote(build + "/sample/veldox.exe"),
             &status);
  ASSERT_EQ(status, 0);
  const Made again = Make(path, "run " + common);
  EXPECT_NE(again.Output.find("] Error 3"), std::string::npos) << again.Output;
  const std::string shown = RunCapture(
      ShellQuote(build + "/veldox-settings") + " show " + ShellQuote(build + "/sample/veldox.exe"),
      &status);
  EXPECT_NE(shown.find("ZipCommand=EDITED\n"), std::string::npos) << shown;

  const Made test = Make(path, "test " + common);
  EXPECT_NE(test.Status, 0);
  EXPECT_NE(test.Output.find("install-deps:"), std::string::npos) << test.Output;
  EXPECT_NE(test.Output.find("tmux"), std::string::npos) << "names what it needs:\n" << test.Output;
  EXPECT_EQ(test.Output.find("valgrind"), std::string::npos) << "only what make test needs";
}

}  // namespace
