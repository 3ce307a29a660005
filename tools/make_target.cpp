// make-target: writes a sample target, an MZ-style executable holding a
// settings block, for trying the installer and for tests.
//
//   make-target PATH [--offset N] [--size N] [--set MEMBER=VALUE]...
//               [--len MEMBER=N]... [--fill-tail BYTE] [--no-block]
//
// The block starts at --offset (default 8192) with the installer's defaults,
// changed by --set (a value of up to 79 characters) and --len (a raw length
// byte 0..255, so that malformed blocks can be made too). --fill-tail fills
// the bytes after each string's length with BYTE (default 0). --size sets the
// file's size (default: the block's end plus 1024 bytes of filler); a size
// that cuts into the block cuts the block, and one far past it leaves a hole,
// so that a file of many GiB costs no disk. --no-block writes the same file
// without a block, so without the tag. Numbers may be decimal or 0x-hex and
// take a K, M or G suffix. PATH is created or replaced. Prints nothing on
// success; on an error prints the usage to stderr and exits 2. --help prints
// the usage and exits 0.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program.h"
#include "record/settings_block.h"

namespace {

// Copied before anything can change the installer's copy.
const SettingsBlock kDefaults = Settings;

constexpr std::int64_t kHeaderSize = 512;
constexpr std::int64_t kDefaultOffset = 8192;
constexpr std::int64_t kDefaultTail = 1024;
// Offsets and sizes beyond this are refused, so that the block's end and the
// default size cannot overflow.
constexpr std::int64_t kMaxPosition = std::int64_t{1} << 62;
// Stretches of filler longer than this are left as holes.
constexpr std::int64_t kMaxWrittenFiller = 1 << 20;

constexpr const char* kUsage =
    "usage: make-target PATH [--offset N] [--size N] [--set MEMBER=VALUE]...\n"
    "                   [--len MEMBER=N]... [--fill-tail BYTE] [--no-block]\n"
    "  MEMBER: list, arc, lzh, zip, zoo, pak, macro, temp (or ListCommand ... TempPath)\n";

[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "make-target: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

std::optional<std::int64_t> ParseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t scale = 1;
  switch (text.back()) {
    case 'K':
    case 'k':
      scale = std::int64_t{1} << 10;
      break;
    case 'M':
    case 'm':
      scale = std::int64_t{1} << 20;
      break;
    case 'G':
    case 'g':
      scale = std::int64_t{1} << 30;
      break;
    default:
      break;
  }
  if (scale != 1) text.remove_suffix(1);
  std::string digits(text);
  if (digits.empty() || digits[0] == '-' || digits[0] == '+') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(digits.c_str(), &end, 0);
  if (errno != 0 || end == digits.c_str() || *end != '\0') return std::nullopt;
  if (value > INT64_MAX / scale) return std::nullopt;
  return value * scale;
}

// A member by its short form or canonical name, any case.
ShortString<79>* Member(SettingsBlock& block, std::string_view name) {
  const SettingsMember* m = FindSettingsMember(name);
  return m == nullptr ? nullptr : &(block.*(m->Member));
}

// "member=rest" -> the member and rest.
std::pair<ShortString<79>*, std::string_view> MemberAssignment(SettingsBlock& block,
                                                               std::string_view arg) {
  auto eq = arg.find('=');
  if (eq == std::string_view::npos) Usage("expected MEMBER=VALUE, got '" + std::string(arg) + "'");
  ShortString<79>* member = Member(block, arg.substr(0, eq));
  if (member == nullptr) Usage("unknown member '" + std::string(arg.substr(0, eq)) + "'");
  return {member, arg.substr(eq + 1)};
}

void WriteAt(int fd, const std::uint8_t* data, std::int64_t count, std::int64_t position,
             const char* path) {
  while (count > 0) {
    ssize_t n = ::pwrite(fd, data, static_cast<std::size_t>(count), static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fprintf(stderr, "make-target: cannot write %s: %s\n", path, std::strerror(errno));
      std::exit(1);
    }
    data += n;
    count -= n;
    position += n;
  }
}

// Filler of an executable image: a byte pattern whose neighbours always
// differ by 7, so that it never holds the tag (whose neighbours do not).
void WriteFiller(int fd, std::int64_t from, std::int64_t to, const char* path) {
  if (to - from > kMaxWrittenFiller) return;  // a hole
  std::vector<std::uint8_t> filler(static_cast<std::size_t>(to - from));
  for (std::size_t i = 0; i < filler.size(); ++i)
    filler[i] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(from) + i) * 7u + 13u);
  WriteAt(fd, filler.data(), to - from, from, path);
}

// What the command line asks for.
struct Request {
  std::string Path;
  std::int64_t Offset = kDefaultOffset;
  std::optional<std::int64_t> Size;
  std::optional<int> FillTail;
  bool NoBlock = false;
  SettingsBlock Block = kDefaults;
  std::vector<std::pair<ShortString<79>*, int>> Lengths;
};

