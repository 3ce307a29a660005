/*
 * Runs a program inside a detached tmux server and reads back its screen, cursor and exit status.
 * Keys, resizes and screen captures are tmux command lines, quoted word by word and sent through
 * RunCapture to the session's own socket. The constructor wraps the program in a shell script that
 * writes its status to a file beside that socket, and WaitExit, ExitStatus and Dead read this
 * file. Since the program draws in its own time, callers wait for text or a stable screen between
 * sending and reading.
 */
#include "tests/support/tmux.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

std::atomic<int> session_counter{0};

// The process id keeps test processes apart and the counter keeps sessions within one process
// apart, as in /tmp/veldox-tmux-1234-0. An empty TMPDIR counts as unset.
std::string TempPath(const std::string& stem) {
  const char* dir = std::getenv("TMPDIR");
  std::string base = dir && *dir ? dir : "/tmp";
  return base + "/" + stem + "-" + std::to_string(getpid()) + "-" +
         std::to_string(session_counter.fetch_add(1));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Applies one SGR parameter list to the cell style.
void ApplySgr(const std::vector<int>& params, TmuxCell& style) {
  if (params.empty()) {
    style = TmuxCell{};
    return;
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) {
      style.Fg = style.Bg = -1;
      style.Bold = style.Blink = style.Reverse = false;
    } else if (p == 1) {
      style.Bold = true;
    } else if (p == 5 || p == 6) {
      style.Blink = true;
    } else if (p == 7) {
      style.Reverse = true;
    } else if (p == 22) {
      style.Bold = false;
    } else if (p == 25) {
      style.Blink = false;
    } else if (p == 27) {
      style.Reverse = false;
    } else if (p >= 30 && p <= 37) {
      style.Fg = p - 30;
    } else if (p == 39) {
      style.Fg = -1;
    } else if (p >= 40 && p <= 47) {
      style.Bg = p - 40;
    } else if (p == 49) {
      style.Bg = -1;
    } else if (p >= 90 && p <= 97) {
      style.Fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      // In 38;5;1 the last two numbers belong to the colour. Without the skip, the 5 would be
      // taken for blink and the 1 for bold.
      style.Bg = p - 100 + 8;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      (p == 38 ? style.Fg : style.Bg) = params[i + 2];
      i += 2;
    }
  }
}

}  // namespace

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// word becomes '' and stays an argument.
std::string ShellQuote(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Built with += of a char and a string: GCC 12 at -O3 warns falsely
// (-Wrestrict) about the append inside `" " + string` once inlined.
std::string ShellArgs(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    out += ' ';
    out += ShellQuote(w);
  }
  return out;
}

std::string RunCapture(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("popen failed: " + command);
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  // A shell that exits with 3 gives 3; one killed by signal 15 gives 143.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return out;
}

TmuxSession::TmuxSession(const std::vector<std::string>& argv, const TmuxOptions& options)
    : socket_(TempPath("veldox-tmux")) {
  std::string conf = socket_ + ".conf";
  {
    std::ofstream c(conf);
    // remain-on-exit keeps the last screen readable after the program ends, and turning the status
    // line off leaves all the rows to the pane.
    c << "set -g remain-on-exit on\n"
      << "set -g status off\n"
      << "set -g default-terminal " << options.Term << "\n"
      << "set -g escape-time 0\n"
      << "set -g history-limit 100\n";
  }
  std::string cmd;
  for (const auto& a : argv) cmd += ShellQuote(a) + " ";
  std::string status_file = socket_ + ".status";
  // The shell outlives the program, so $? also covers death by a signal, as 128 + n.
  std::string script = cmd + "; echo $? > " + ShellQuote(status_file);
  // The sleep keeps the pane alive after the prompt, as an interactive shell would.
  if (options.ThroughShell) script += "; printf 'PROMPT$ '; exec sleep 600";
  std::string line = "tmux -u -S " + ShellQuote(socket_) + " -f " + ShellQuote(conf) +
                     " new-session -d -s " + target_ + " -x " + std::to_string(options.Columns) +
                     " -y " + std::to_string(options.Rows);
  if (!options.WorkDir.empty()) line += " -c " + ShellQuote(options.WorkDir);
  for (const auto& e : options.Env) line += " -e " + ShellQuote(e);
  // tmux's error text joins the captured output, so the exception below can show it.
  line += " -- sh -c " + ShellQuote(script) + " 2>&1";
  int st = 0;
  std::string out = RunCapture(line, &st);
  if (st != 0) throw std::runtime_error("tmux did not start: " + out);
}

TmuxSession::~TmuxSession() {
  // The server was started detached and would otherwise outlive the test.
  RunCapture("tmux -S " + ShellQuote(socket_) + " kill-server 2>/dev/null");
  std::remove((socket_ + ".conf").c_str());
  std::remove((socket_ + ".status").c_str());
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) {
  return RunCapture("tmux -S " + ShellQuote(socket_) + ShellArgs(args) + " 2>/dev/null");
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", target_};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendText(const std::string& text) {
  // With -l, a text such as Enter is typed as five letters instead of pressing the key.
  Tmux({"send-keys", "-t", target_, "-l", text});
}

