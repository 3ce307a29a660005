// Tag search: CloneFindTag on page-cached files beside the floor of its
// design (the same 4096-byte windows read in the same order, no matching)
// and beside grep -c -F as a whole process.
//
// Data files live in <build>/bench-data and are written once: pseudo-random
// bytes (so the tag's first byte turns up about every 256 bytes, as in real
// code) with exactly one tag. No byte 'K' is ever followed by 'V' in the
// filler, so the tag cannot occur by chance. Files are fully written, never
// sparse, and read once before timing so that they are in the page cache.
// One more file has no byte 'K' in its filler at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_report.h"
#include "clone/clone.h"
#include "installer/settings_block.h"

namespace {

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kWindow = static_cast<std::int64_t>(CloneWindowSize);
constexpr std::int64_t kStep = kWindow - static_cast<std::int64_t>(kSettingsTagLength);

const std::string kDataDir = std::string(VELDOX_BENCH_BINARY_DIR) + "/bench-data";
const std::string kFindTag = std::string(VELDOX_BENCH_BINARY_DIR) + "/bench/find-tag";

struct DataFile {
  std::string label;  // "64MiB/start"
  std::string path;
  std::int64_t size;
  std::int64_t tagAt;
  bool firstByteOnce = false;  // the filler never holds the tag's first byte
};

// start: every window is read. end: the tag lies in the last MiB (its far
// side, the most windows within it), or in the second half of a 1 MiB file.
std::vector<DataFile> DataFiles() {
  std::vector<DataFile> files;
  for (std::int64_t size : {kMiB, 64 * kMiB, 1024 * kMiB}) {
    const std::string sizeName = size >= 1024 * kMiB ? "1GiB" : std::to_string(size / kMiB) + "MiB";
    const std::int64_t back = std::min(kMiB, size / 2);
    for (auto [where, at] :
         {std::pair{"start", std::int64_t{1000}}, std::pair{"end", size - back + 1000}}) {
      files.push_back({sizeName + "/" + where,
                       kDataDir + "/tag-" + sizeName + "-" + where + "-v1.bin", size, at});
    }
  }
  // The same search where the scan for the first byte never stops short of
  // the tag: what the scanning itself costs, without a compare at each hit.
  files.push_back(
      {"64MiB/start-noK", kDataDir + "/tag-64MiB-start-noK-v1.bin", 64 * kMiB, 1000, true});
  return files;
}

bool FileIsReady(const DataFile& f) {
  struct stat st;
  if (stat(f.path.c_str(), &st) != 0 || st.st_size != f.size) return false;
  if (st.st_blocks * 512 < f.size) return false;  // sparse: rewrite it
  int fd = open(f.path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char tag[kSettingsTagLength];
  const bool ok = pread(fd, tag, sizeof tag, f.tagAt) == static_cast<ssize_t>(sizeof tag) &&
                  std::memcmp(tag, Settings.SignatureTag, sizeof tag) == 0;
  close(fd);
  return ok;
}

void WriteDataFile(const DataFile& f) {
  mkdir(kDataDir.c_str(), 0755);
  const std::string temp = f.path + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + temp);
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kMiB));
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  std::uint8_t previous = 0;
  for (std::int64_t done = 0; done < f.size; done += kMiB) {
    for (std::size_t i = 0; i < chunk.size(); i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::memcpy(&chunk[i], &state, 8);
    }
    for (std::uint8_t& b : chunk) {
      if (f.firstByteOnce && b == 'K') b = 'J';
      if (previous == 'K' && b == 'V') b = 'W';
      previous = b;
    }
    if (f.tagAt >= done && f.tagAt < done + kMiB) {
      // Pre: the tag does not cross a chunk border (positions are chosen so).
      std::memcpy(&chunk[static_cast<std::size_t>(f.tagAt - done)], Settings.SignatureTag,
                  kSettingsTagLength);
    }
    if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
      close(fd);
      throw std::runtime_error("cannot write " + temp);
    }
  }
  close(fd);
  if (rename(temp.c_str(), f.path.c_str()) != 0) throw std::runtime_error("cannot rename " + temp);
}

// Reads the whole file so that timing finds it in the page cache.
void WarmCache(const DataFile& f) {
  int fd = open(f.path.c_str(), O_RDONLY);
  std::vector<char> buffer(static_cast<std::size_t>(kMiB));
  while (read(fd, buffer.data(), buffer.size()) > 0) {
  }
  close(fd);
}

// The windows CloneFindTag reads, nearest the end first, up to the one that
// holds the tag: calls read(start, count) for each and returns the number of
// file bytes they cover.
template <typename Read>
std::int64_t ForEachWindow(const DataFile& f, Read read) {
  std::int64_t start = std::max<std::int64_t>(f.size - kWindow, 0);
  read(start, static_cast<std::size_t>(kWindow));
  while (start > f.tagAt) {
    const std::int64_t next = std::max<std::int64_t>(start - kStep, 0);
    read(next, static_cast<std::size_t>(start - next));
    start = next;
  }
  return f.size - start;
}

