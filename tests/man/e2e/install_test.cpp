// The manual pages read cleanly with man(1) and name what the programs take,
// and make install puts the programs and the pages where a prefix wants them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tmux.h"

namespace {

const std::string kSource = VELDOX_SOURCE_DIR;

struct Page {
  std::string Program;
  std::vector<std::string> Mentions;  // words of the program's interface the page must name
};

const std::vector<Page> kPages = {
    {"veldox-install",
     {"veldox-install", "--help", "--version", "Clone error during initialization",
      "Too many paramters", "flock", "EXIT STATUS"}},
    {"veldox-settings",
     {"veldox-settings show", "veldox-settings set", "veldox-settings diff", "veldox-settings copy",
      "--json", "--keep-date", "--dry-run", "--from", "--against", "ListCommand", "TempPath",
      "macro", "changed N settings", "would change N settings", "unchanged", "EXIT STATUS",
      "flock"}},
    {"veldox-form",
     {"veldox-form", "--shell", "--json", "--help", "--version", "FORMFILE", "PICTURES", "KEYS",
      "EXIT STATUS"}},
    {"veldox-keys",
     {"veldox-keys show", "veldox-keys bind", "veldox-keys unbind", "veldox-keys reset", "--json",
      "--output", "free: N bytes", "Ctrl-H", "mouse-236", "next-field", "save", "none",
      "EXIT STATUS", "flock"}},
};

TEST(ManPages, EachReadsWithoutWarningsAndNamesTheInterface) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.Program);
    const std::string path = kSource + "/man/" + page.Program + ".1";
    int status = -1;
    // Warnings (bad requests, lines that cannot be set) go to standard error.
    const std::string out = RunCapture("LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E UTF-8 -l " +
                                           ShellQuote(path) + " 2>&1 >/dev/null",
                                       &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "") << "man warns";
    std::string text = RunCapture(
        "LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l " + ShellQuote(path) + " 2>/dev/null",
        &status);
    EXPECT_EQ(status, 0);
    // man hyphenates and breaks lines; join them again for the search.
    std::string joined;
    for (char c : text) {
      if (c == '\n') c = ' ';
      if (c == ' ' && !joined.empty() && joined.back() == ' ') continue;
      joined += c;
    }
    for (const std::string& word : page.Mentions)
      EXPECT_NE(joined.find(word), std::string::npos) << "the page does not name " << word;
  }
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

TEST(MakeInstall, PutsTheProgramsAndThePagesUnderThePrefix) {
  TempDir dir;
  const std::string prefix = dir.File("a prefix");  // a blank in it, quoted through
  int status = -1;
  const std::string out = RunCapture("make -s -C " + ShellQuote(kSource) +
                                         " install JOBS=2 BUILD=" + ShellQuote(VELDOX_BINARY_DIR) +
                                         " PREFIX=" + ShellQuote(prefix) + " 2>&1",
                                     &status);
  ASSERT_EQ(status, 0) << out;
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.Program);
    const std::string program = prefix + "/bin/" + page.Program;
    EXPECT_TRUE(IsExecutableFile(program));
    EXPECT_EQ(ReadBytes(prefix + "/share/man/man1/" + page.Program + ".1"),
              ReadBytes(kSource + "/man/" + page.Program + ".1"));
    const std::string version = RunCapture(ShellQuote(program) + " --version", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(version.rfind(page.Program + " ", 0), 0u) << version;
  }
}

// Every regular file below root, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& root) {
  int status = -1;
  std::istringstream found(RunCapture(
      "cd " + ShellQuote(root) + " && find . \\( -type f -o -type l \\) | sort", &status));
  std::vector<std::string> files;
  for (std::string line; std::getline(found, line);) files.push_back(line);
  return files;
}

// make install puts stripped programs there; make uninstall takes away what
// make install put there and nothing else, also after an install elsewhere,
// and the package's own folders where nothing of the user's is left in them.
TEST(MakeUninstall, RemovesExactlyWhatMakeInstallPutThere) {
  TempDir dir;
  const std::string prefix = dir.File("a prefix");
  const std::string make =
      "make -s -C " + ShellQuote(kSource) + " JOBS=2 BUILD=" + ShellQuote(VELDOX_BINARY_DIR) + " ";
  int status = -1;
  std::string out = RunCapture(make + "install PREFIX=" + ShellQuote(prefix) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  const std::vector<std::string> installed = FilesBelow(prefix);
  for (const Page& page : kPages) {
    const std::string sections =
        RunCapture("readelf -S " + ShellQuote(prefix + "/bin/" + page.Program), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(sections.find(".debug_"), std::string::npos) << page.Program << " is not stripped";
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << page.Program << " is not stripped";
  }
  // Files of the user's beside them, and the last install made elsewhere.
  WriteBytes(prefix + "/bin/mine", {'x'});
  WriteBytes(prefix + "/include/veldox/mine.h", {'x'});
  out = RunCapture(make + "install PREFIX=" + ShellQuote(dir.File("elsewhere")) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;

  out = RunCapture(make + "uninstall PREFIX=" + ShellQuote(prefix) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(FilesBelow(prefix),
            (std::vector<std::string>{"./bin/mine", "./include/veldox/mine.h"}));
  // The folders of the package itself go, shared ones stay.
  const std::string folders = RunCapture("cd " + ShellQuote(prefix) + " && find . -type d | sort");
  for (const char* gone : {"./include/veldox/form", "./lib/cmake/VeldoxForm"})
    EXPECT_EQ(folders.find(std::string(gone) + "\n"), std::string::npos) << gone << " is left:\n"
                                                                         << folders;
  for (const char* kept : {"./bin", "./include/veldox", "./share/man/man1", "./lib/pkgconfig"})
    EXPECT_NE(folders.find(std::string(kept) + "\n"), std::string::npos) << kept << " is gone:\n"
                                                                         << folders;
  EXPECT_EQ(FilesBelow(dir.File("elsewhere")), installed) << "another prefix is left alone";
  EXPECT_NE(out.find(std::to_string(installed.size()) + " files removed"), std::string::npos)
      << out;
}

}  // namespace
