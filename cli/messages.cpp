/*
 * Words failures for standard error and makes control characters in echoed text visible.
 * CliCloneCause reads the globals CloneError and DosLastErrno, so it has to run before another
 * call changes them. Its result is plain text: CliReport and CliUsageError pass what they are
 * given through CliEscape, and escaping it earlier would double the backslashes.
 */
#include "cli/messages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/text.h"
#include "clone/clone.h"
#include "screen/cp437.h"
#include "screen/exit_status.h"

std::string_view CliProgramName = "veldox";

namespace {

// Writes exactly digits hex digits, highest first, zeros kept: 0x85 with 4 digits gives 0085.
void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += prefix;
  for (int d = digits - 1; d >= 0; --d) out.push_back(kHex[(value >> (4 * d)) & 15u]);
}

}  // namespace

std::string CliEscape(std::string_view text, std::size_t limit) {
  const bool utf8 = CliLocaleEncoding() == CliEncoding::Utf8;
  std::string out;
  const std::size_t shown = std::min(limit, text.size());
  out.reserve(shown + 16);
  std::size_t i = 0;
  while (i < shown) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The backslash is doubled so that a name holding the two characters \n is not mistaken for a
    // newline shown as \n.
    if (byte < 0x20 || byte == 0x7F || byte == '\\') {
      if (byte == '\\')
        out += "\\\\";
      else if (byte >= 7 && byte <= 13)
        out.append("\\").push_back("abtnvfr"[byte - 7]);
      else if (byte == 0x1B)
        out += "\\e";
      else
        AppendHex(out, "\\x", byte, 2);
      ++i;
      continue;
    }
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    // Outside UTF-8 each byte is judged alone, and those from 0xA0 up go out unchanged.
    if (!utf8) {
      if (byte <= 0x9F)
        AppendHex(out, "\\x", byte, 2);
      else
        out.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = Utf8Decode(text, i, cp);
    if (n != 0 && i + n > shown) break;  // a character cut by the limit is not shown
    if (n == 0) {
      AppendHex(out, "\\x", byte, 2);
      // Only one byte is consumed, so decoding resumes at the next one and a broken sequence hides
      // nothing after it.
      ++i;
    } else if (cp <= 0x9F) {
      AppendHex(out, "\\u", static_cast<unsigned>(cp), 4);
      i += n;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  // Counts from i, not from the limit: with limit 4, "abc" and a three-byte character stop at i =
  // 3, giving "abc... (3 more bytes)".
  if (text.size() > i) out += "... (" + std::to_string(text.size() - i) + " more bytes)";
  return out;
}

void CliReport(std::string_view what, std::string_view cause) {
  std::cout.flush();  // what was done before comes first
  std::cerr << CliProgramName << ": " << CliEscape(what, CliEchoLimit) << ": "
            << CliEscape(cause, CliEchoLimit) << '\n';
}

int CliUsageError(std::string_view cause) {
  std::cerr << CliProgramName << ": " << CliEscape(cause, CliEchoLimit) << "\nTry '"
            << CliProgramName << " --help'.\n";
  return ExitUsage;
}

std::string CliErrnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))  // keep "I/O ..."
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

namespace {

// What the file is when it is not a regular one.
std::string NotRegular(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "not a regular file (a directory)";
  if (S_ISFIFO(st.st_mode)) return "not a regular file (a FIFO)";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "not a regular file (a device)";
  if (S_ISSOCK(st.st_mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

// CloneError picks the case and DosLastErrno refines it; a zero there means no errno was noted, so
// the fallback wording is used.
std::string OpenCause(const std::string& path) {
  struct stat st;
  switch (CloneError) {
    case DosErrFileNotFound:
      // lstat sees the link itself, where stat would follow it and fail for lack of a target.
      if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return "no such file (a symbolic link to nothing)";
      return "no such file";
    case DosErrPathNotFound:
      if (DosLastErrno == ENOENT) return "no such folder";
      return DosLastErrno != 0 ? CliErrnoText(DosLastErrno) : "no such folder";
    case DosErrLockViolation:
      return "being edited by another program (its lock is held); nothing written";
    case DosErrAccessDenied:
      // Without an errno the file's type may explain the refusal. stat follows links, so a link to
      // a directory is called a directory.
      if (DosLastErrno == 0 && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return NotRegular(st);
      if (DosLastErrno == ETXTBSY) return "a running program (text file busy)";
      if (DosLastErrno == EROFS) return "read-only file system";
      if (DosLastErrno == EACCES || DosLastErrno == EPERM) return "permission denied";
      return DosLastErrno != 0 ? CliErrnoText(DosLastErrno) : "not a regular file";
    case CloneErrNoMemory:
      return "out of memory";
    default:
      return DosLastErrno != 0 ? CliErrnoText(DosLastErrno)
                               : "DOS error " + std::to_string(CloneError);
  }
}

}  // namespace

std::string CliCloneCause(std::string_view path, CliCloneStep step) {
  const std::string name(path);
  // These three codes settle the cause whatever the step. Left to the switch, a 0 under Open would
  // reach OpenCause's default and, without an errno, read "DOS error 0".
  if (CloneError == 0) return "no settings block found";
  if (CloneError == CloneErrShortRead) return "block cut short by the end of the file";
  if (CloneError == CloneErrBlockGone)
    return "changed by another program since it was read; nothing written";
  switch (step) {
    case CliCloneStep::Open:
      return OpenCause(name);
    case CliCloneStep::Load:
      return "read failed: " + (DosLastErrno != 0 ? CliErrnoText(DosLastErrno)
                                                  : "DOS error " + std::to_string(CloneError));
    case CliCloneStep::Store:
      break;
  }
  // A short write may come without an errno; it is then worded as ENOSPC.
  if (CloneError == CloneErrShortWrite || CloneError == DosErrDiskFull)
    return "write failed: " + CliErrnoText(DosLastErrno != 0 ? DosLastErrno : ENOSPC);
  return "write failed: " + (DosLastErrno != 0 ? CliErrnoText(DosLastErrno)
                                               : "DOS error " + std::to_string(CloneError));
}

// Zero takes the plural too: "0 settings".
std::string CliCount(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}
