// Drives a program in a real terminal emulator: a tmux server on a private
// socket, started by the test and killed when the session object goes.
//
// Typical use:
//   TmuxSession t({VELDOX_BINARY_DIR "/veldox-install", path});
//   ASSERT_TRUE(t.WaitForText("VELDOX INSTALLATION PROGRAM"));
//   t.SendKeys({"C-j"});
//   ASSERT_TRUE(t.WaitExit());
//   EXPECT_EQ(t.ExitStatus(), 0);
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct TmuxCell {
  std::string Ch = " ";  // the cell's character as UTF-8
  int Fg = -1;           // SGR colour 0-7 (8-15 bright), -1 default
  int Bg = -1;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
};

struct TmuxOptions {
  int Columns = 80;
  int Rows = 25;
  std::string Term = "tmux-256color";  // tmux's default-terminal, the TERM the program sees
  std::vector<std::string> Env;        // extra NAME=VALUE for the program
  std::string WorkDir;                 // empty: the test's current directory
  bool ThroughShell = false;  // run as `sh -c 'cmd; echo <prompt>'` to see what follows exit
};

class TmuxSession {
 public:
  // argv[0] is the program; the arguments are quoted for the shell tmux uses.
  explicit TmuxSession(const std::vector<std::string>& argv, const TmuxOptions& options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names ("C-j", "Escape", "Up", "PPage", "BSpace", "F1", "a"...).
  void SendKeys(const std::vector<std::string>& keys);
  void SendText(const std::string& text);                   // literal UTF-8 text (send-keys -l)
  void SendBytes(const std::vector<unsigned char>& bytes);  // raw bytes (send-keys -H)
  void Resize(int columns, int rows);
  void Signal(int signo);  // to the program (the pane's process)

  std::vector<std::string>
  Lines();  // the visible screen, one string per row, trailing blanks kept as tmux gives them
  std::string Line(int row);                   // 1-based row
  std::vector<std::vector<TmuxCell>> Cells();  // the visible screen with attributes, [row-1][col-1]
  int CursorColumn();                          // 1-based
  int CursorRow();                             // 1-based
  bool Dead();
  int ExitStatus();  // after WaitExit: the status of the program (128+n for a signal)

  // Poll until the condition holds; false on timeout.
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool WaitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until the screen has stayed the same for `quiet` (the program has drawn what it will).
  void WaitStable(std::chrono::milliseconds quiet = std::chrono::milliseconds(150),
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));

  const std::string& Socket() const { return socket_; }
  std::string Tmux(
      const std::vector<std::string>& args);  // runs tmux -L <socket> args..., returns stdout

 private:
  std::string socket_;
  std::string target_ = "t";
};

// Shell-quotes one word.
std::string ShellQuote(const std::string& word);
// Each word shell-quoted with a blank before it, to follow a command.
std::string ShellArgs(const std::vector<std::string>& words);
// Runs a command line with /bin/sh, returns its standard output; status in *status when given.
std::string RunCapture(const std::string& command, int* status = nullptr);
