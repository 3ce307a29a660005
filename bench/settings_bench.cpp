// veldox-settings set on 1,000 targets of 1 MiB in one call, beside the same
// edit done the way a user would script it without the program: dd at the
// known offset, one process per target, and a short Python script that finds
// the tag and writes the bytes, one process for all. Each of them commits
// every target to disk as the program does (dd conv=fsync, os.fsync); dd
// without the commit is shown for reference. And the program's peak memory
// for few and many, small and large targets.
//
// The targets live in <build>/bench-data/settings, written once: make-target
// files of 1 MiB with the block at 8192, so that the backward search reads
// the whole file, as the Python script does.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_report.h"

namespace {

constexpr int kTargets = 1000;
constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kBlockAt = 8192;

const std::string kBuild = VELDOX_BENCH_BINARY_DIR;
const std::string kDataDir = kBuild + "/bench-data/settings";
const std::string kSettings = kBuild + "/veldox-settings";
const std::string kMakeTarget = kBuild + "/make-target";

struct Spawned {
  int status = -1;
  double seconds = 0;
  long maxrssKiB = 0;
};

// Runs argv (by path or in PATH), output to /dev/null, and reaps it with
// wait4 for its peak resident set.
Spawned Spawn(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> words;
  for (const std::string& a : argv) words.push_back(const_cast<char*>(a.c_str()));
  words.push_back(nullptr);
  Spawned r;
  const double t0 = MonotonicSeconds();
  pid_t pid = -1;
  if (posix_spawnp(&pid, words[0], &actions, nullptr, words.data(), environ) != 0) return r;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  r.seconds = MonotonicSeconds() - t0;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.maxrssKiB = usage.ru_maxrss;
  return r;
}

std::string Target(int i) { return kDataDir + "/t" + std::to_string(i) + ".exe"; }

// The targets, made once; every run afterwards changes their two settings.
bool MakeTargets() {
  std::filesystem::create_directories(kDataDir);
  if (!std::filesystem::exists(Target(kTargets - 1))) {
    if (Spawn({kMakeTarget, Target(0), "--size", "1M"}).status != 0) return false;
    for (int i = 1; i < kTargets; ++i)
      std::filesystem::copy_file(Target(0), Target(i),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  // A large one for the memory figures: 256 MiB, mostly a hole.
  const std::string large = kDataDir + "/large.exe";
  if (!std::filesystem::exists(large) &&
      Spawn({kMakeTarget, large, "--size", "256M", "--offset", "8192"}).status != 0)
    return false;
  // Read once, so that every tool finds them in the page cache.
  std::vector<char> buffer(kMiB);
  for (int i = 0; i < kTargets; ++i) {
    std::ifstream in(Target(i), std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
    }
  }
  return true;
}

// The two members a run sets, ListCommand and TempPath, which lie next to
// each other in the block: their 160 bytes as the plain tools write them.
std::string Slots(const std::string& list, const std::string& temp) {
  std::string bytes(160, '\0');
  bytes[0] = static_cast<char>(list.size());
  bytes.replace(1, list.size(), list);
  bytes[80] = static_cast<char>(temp.size());
  bytes.replace(81, temp.size(), temp);
  return bytes;
}

// The shell loop a user would write around dd: one dd per target.
std::string DdScript(bool commit) {
  std::string path = kDataDir + (commit ? "/dd.sh" : "/dd-nosync.sh");
  std::ofstream s(path);
  s << "slots=$1; shift\nfor t in \"$@\"; do\n  dd if=\"$slots\" of=\"$t\" bs=160 seek="
    << kBlockAt + 6 << " oflag=seek_bytes conv=notrunc" << (commit ? ",fsync" : "")
    << " status=none || exit 1\ndone\n";
  return path;
}

// The short Python script: find the tag from the end, write the bytes.
std::string PythonScript() {
  std::string path = kDataDir + "/set.py";
  std::ofstream s(path);
  s << "import os, sys\n"
       "slots = open(sys.argv[1], 'rb').read()\n"
       "for name in sys.argv[2:]:\n"
       "    with open(name, 'r+b') as f:\n"
       "        at = f.read().rfind(b'KVRkvr')\n"
       "        if at <= 0:\n"
       "            sys.exit(name + ': no settings block')\n"
       "        f.seek(at + 6)\n"
       "        f.write(slots)\n"
       "        f.flush()\n"
       "        os.fsync(f.fileno())\n";
  return path;
}

void SetThousand(benchmark::State& state) {
  if (!MakeTargets()) return state.SkipWithError("cannot make the targets");
  const std::string dd = DdScript(true), ddNoSync = DdScript(false), py = PythonScript();
  std::vector<std::string> targets;
  for (int i = 0; i < kTargets; ++i) targets.push_back(Target(i));
  double seconds[4] = {};  // veldox-settings, dd, python, dd without the commit
  long maxrss = 0;
  int round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 4; ++k) {
      const int tool = (k + round) % 4;  // taking turns at going first
      // Every run changes every target: the values alternate.
      const std::string list = "LS" + std::to_string(round * 4 + k) + " -L";
      const std::string temp = "D:\\TEMP" + std::to_string(round * 4 + k);
      std::vector<std::string> argv;
      if (tool == 0) {
        argv = {kSettings, "set", "list=" + list, "temp=" + temp, "--"};
      } else {
        const std::string slots = kDataDir + "/slots.bin";
        std::ofstream(slots, std::ios::binary) << Slots(list, temp);
        argv = {tool == 2 ? "python3" : "sh", tool == 1 ? dd : tool == 2 ? py : ddNoSync, slots};
      }
      argv.insert(argv.end(), targets.begin(), targets.end());
      const Spawned r = Spawn(argv);
      if (r.status != 0) return state.SkipWithError("a run failed");
      seconds[tool] += r.seconds;
      if (tool == 0) maxrss = std::max(maxrss, r.maxrssKiB);
    }
    ++round;
  }
  const double n = static_cast<double>(state.iterations()) * kTargets;
  state.counters["ours_s"] = seconds[0] / n;
  state.counters["dd_s"] = seconds[1] / n;
  state.counters["py_s"] = seconds[2] / n;
  state.counters["dd_nosync_s"] = seconds[3] / n;
  state.counters["maxrss_kib"] = static_cast<double>(maxrss);
}
BENCHMARK(SetThousand)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Peak memory of veldox-settings for few and many targets, small and large.
void Memory(benchmark::State& state) {
  if (!MakeTargets()) return state.SkipWithError("cannot make the targets");
  auto peak = [](std::vector<std::string> targets) {
    std::vector<std::string> argv = {kSettings, "show"};
    argv.insert(argv.end(), targets.begin(), targets.end());
    return Spawn(argv);
  };
  std::vector<std::string> many;
  for (int i = 0; i < kTargets; ++i) many.push_back(Target(i));
  for (auto _ : state) {
    const Spawned one = peak({Target(0)});
    const Spawned thousand = peak(many);
    const Spawned large = peak({kDataDir + "/large.exe"});
    if (one.status != 0 || thousand.status != 0 || large.status != 0)
      return state.SkipWithError("a run failed");
    state.counters["one_kib"] = static_cast<double>(one.maxrssKiB);
    state.counters["thousand_kib"] = static_cast<double>(thousand.maxrssKiB);
    state.counters["large_kib"] = static_cast<double>(large.maxrssKiB);
  }
}
BENCHMARK(Memory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void WriteSection(const BenchResults& r, std::ostream& out) {
  out << "## Settings on many targets\n\n"
         "`veldox-settings set list=... temp=... -- T1 ... T1000` on 1,000 targets of 1 MiB "
         "in one call, each with its block 8192 bytes in, so that the backward search reads "
         "the whole file; beside the same edit scripted without the program: a shell loop "
         "running `dd conv=notrunc,fsync` at the known offset for each target, and a short "
         "Python script (one process) that reads each file, finds the tag from the end and "
         "writes the bytes, with `os.fsync`. All three commit every target to disk; the "
         "program also checks the values, locks each target, re-reads the tag before the "
         "store and leaves untouched what does not change. `dd` without the commit is shown "
         "for reference. Every run changes every target; the tools take turns at going "
         "first; medians of "
      << r.Repetitions("SetThousand")
      << " repetitions, wall time per target.\n\n"
         "Reproduce: `build-bench/bench/settings_bench --benchmark_filter=SetThousand "
         "--benchmark_repetitions=5`\n\n";
  if (!r.Has("SetThousand")) {
    out << "Not run: " << r.Error("SetThousand") << "\n\n";
  } else {
    const double ours = r.Counter("SetThousand", "ours_s");
    const double dd = r.Counter("SetThousand", "dd_s");
    const double py = r.Counter("SetThousand", "py_s");
    const double ddNoSync = r.Counter("SetThousand", "dd_nosync_s");
    const double best = std::min(dd, py);
    out << "| tool | ms per target | veldox-settings / tool | goal <= 1.5x the best plain tool |\n"
           "|---|---:|---:|---|\n"
        << "| veldox-settings set | " << Fixed(ours * 1e3, 3) << " | | |\n"
        << "| dd conv=notrunc,fsync, one per target | " << Fixed(dd * 1e3, 3) << " | "
        << Ratio(ours, dd) << " | " << (best == dd ? (ours <= 1.5 * dd ? "met" : "missed") : "")
        << " |\n"
        << "| Python, find the tag, os.fsync | " << Fixed(py * 1e3, 3) << " | " << Ratio(ours, py)
        << " | " << (best == py ? (ours <= 1.5 * py ? "met" : "missed") : "") << " |\n"
        << "| dd conv=notrunc, no commit (reference) | " << Fixed(ddNoSync * 1e3, 3) << " | "
        << Ratio(ours, ddNoSync) << " | |\n\n";
  }
  out << "Peak resident memory of `veldox-settings show` (wait4's maxrss): the program holds "
         "one target at a time and one 4096-byte search window, so it should not grow with "
         "the number of targets nor with their size.\n\n"
         "Reproduce: `build-bench/bench/settings_bench --benchmark_filter=Memory`\n\n";
  if (!r.Has("Memory")) {
    out << "Not run: " << r.Error("Memory") << "\n\n";
    return;
  }
  const double one = r.Counter("Memory", "one_kib");
  const double thousand = r.Counter("Memory", "thousand_kib");
  const double large = r.Counter("Memory", "large_kib");
  out << "| targets | peak KiB | beside one target of 1 MiB |\n|---|---:|---:|\n"
      << "| one of 1 MiB | " << Fixed(one, 0) << " | |\n"
      << "| 1,000 of 1 MiB | " << Fixed(thousand, 0) << " | " << Ratio(thousand, one) << " |\n"
      << "| one of 256 MiB | " << Fixed(large, 0) << " | " << Ratio(large, one) << " |\n";
  if (r.Has("SetThousand")) {
    const double set = r.Counter("SetThousand", "maxrss_kib");
    out << "| 1,000 of 1 MiB, `set` (the runs above) | " << Fixed(set, 0) << " | "
        << Ratio(set, one) << " |\n";
  }
  out << "\n";
}

}  // namespace

int main(int argc, char** argv) { return BenchMain(argc, argv, WriteSection); }