std::int64_t Position(const std::string& text) {
  auto n = ParseNumber(text);
  if (!n) Usage("bad number '" + text + "'");
  if (*n > kMaxPosition) Usage("an offset or size is at most 2^62");
  return *n;
}

int Byte(const std::string& text, const char* what) {
  auto n = ParseNumber(text);
  if (!n || *n > 255) Usage(what);
  return static_cast<int>(*n);
}

// The command line, over CLI11; a usage error ends the program (status 2).
Request ReadCommandLine(int argc, char** argv) {
  CLI::App app("make-target", "make-target");
  app.set_help_flag();  // -h and --help below, with this program's usage
  bool help = false;
  std::vector<std::string> paths, sets, lengths;
  std::string offset, size, fill;
  Request r;
  app.add_flag("-h,--help", help);
  app.add_option("PATH", paths);
  app.add_option("--offset", offset);
  app.add_option("--size", size);
  app.add_option("--set", sets)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--len", lengths)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--fill-tail", fill);
  app.add_flag("--no-block", r.NoBlock);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    if (!what.empty() && what.back() == '\n') what.pop_back();
    Usage(what);
  }
  if (help) std::exit(CliPrint(kUsage));
  if (paths.empty()) Usage("no PATH given");
  if (paths.size() > 1) Usage("more than one PATH");
  r.Path = paths[0];
  if (!offset.empty()) r.Offset = Position(offset);
  if (!size.empty()) r.Size = Position(size);
  if (!fill.empty()) r.FillTail = Byte(fill, "a fill byte is 0..255");
  for (const std::string& set : sets) {
    auto [member, text] = MemberAssignment(r.Block, set);
    if (text.size() > 79) Usage("a value holds at most 79 characters");
    member->Assign(text);
  }
  for (const std::string& length : lengths) {
    auto [member, text] = MemberAssignment(r.Block, length);
    r.Lengths.emplace_back(member, Byte(std::string(text), "a length byte is 0..255"));
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  CliStart("make-target");
  Request r = ReadCommandLine(argc, argv);
  const char* path = r.Path.c_str();
  const std::int64_t offset = r.Offset;
  const std::optional<std::int64_t> size = r.Size;
  const std::optional<int> fillTail = r.FillTail;
  const bool noBlock = r.NoBlock;
  SettingsBlock& block = r.Block;
  const auto& lengths = r.Lengths;

  // Tails first, from the lengths given with --set, then the raw lengths.
  if (fillTail) {
    for (const SettingsMember& m : SettingsMembers) {
      ShortString<79>& s = block.*(m.Member);
      for (std::size_t c = s.Length(); c < 79; ++c) s.Data[c] = static_cast<char>(*fillTail);
    }
  }
  for (auto [member, n] : lengths) member->Len = static_cast<std::uint8_t>(n);

  const std::int64_t blockEnd = offset + static_cast<std::int64_t>(kSettingsBlockLength);
  const std::int64_t fileSize = size.value_or(blockEnd + kDefaultTail);

  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "make-target: cannot create %s: %s\n", path, std::strerror(errno));
    return 1;
  }

  // An MZ header: signature, bytes in the last 512-byte page, page count,
  // no relocations, header of 32 paragraphs; the rest filler.
  std::uint8_t header[kHeaderSize];
  for (std::int64_t i = 0; i < kHeaderSize; ++i) header[i] = static_cast<std::uint8_t>(i * 7 + 13);
  const std::uint64_t pages = (static_cast<std::uint64_t>(fileSize) + 511) / 512;
  const std::uint8_t fixed[12] = {'M',
                                  'Z',
                                  static_cast<std::uint8_t>(fileSize % 512),
                                  static_cast<std::uint8_t>((fileSize % 512) >> 8),
                                  static_cast<std::uint8_t>(pages > 0xFFFF ? 0xFF : pages & 0xFF),
                                  static_cast<std::uint8_t>(pages > 0xFFFF ? 0xFF : pages >> 8),
                                  0,
                                  0,
                                  32,
                                  0,
                                  0,
                                  0};
  std::memcpy(header, fixed, sizeof fixed);

  // Lay out header, filler, block, filler; then cut or extend to the size.
  // The block may overlap the header (an offset below 512 puts the tag there).
  const std::int64_t headerEnd = std::min(kHeaderSize, fileSize);
  WriteAt(fd, header, headerEnd, 0, path);
  if (headerEnd < offset && headerEnd < fileSize)
    WriteFiller(fd, headerEnd, std::min(offset, fileSize), path);
  if (!noBlock && offset < fileSize)
    WriteAt(fd, reinterpret_cast<const std::uint8_t*>(&block),
            std::min(blockEnd, fileSize) - offset, offset, path);
  else if (noBlock && offset < fileSize)
    WriteFiller(fd, offset, std::min(blockEnd, fileSize), path);
  if (blockEnd < fileSize) WriteFiller(fd, blockEnd, fileSize, path);
  if (::ftruncate(fd, static_cast<off_t>(fileSize)) != 0 || ::close(fd) != 0) {
    std::fprintf(stderr, "make-target: cannot write %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  return 0;
}