// Search and floor side by side: each iteration times one search and one
// pass of the floor over the same file, taking turns at going first, so
// that drift and cache state weigh on both alike.
void Search(benchmark::State& state, DataFile f) {
  CloneFile file;
  CloneOpen(f.path, file);
  const int fd = open(f.path.c_str(), O_RDWR);
  if (CloneError != 0 || fd < 0) return state.SkipWithError("cannot open the data file");
  std::uint8_t buffer[kWindow];
  double seconds[2] = {0, 0};  // CloneFindTag, floor
  std::int64_t bytes = 0;
  bool wrong = false;
  auto pass = [&](int which) {
    const double t0 = MonotonicSeconds();
    if (which == 0) {
      wrong |= CloneFindTag(file, Settings.SignatureTag, kSettingsTagLength, 0) != f.tagAt ||
               CloneError != 0;
    } else {
      bytes = ForEachWindow(f, [&](std::int64_t start, std::size_t count) {
        benchmark::DoNotOptimize(pread(fd, buffer, count, start));
      });
    }
    benchmark::ClobberMemory();
    seconds[which] += MonotonicSeconds() - t0;
  };
  std::int64_t round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) pass(static_cast<int>((round + k) % 2));
    ++round;
  }
  CloneDateMode = CloneDateSystem;  // leave the data file's date alone
  CloneClose(file);
  close(fd);
  if (wrong) return state.SkipWithError("CloneFindTag found the tag at the wrong place");
  const double n = static_cast<double>(round);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["find_s"] = seconds[0] / n;
  state.counters["floor_s"] = seconds[1] / n;
  state.counters["find/floor"] = seconds[0] / seconds[1];
}

// grep and find-tag as whole processes, taking turns.
void Processes(benchmark::State& state, DataFile f) {
  const std::string expected = std::to_string(f.tagAt) + "\n";
  const std::vector<std::string> argv[2] = {{"grep", "-c", "-F", "KVRkvr", f.path},
                                            {kFindTag, f.path}};
  double seconds[2] = {0, 0};
  std::int64_t round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const int which = static_cast<int>((round + k) % 2);
      ProcessResult p;
      try {
        p = RunProcess(argv[which]);
      } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
      }
      if (p.status != 0 || p.output != (which == 0 ? std::string("1\n") : expected)) {
        return state.SkipWithError("a process did not find the one tag");
      }
      seconds[which] += p.seconds;
    }
    ++round;
  }
  const double n = static_cast<double>(round);
  state.counters["grep_s"] = seconds[0] / n;
  state.counters["findtag_s"] = seconds[1] / n;
}

double MBps(double bytes, double seconds) { return seconds > 0 ? bytes / seconds / 1e6 : 0; }

std::string Ms(double seconds) { return Fixed(seconds * 1e3, 3); }

// Where the goal is missed: what the run says about the cost between
// CloneFindTag and its floor.
void WriteSearchFindings(const BenchResults& r, std::ostream& out) {
  double sum = 0, worst = 0;
  int n = 0;
  for (const DataFile& f : DataFiles()) {
    const std::string name = "Search/" + f.label;
    if (f.firstByteOnce || !r.Has(name)) continue;
    sum += r.Counter(name, "find/floor");
    worst = std::max(worst, r.Counter(name, "find/floor"));
    ++n;
  }
  if (n == 0 || worst <= 1.10) return;
  const std::string noK = "Search/64MiB/start-noK";
  out << "\n**The 1.10 goal is missed (up to " << Fixed(worst, 2)
      << "x here), and the floor of the design on such data lies above it.** Each window "
         "costs one system call, as in the floor (the file layer's seek only records the "
         "position; the read is one `pread`). What is left is the matching the design asks "
         "for: `memchr` for the tag's first byte, then a compare of the other five at each "
         "hit, on average "
      << Fixed(sum / n, 2)
      << "x the bare reads in this run. In pseudo-random bytes the first byte turns up about "
         "16 times per window; each hit restarts `memchr` and costs a branch the processor "
         "cannot foresee. Where the filler never holds that byte (the `64MiB/start-noK` row) "
         "the same search is "
      << (r.Has(noK) ? Fixed(r.Counter(noK, "find/floor"), 2) + "x" : std::string("n/a"))
      << " the floor: the scan itself is cheap, the hits are not. A hand-written scan that "
         "tests the first two bytes at once was slower than `memchr` here (measured by hand, "
         "not by this run). So 1.10 holds where the tag's first byte is rare in the file, as "
         "in the no-K row, and not in data where it is common.\n";
}