void TmuxSession::SendBytes(const std::vector<unsigned char>& bytes) {
  std::vector<std::string> args = {"send-keys", "-t", target_, "-H"};
  char hex[4];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    args.push_back(hex);
  }
  Tmux(args);
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", target_, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxSession::Signal(int signo) {
  // The pane runs sh, whose child is the program.
  std::string pane_pid = Tmux({"display", "-p", "-t", target_, "#{pane_pid}"});
  while (!pane_pid.empty() && (pane_pid.back() == '\n' || pane_pid.back() == ' '))
    pane_pid.pop_back();
  // Only children of the pane's shell are signalled; the shell itself lives on to record the
  // status.
  RunCapture("pkill -" + std::to_string(signo) + " -P " + pane_pid);
}

std::vector<std::string> TmuxSession::Lines() {
  std::string out = Tmux({"capture-pane", "-p", "-N", "-t", target_});
  std::vector<std::string> lines;
  std::stringstream ss(out);
  std::string l;
  while (std::getline(ss, l)) lines.push_back(l);
  return lines;
}

std::string TmuxSession::Line(int row) {
  auto lines = Lines();
  // A row outside the captured screen gives an empty string.
  return row >= 1 && row <= static_cast<int>(lines.size()) ? lines[row - 1] : std::string();
}

std::vector<std::vector<TmuxCell>> TmuxSession::Cells() {
  std::string out = Tmux({"capture-pane", "-p", "-e", "-N", "-t", target_});
  std::vector<std::vector<TmuxCell>> rows;
  std::vector<TmuxCell> row;
  // The style carries over from cell to cell and across line ends, until another SGR sequence
  // changes it.
  TmuxCell style;
  for (std::size_t i = 0; i < out.size();) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
      ++i;
    } else if (c == 0x1b && i + 1 < out.size() && out[i + 1] == '[') {
      std::size_t j = i + 2;
      std::vector<int> params;
      // -1 means no digits seen yet, so an empty parameter before a semicolon counts as 0, while a
      // bare ESC [ m leaves the list empty, which ApplySgr takes as a full reset.
      int cur = -1;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) {
        if (out[j] == ';') {
          params.push_back(cur < 0 ? 0 : cur);
          cur = -1;
        } else {
          cur = (cur < 0 ? 0 : cur * 10) + (out[j] - '0');
        }
        ++j;
      }
      if (cur >= 0) params.push_back(cur);
      if (j < out.size() && out[j] == 'm') ApplySgr(params, style);
      // j stands on the final letter. Sequences that end in something other than m are skipped
      // without effect.
      i = j + 1;
    } else {
      // The lead byte tells the length of the UTF-8 character: C3 starts two bytes, E2 three. The
      // whole character fills one cell, which keeps columns countable.
      std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
      TmuxCell cell = style;
      cell.Ch = out.substr(i, len);
      row.push_back(cell);
      i += len;
    }
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

int TmuxSession::CursorColumn() {
  // tmux counts columns from 0.
  return std::atoi(Tmux({"display", "-p", "-t", target_, "#{cursor_x}"}).c_str()) + 1;
}

int TmuxSession::CursorRow() {
  return std::atoi(Tmux({"display", "-p", "-t", target_, "#{cursor_y}"}).c_str()) + 1;
}

bool TmuxSession::Dead() {
  // Under ThroughShell the pane lives on after the program, so the status file is asked before
  // tmux.
  if (!ReadFile(socket_ + ".status").empty()) return true;
  return Tmux({"display", "-p", "-t", target_, "#{pane_dead}"}).rfind('1', 0) == 0;
}

int TmuxSession::ExitStatus() {
  std::string s = ReadFile(socket_ + ".status");
  return s.empty() ? -1 : std::atoi(s.c_str());
}

bool TmuxSession::WaitFor(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last check catches a condition that came true during the final sleep, and gives a zero
  // timeout one try.
  return condition();
}

bool TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return WaitFor(
      [&] {
        // The text must stand within one row; a match is not sought across a line end.
        for (const auto& l : Lines())
          if (l.find(text) != std::string::npos) return true;
        return false;
      },
      timeout);
}

bool TmuxSession::WaitExit(std::chrono::milliseconds timeout) {
  // The shell creates the file before echo fills it, so an empty file still means running.
  return WaitFor([&] { return !ReadFile(socket_ + ".status").empty(); }, timeout);
}

void TmuxSession::WaitStable(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  // Captured with -e, so a change of colour alone also restarts the quiet period. Reaching the
  // timeout returns without any sign to the caller.
  auto last = Tmux({"capture-pane", "-p", "-e", "-t", target_});
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto now = Tmux({"capture-pane", "-p", "-e", "-t", target_});
    if (now != last) {
      last = now;
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= quiet) {
      return;
    }
  }
}
