// Tag search: CloneFindTag on page-cached files beside the floor of its
// design (the same 4096-byte windows read in the same order, no matching)
// and beside grep -c -F as a whole process.
//
// Data files live in <build>/bench-data and are written once, each with
// exactly one tag in a filler of pseudo-random bytes (the tag's first byte
// turns up about every 256 bytes) or of machine code (the ELF files of
// /usr/bin in name order, one after the other). No byte 'K' is ever followed
// by 'V' in the filler, so the tag cannot occur by chance. Files are fully
// written, never sparse, and read once before timing so that they are in
// the page cache. One more file has no byte 'K' in its filler at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_report.h"
#include "clone/clone.h"
#include "clone/window_scan.h"
#include "record/settings_block.h"

namespace {

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kWindow = static_cast<std::int64_t>(CloneWindowSize);
constexpr std::int64_t kStep = kWindow - static_cast<std::int64_t>(kSettingsTagLength);

const std::string kDataDir = std::string(VELDOX_BENCH_BINARY_DIR) + "/bench-data";
const std::string kFindTag = std::string(VELDOX_BENCH_BINARY_DIR) + "/bench/find-tag";

enum class Filler { Random, Code, RandomNoK };

struct DataFile {
  std::string label;  // "64MiB/start", "code/64MiB/start"
  std::string path;
  std::int64_t size;
  std::int64_t tagAt;
  Filler filler = Filler::Random;
};

// start: every window is read. end: the tag lies in the last MiB (its far
// side, the most windows within it), or in the second half of a 1 MiB file.
std::vector<DataFile> DataFiles() {
  std::vector<DataFile> files;
  for (Filler filler : {Filler::Random, Filler::Code}) {
    const std::string kind = filler == Filler::Code ? "code/" : "";
    for (std::int64_t size : {kMiB, 64 * kMiB, 1024 * kMiB}) {
      const std::string sizeName =
          size >= 1024 * kMiB ? "1GiB" : std::to_string(size / kMiB) + "MiB";
      const std::int64_t back = std::min(kMiB, size / 2);
      for (auto [where, at] :
           {std::pair{"start", std::int64_t{1000}}, std::pair{"end", size - back + 1000}}) {
        std::string name = kind + sizeName + "/" + where;
        std::string file = name;
        std::replace(file.begin(), file.end(), '/', '-');
        files.push_back({name, kDataDir + "/tag-" + file + "-v1.bin", size, at, filler});
      }
    }
  }
  // The same search where the tag's first byte never turns up before the
  // tag: what the scanning itself costs, without a compare at each hit.
  files.push_back({"64MiB/start-noK", kDataDir + "/tag-64MiB-start-noK-v1.bin", 64 * kMiB, 1000,
                   Filler::RandomNoK});
  return files;
}

// The files the searches of each scan are set side by side on.
bool ComparesScans(const DataFile& f) {
  return f.label == "64MiB/start" || f.label == "code/64MiB/start";
}

const char* ScanName(CloneScan scan) {
  return scan == CloneScan::Plain ? "plain" : scan == CloneScan::Sse2 ? "sse2" : "avx2";
}

// Machine code to fill a file with: the ELF files of /usr/bin in name order,
// read once.
const std::vector<std::uint8_t>& Code() {
  static const std::vector<std::uint8_t> code = [] {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/bin"))
      if (entry.is_regular_file()) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    std::vector<std::uint8_t> all;
    for (const auto& name : names) {
      std::ifstream in(name, std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
      if (bytes.size() >= 4 && std::memcmp(bytes.data(),
                                           "\x7f"
                                           "ELF",
                                           4) == 0)
        all.insert(all.end(), bytes.begin(), bytes.end());
      if (all.size() >= static_cast<std::size_t>(64 * kMiB)) break;
    }
    if (all.size() < static_cast<std::size_t>(kMiB))
      throw std::runtime_error("too little machine code in /usr/bin");
    return all;
  }();
  return code;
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
  std::size_t codeAt = 0;  // where the next chunk of machine code starts
  std::uint8_t previous = 0;
  for (std::int64_t done = 0; done < f.size; done += kMiB) {
    if (f.filler == Filler::Code) {
      const std::vector<std::uint8_t>& code = Code();
      for (std::uint8_t& b : chunk) {
        b = code[codeAt];
        codeAt = (codeAt + 1) % code.size();
      }
    } else {
      for (std::size_t i = 0; i < chunk.size(); i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(&chunk[i], &state, 8);
      }
    }
    for (std::uint8_t& b : chunk) {
      if (f.filler == Filler::RandomNoK && b == 'K') b = 'J';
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
  // On the disk before timing starts: the kernel's writing back of a
  // gigabyte of fresh pages would otherwise run beside the first benchmarks.
  if (fdatasync(fd) != 0) {
    close(fd);
    throw std::runtime_error("cannot write " + temp + " to the disk");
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
// that drift and cache state weigh on both alike. The search uses the given
// scan of a window.
//
// The floor reads into a buffer at the same place in its page as the one
// the search was given last: where the buffer lies in its page moves the
// kernel's copy into it by a few per cent, and the allocator hands out its
// buffers in turn over sixteen such places.
std::uint8_t* gSearchBuffer = nullptr;
CloneBufferAllocator gAllocate = nullptr;

std::uint8_t* RecordingAllocator(std::size_t size) {
  gSearchBuffer = gAllocate(size);
  return gSearchBuffer;
}

void Search(benchmark::State& state, DataFile f, CloneScan scan) {
  CloneScanInUse = scan;
  CloneFile file;
  CloneOpen(f.path, file);
  const int fd = open(f.path.c_str(), O_RDWR);
  if (CloneError != 0 || fd < 0) return state.SkipWithError("cannot open the data file");
  constexpr std::size_t kPage = 4096;
  alignas(kPage) static std::uint8_t pages[2 * kPage];
  gAllocate = CloneAllocateBuffer;
  CloneAllocateBuffer = RecordingAllocator;
  double seconds[2] = {0, 0};  // CloneFindTag, floor
  std::int64_t bytes = 0;
  bool wrong = false;
  auto pass = [&](int which) {
    const double t0 = MonotonicSeconds();
    if (which == 0) {
      wrong |= CloneFindTag(file, Settings.SignatureTag, kSettingsTagLength, 0) != f.tagAt ||
               CloneError != 0;
    } else {
      std::uint8_t* buffer = pages + reinterpret_cast<std::uintptr_t>(gSearchBuffer) % kPage;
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
  CloneScanInUse = CloneScanBest();
  CloneAllocateBuffer = gAllocate;
  if (wrong) return state.SkipWithError("CloneFindTag found the tag at the wrong place");
  const double n = static_cast<double>(round);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["find_s"] = seconds[0] / n;
  state.counters["floor_s"] = seconds[1] / n;
  state.counters["find/floor"] = seconds[0] / seconds[1];
}

// The scan alone over the window a search reads first in the 1 MiB file of
// random bytes, held in the first-level cache: what each window costs above
// its read.
void Window(benchmark::State& state, const DataFile& f, CloneScan scan) {
  alignas(CloneBufferAlignment) std::uint8_t window[CloneWindowSize];
  const int fd = open(f.path.c_str(), O_RDONLY);
  const bool read = fd >= 0 && pread(fd, window, kWindow, f.size - kWindow) == kWindow;
  if (fd >= 0) close(fd);
  if (!read) return state.SkipWithError("cannot read the data file");
  std::ptrdiff_t found = 0;
  for (auto _ : state) {
    found = CloneFindInWindow(scan, window, CloneWindowSize,
                              reinterpret_cast<const std::uint8_t*>(Settings.SignatureTag),
                              kSettingsTagLength);
    benchmark::DoNotOptimize(found);
    benchmark::ClobberMemory();
  }
  if (found >= 0) return state.SkipWithError("the window holds the tag");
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

std::vector<CloneScan> Scans() {
  std::vector<CloneScan> scans;
  for (CloneScan scan : {CloneScan::Plain, CloneScan::Sse2, CloneScan::Avx2})
    if (CloneScanAvailable(scan)) scans.push_back(scan);
  return scans;
}

std::string ScanWindow(CloneScan scan) { return std::string("Window/") + ScanName(scan); }

std::string ScanSearch(CloneScan scan, const DataFile& f) {
  return std::string("Search/") + ScanName(scan) + "/" + f.label;
}

// What the run says about the search against its floor, goal or not.
void WriteSearchFindings(const BenchResults& r, std::ostream& out) {
  double worst = 0;
  std::string worstLabel;
  int n = 0;
  for (const DataFile& f : DataFiles()) {
    const std::string name = "Search/" + f.label;
    if (f.filler == Filler::RandomNoK || !r.Has(name)) continue;
    if (r.Counter(name, "find/floor") > worst) {
      worst = r.Counter(name, "find/floor");
      worstLabel = f.label;
    }
    ++n;
  }
  if (n == 0) return;
  out << "\n"
      << (worst <= 1.10 ? "**Every row is within 1.10 of the floor** (the highest, "
                        : "**The 1.10 goal is missed** (the highest, ")
      << worstLabel << ", " << Fixed(worst, 3)
      << "x). Each window costs one system call, as in the floor: the file layer's seek only "
         "records the position, and its read is one `pread`, made from the search's own loop "
         "as the floor makes it (every system call leaves the processor's predictions of where "
         "returns go empty, so each further frame a return passes on the way back costs a "
         "misprediction, about 1% of a window's read). The floor reads into a buffer at the same "
         "place in its page as the one the search was given last, because where the buffer "
         "lies in its page moves the kernel's copy into it by a few per cent. What is left "
         "above the floor is the matching. The scan reads the window as 16-bit pairs, each "
         "byte loaded once, and tests every pair against the tag's first two bytes (a tag at "
         "that even offset) and against its second and third (a tag at the odd offset before). "
         "One pass over the whole window, with no branch but its loop's, tells whether any "
         "pair matches; only then, in random bytes about once in 16 windows, is the window gone "
         "through again 128 bytes at a time, and the rest of the tag compared where a pair "
         "matches. `memchr` for the first byte alone stops "
         "about 16 times in every window of random bytes, and each stop costs a branch the "
         "processor cannot foresee.";
  const std::string noK = "Search/64MiB/start-noK";
  const std::string alone = ScanWindow(CloneScanBest());
  if (r.Has(noK) && r.Has(alone)) {
    out << " What is left is the scan itself, not its hits: in the `64MiB/start-noK` row, where "
           "the filter never hits, the search is "
        << Fixed(r.Counter(noK, "find/floor"), 3) << "x the floor, and the scan alone takes "
        << Fixed(r.Seconds(alone) * 1e9, 0) << " ns per window (`" << alone
        << "`, one window of the random file in the first-level cache), beside about "
        << Fixed(r.Counter(noK, "floor_s") / (r.Counter(noK, "bytes") / kStep) * 1e9, 0)
        << " ns for the `pread` that fills it. Per 32 bytes it makes two compares and two "
           "ORs, with the processor's vector units as the limit.";
  }
  if (worst > 1.10) {
    DataFile twice;
    twice.label = "64MiB/start";
    const std::string again = ScanSearch(CloneScanBest(), twice);
    if (r.Has(again) && r.Has("Search/64MiB/start")) {
      out << " Rows near 1.10 fall on either side from run to run: the same search measured "
             "twice in this run (64MiB/start here and in the table of scans below) gave "
          << Fixed(r.Counter("Search/64MiB/start", "find/floor"), 3) << "x and "
          << Fixed(r.Counter(again, "find/floor"), 3) << "x.";
    }
  }
  out << " The scans side by side:\n\n"
         "Reproduce: `build-bench/bench/clone_bench --benchmark_filter='Search/(plain|sse2|avx2)' "
         "--benchmark_repetitions=5`\n\n"
         "| scan | chosen | random 64MiB/start / floor | code 64MiB/start / floor | "
         "one window alone |\n"
         "|---|---|---:|---:|---:|\n";
  for (CloneScan scan : Scans()) {
    out << "| " << ScanName(scan) << " | " << (scan == CloneScanBest() ? "here, at run time" : "")
        << " |";
    for (const char* label : {"64MiB/start", "code/64MiB/start"}) {
      DataFile f;
      f.label = label;
      const std::string name = ScanSearch(scan, f);
      out << " " << (r.Has(name) ? Fixed(r.Counter(name, "find/floor"), 3) + "x" : "not run")
          << " |";
    }
    const std::string window = ScanWindow(scan);
    out << " " << (r.Has(window) ? Fixed(r.Seconds(window) * 1e9, 0) + " ns" : "not run") << " |\n";
  }
  out << "\n*avx2* is chosen at run time where the processor has AVX2, *sse2* is the scan of "
         "every other x86-64 processor, *plain* (`memchr`, then a compare) that of other "
         "machines. All three give the same position for every input: the tests force each "
         "one over the window rule's cases and over windows dense with near misses, and the "
         "find-tag fuzz target runs every input through each of them against a plain "
         "reference.\n";
}

void WriteSection(const BenchResults& r, std::ostream& out) {
  out << "## Tag search\n\n"
      << "`CloneFindTag` (the settings tag, 6 bytes) with the scan the program takes on this "
         "machine (*"
      << ScanName(CloneScanBest())
      << "*), on page-cached files, against the floor of the 4096-byte window design: the "
         "same windows read in the same order with one `pread` each and no matching. The "
         "filler is pseudo-random bytes, or machine code (rows marked *code*: the ELF files of "
         "`/usr/bin` in name order, one after the other); *start* puts the one tag 1000 bytes "
         "into the file, so every window is read, *end* within the last MiB. Each iteration "
         "runs search and floor on the same file, taking turns at going first; the ratios are "
         "those of the summed times, medians of "
      << r.Repetitions("Search/1MiB/start")
      << " repetitions. MB = 10^6 bytes; MB/s counts the file bytes the windows cover.\n\n"
         "Reproduce: `build-bench/bench/clone_bench --benchmark_filter='Search/[0-9c]' "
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
        << Fixed(MBps(bytes, r.Counter(name, "floor_s")), 0) << " | " << Fixed(ratio, 3) << "x | "
        << (f.filler == Filler::RandomNoK ? "(for reference)"
            : ratio <= 1.10               ? "met"
                                          : "missed")
        << " |\n";
  }
  WriteSearchFindings(r, out);

  out << "\nAs a whole process beside `grep -c -F KVRkvr FILE` (GNU grep, `LC_ALL=C`), wall "
         "time from spawn to reap. *find-tag* is a bench helper that runs `CloneLocate` as "
         "the installer does, linked like `veldox-install`; the two take turns, medians of "
      << r.Repetitions("Processes/1MiB/start")
      << " repetitions. The two do not do the same work everywhere: grep reads the whole "
         "file wherever the tag lies, while the search reads backwards from the end and stops "
         "at the window that holds the tag, so with the tag in the last MiB it reads about "
         "1 MiB of a file of any size. Only the *start* rows, where both read every byte, "
         "compare equal work.\n\n"
         "Reproduce: `build-bench/bench/clone_bench --benchmark_filter=Processes "
         "--benchmark_repetitions=5`\n\n"
         "| file / tag | bytes find-tag reads | bytes grep reads | find-tag ms | grep ms | "
         "find-tag / grep | goal: find-tag ahead |\n"
         "|---|---:|---:|---:|---:|---:|---|\n";
  for (const DataFile& f : DataFiles()) {
    const std::string name = "Processes/" + f.label;
    if (f.filler != Filler::Random) continue;
    if (!r.Has(name)) {
      out << "| " << f.label << " | not run: " << r.Error(name) << " | | | | | |\n";
      continue;
    }
    const double grep = r.Counter(name, "grep_s");
    const double ours = r.Counter(name, "findtag_s");
    const bool equalWork = f.tagAt < kWindow;
    out << "| " << f.label << (equalWork ? " (equal work)" : "") << " | "
        << static_cast<long long>(r.Counter("Search/" + f.label, "bytes")) << " | " << f.size
        << " | " << Ms(ours) << " | " << Ms(grep) << " | " << Ratio(ours, grep) << " | "
        << (ours < grep ? "met" : "missed") << " |\n";
  }
  bool equalMissed = false;
  for (const DataFile& f : DataFiles()) {
    const std::string name = "Processes/" + f.label;
    if (f.filler == Filler::Random && f.tagAt < kWindow && r.Has(name) &&
        r.Counter(name, "findtag_s") >= r.Counter(name, "grep_s"))
      equalMissed = true;
  }
  if (equalMissed) {
    out << "\n**On equal work grep is ahead in some rows.** Reading the whole file, the search "
           "makes one `pread` of 4096 bytes per window, as its design asks (one buffer of that "
           "size, one read per window), where grep reads in blocks many times larger.";
    const std::string big = "1GiB/start";
    if (r.Has("Processes/" + big) && r.Has("Search/" + big)) {
      const double grepRate =
          MBps(static_cast<double>(1024 * kMiB), r.Counter("Processes/" + big, "grep_s"));
      const double floorRate =
          MBps(r.Counter("Search/" + big, "bytes"), r.Counter("Search/" + big, "floor_s"));
      const double findRate =
          MBps(r.Counter("Search/" + big, "bytes"), r.Counter("Search/" + big, "find_s"));
      out << " On " << big << " grep as a whole process covers " << Fixed(grepRate, 0)
          << " MB/s, the bare 4096-byte reads of the floor " << Fixed(floorRate, 0)
          << " MB/s and the search in process " << Fixed(findRate, 0) << " MB/s: "
          << (floorRate <= grepRate
                  ? "the reads alone are behind grep, so no matching, however fast, takes the "
                    "search past it there without larger reads."
                  : "the reads alone are ahead of grep, so what keeps the search behind is the "
                    "matching above the floor and the cost of the process.");
    }
    out << "\n";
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
    benchmark::RegisterBenchmark(("Search/" + f.label).c_str(), Search, f, CloneScanBest())
        ->MinTime(0.3);
    if (ComparesScans(f)) {
      for (CloneScan scan : Scans())
        benchmark::RegisterBenchmark(ScanSearch(scan, f).c_str(), Search, f, scan)->MinTime(0.3);
    }
    if (f.label == "1MiB/start") {
      for (CloneScan scan : Scans())
        benchmark::RegisterBenchmark(ScanWindow(scan).c_str(), Window, f, scan)->MinTime(0.3);
    }
    if (f.filler != Filler::Random) continue;
    benchmark::RegisterBenchmark(("Processes/" + f.label).c_str(), Processes, f)
        ->UseRealTime()
        ->MinTime(0.3);
  }
  return BenchMain(argc, argv, WriteSection);
}