void WriteSection(const BenchResults& r, std::ostream& out) {
  out << "## Tag search\n\n"
      << "`CloneFindTag` (the settings tag, 6 bytes) on page-cached files of pseudo-random "
         "bytes, against the floor of the 4096-byte window design: the same windows read in "
         "the same order with one `pread` each and no matching. Each iteration runs both on "
         "the same file, taking turns at going first; the ratios are those of the summed "
         "times, medians of "
      << r.Repetitions("Search/1MiB/start")
      << " repetitions. MB = 10^6 bytes; MB/s counts the file bytes the windows cover.\n\n"
         "Reproduce: `build-bench/bench/clone_bench --benchmark_filter=Search "
         "--benchmark_repetitions=5`\n\n"
         "| file / tag | bytes read | CloneFindTag MB/s | floor (pread) MB/s | "
         "CloneFindTag / floor | goal <= 1.10 |\n"
         "|---|---:|---:|---:|---:|---|\n";
  for (const DataFile& f : DataFiles()) {
    const std::string name = "Search/" + f.label;
    if (!r.Has(name)) {
      out << "| " << f.label << " | not run: " << r.Error(name) << " | | | | |\n";
      continue;
    }
    const double bytes = r.Counter(name, "bytes");
    const double ratio = r.Counter(name, "find/floor");
    out << "| " << f.label << " | " << static_cast<long long>(bytes) << " | "
        << Fixed(MBps(bytes, r.Counter(name, "find_s")), 0) << " | "
        << Fixed(MBps(bytes, r.Counter(name, "floor_s")), 0) << " | " << Fixed(ratio, 2) << "x | "
        << (ratio <= 1.10 ? "met" : "missed") << " |\n";
  }
  WriteSearchFindings(r, out);
  out << "\nBeside `grep -c -F KVRkvr FILE` (GNU grep, `LC_ALL=C`; it reads the whole file "
         "wherever the tag lies), wall time from spawn to reap. *find-tag* is a bench helper "
         "that runs `CloneLocate` as the installer does, as a whole process linked like "
         "`veldox-install`; grep and find-tag take turns, medians of "
      << r.Repetitions("Processes/1MiB/start")
      << " repetitions.\n\n"
         "Reproduce: `build-bench/bench/clone_bench --benchmark_filter='Search|Processes' "
         "--benchmark_repetitions=5`\n\n"
         "| file / tag | CloneFindTag ms (in process) | find-tag process ms | grep process ms | "
         "grep / CloneFindTag | grep / find-tag | goal: ahead when the tag is in the last MiB |\n"
         "|---|---:|---:|---:|---:|---:|---|\n";
  for (const DataFile& f : DataFiles()) {
    const std::string name = "Processes/" + f.label;
    if (f.firstByteOnce) continue;
    if (!r.Has(name)) {
      out << "| " << f.label << " | not run: " << r.Error(name) << " | | | | | |\n";
      continue;
    }
    const double find = r.Counter("Search/" + f.label, "find_s");
    const double grep = r.Counter(name, "grep_s");
    const double ours = r.Counter(name, "findtag_s");
    out << "| " << f.label << " | " << Ms(find) << " | " << Ms(ours) << " | " << Ms(grep) << " | "
        << Ratio(grep, find) << " | " << Ratio(grep, ours) << " | "
        << (f.size - f.tagAt > kMiB      ? "-"
            : find == 0                  ? "search not run"
            : find < grep && ours < grep ? "met (both)"
            : find < grep                ? "met in process, missed as a process"
                                         : "missed")
        << " |\n";
  }
  bool processMissed = false;
  for (const DataFile& f : DataFiles()) {
    const std::string name = "Processes/" + f.label;
    if (!f.firstByteOnce && r.Has(name) && f.size - f.tagAt <= kMiB &&
        r.Counter(name, "findtag_s") >= r.Counter(name, "grep_s"))
      processMissed = true;
  }
  if (processMissed) {
    out << "\n**As a whole process find-tag is behind grep where the tag is in the last "
           "MiB.** The search itself is ahead (first column); what is left is the start of the "
           "process. A shared C++ runtime cost about a millisecond of it before the program "
           "(and so find-tag, which takes the program's link options) was linked with the "
           "runtime inside; check that link first.\n";
  }
  out << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  for (const DataFile& f : DataFiles()) {
    if (!FileIsReady(f)) {
      std::cerr << "clone_bench: writing " << f.path << "\n";
      WriteDataFile(f);
    }
    WarmCache(f);
    benchmark::RegisterBenchmark(("Search/" + f.label).c_str(), Search, f)->MinTime(0.3);
    if (f.firstByteOnce) continue;
    benchmark::RegisterBenchmark(("Processes/" + f.label).c_str(), Processes, f)
        ->UseRealTime()
        ->MinTime(0.3);
  }
  return BenchMain(argc, argv, WriteSection);
}
