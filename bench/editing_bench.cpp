// Editing: commands per second through the key reader, the field editor and
// the run loop on the headless device, for a scripted session of 100,000
// keys on the installer's form, and the heap allocations made per key.
//
// Allocations are counted by replacing the global operator new in this
// executable, and malloc and its kin with it (the form module takes its
// field blocks from calloc); both forward to the C library's allocator. A
// run's count of allocations made per key is that of the whole session less
// that of a session of one key (building the form and drawing it allocate;
// keys must not).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <vector>

#include "bench_report.h"
#include "form/command_keys.h"
#include "form/field_editor.h"
#include "form/form.h"
#include "installer/installer_form.h"
#include "record/settings_block.h"
#include "screen/headless.h"
#include "screen/key_words.h"
#include "screen/screen.h"

// The C library's own entry points (glibc), which the replacements call.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {
// Counts requests, not live blocks: freeing never lowers it, and a request that fails is counted
// too. The benchmarks use only the difference between two readings, so what start-up or the
// benchmark library allocated earlier drops out.
std::uint64_t allocations = 0;

// Shared by the two throwing forms of operator new. It goes straight to the C library's entry
// point, because calling the malloc below would count one new twice.
void* Allocate(std::size_t size) {
  ++allocations;
  // A request for 0 bytes becomes 1, since operator new must return a non-null pointer while
  // malloc may answer size 0 with null.
  void* p = __libc_malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  ++allocations;
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}
// One call counts as one allocation, whether the block grows in place, moves or shrinks.
void* realloc(void* p, std::size_t size) {
  ++allocations;
  return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  ++allocations;
  return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  ++allocations;
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  ++allocations;
  void* p = __libc_memalign(alignment, size);
  // The error is the return value, as POSIX has it, and *out is left untouched on failure.
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}
// Replaced along with the allocating calls so that each block goes back to the allocator it came
// from. Frees are not counted.
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow forms cannot use Allocate, which throws. They count for themselves and pass a null
// result on to the caller.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return __libc_malloc(size == 0 ? 1 : size);
}
// Every operator new here takes its block from __libc_malloc, so all the delete forms can hand it
// to __libc_free. The sized forms ignore the size.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }

namespace {

constexpr int kSessionKeys = 100000;

// A session of kSessionKeys keys, each one command, then Esc. Roughly half
// typing (words and blanks), a fifth cursor moves, a tenth word moves, a
// sixth deletes; withFields adds moves between fields. Deterministic.
std::vector<std::uint16_t> Session(bool withFields) {
  std::vector<std::uint16_t> keys;
  // Room for the session and the closing Esc, so the vector never grows while it is filled.
  keys.reserve(kSessionKeys + 1);
  std::uint32_t state = 12345;
  // A linear congruential generator, modulo 2^32 through unsigned wrap-around. The low 8 bits are
  // dropped because they repeat with a short period. From the seed 12345 the first state is
  // 87628868; shifted it is 342300, so next(100) gives 0 and the session opens with a word.
  auto next = [&state](std::uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  // Repeated entries act as weights: Left and Right each come up 2 times in 6, Home and End once.
  // The bounds passed to next() below must equal the lengths of these arrays.
  static constexpr std::uint16_t kMoves[] = {KeyLeft, KeyRight, KeyLeft, KeyRight, KeyHome, KeyEnd};
  static constexpr std::uint16_t kWordMoves[] = {KeyCtrlLeft, KeyCtrlRight};
  static constexpr std::uint16_t kDeletes[] = {KeyBackspace, KeyDel,      KeyBackspace,
                                               KeyDel,       KeyCtrlT,    KeyCtrlT,
                                               KeyCtrlEnd,   KeyCtrlHome, KeyCtrlY};
  static constexpr std::uint16_t kFieldMoves[] = {KeyEnter, KeyDown, KeyUp, KeyTab, KeyShiftTab};
  const char* const letters = "abcdefghijklmnopqrstuvwxyz./\\-:_0123456789";
  while (keys.size() < kSessionKeys) {
    // The thresholds share out picks, not keys: a typing pick adds 2 to 9 keys (1 to 8 characters
    // and a blank), any other pick adds one.
    const std::uint32_t pick = next(100);
    if (pick < 48) {
      const int word = 1 + static_cast<int>(next(8));
      // The size is tested for each character, so a word is cut off at the limit. With 99998 keys
      // present and a word of 8, two characters go in, the blank is left out, and exactly 100000
      // keys precede the Esc.
      for (int i = 0; i < word && keys.size() < kSessionKeys; ++i) {
        // 42 is the length of letters: 26 letters, 6 signs and 10 digits.
        keys.push_back(CharKeyWord(static_cast<std::uint8_t>(letters[next(42)])));
      }
      if (keys.size() < kSessionKeys) keys.push_back(CharKeyWord(' '));
    } else if (pick < 68) {
      keys.push_back(kMoves[next(6)]);
    } else if (pick < 78) {
      keys.push_back(kWordMoves[next(2)]);
    } else if (pick < 94) {
      keys.push_back(kDeletes[next(9)]);
    } else if (pick < 95) {
      keys.push_back(KeyIns);
    } else if (withFields) {
      // Either branch draws one number, and the bound does not affect the generator's state. The
      // sessions with and without field moves therefore have equal length and differ only at these
      // picks.
      keys.push_back(kFieldMoves[next(5)]);
    } else {
      keys.push_back(kMoves[next(6)]);
    }
  }
  // Both form benchmarks end on this key: it must come last, and nothing before it may abandon the
  // form.
  keys.push_back(KeyEsc);
  return keys;
}

// ---- KeyCommandRead alone, over the form key table ----------------------------

const std::uint16_t* readerKeys = nullptr;
// The reader function takes no arguments, so its array and position are kept at namespace scope.
// KeyTable sets both before the first read.
std::size_t readerAt = 0;
// Has no bounds check of its own. It relies on the loop in KeyTable testing readerAt before each
// command and on each command taking one key.
std::uint16_t ArrayReader() { return readerKeys[readerAt++]; }

void KeyTable(benchmark::State& state) {
  const std::vector<std::uint16_t> keys = Session(true);
  readerKeys = keys.data();
  std::uint64_t commands = 0;
  std::uint64_t before = 0;
  std::uint64_t during = 0;
  for (auto _ : state) {
    readerAt = 0;
    before = allocations;
    std::uint16_t last = 0;
    while (readerAt < keys.size()) {
      // DoNotOptimize keeps the compiler from dropping a call whose result is otherwise unused.
      benchmark::DoNotOptimize(KeyCommandRead(FormKeyTable, ArrayReader, last));
      ++commands;
    }
    during += allocations - before;
  }
  // kIsRate makes the library divide the total by the measured time, so the rate covers all
  // iterations together.
  state.counters["commands_per_s"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
  state.counters["allocs_per_key"] = static_cast<double>(during) / static_cast<double>(commands);
}

// ---- The editor and the run loop on the headless device ---------------------

// The installer's form, built once by its own routine with a one-key session.
// Returns the allocations that building and drawing it made.
std::uint64_t BuildInstallerForm(HeadlessDevice& device) {
  device.PushKey(KeyEsc);
  // Read after the key is pushed, so that an allocation by the key queue does not count as part of
  // building the form.
  const std::uint64_t before = allocations;
  RunInstallerForm();
  return allocations - before;
}

void Editor(benchmark::State& state) {
  HeadlessScreen screen;
  FormUnitInit();
  // Must come before InstallerForm.FirstField is used below, since this run is what builds the
  // form. Its allocation count is not needed here.
  BuildInstallerForm(screen.Device());
  const std::vector<std::uint16_t> keys = Session(false);
  FormField& field = *InstallerForm.FirstField;
  std::uint64_t commands = 0;
  std::uint64_t during = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The whole session is queued before the counter is read and the clock resumes, so filling the
    // queue is neither timed nor counted.
    for (std::uint16_t k : keys) screen->PushKey(k);
    field.Convert(field, false);
    const std::uint64_t before = allocations;
    state.ResumeTiming();
    // Every key is one command; a field that ends (typing past its end) is
    // entered again, as the run loop would.
    while (FormEditString(EditStartHome, InstallerForm, field) != CmdAbandon) {
    }
    state.PauseTiming();
    during += allocations - before;
    commands += keys.size();
    state.ResumeTiming();
  }
  state.counters["commands_per_s"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
  state.counters["allocs_per_key"] = static_cast<double>(during) / static_cast<double>(commands);
}

void RunLoop(benchmark::State& state) {
  HeadlessScreen screen;
  FormUnitInit();
  const std::vector<std::uint16_t> keys = Session(true);
  std::uint64_t commands = 0;
  // Signed, because each iteration adds a difference that falls below zero if a session allocates
  // less than its baseline did.
  std::int64_t perKey = 0;
  std::uint64_t baseline = 0;
  bool wrong = false;
  for (auto _ : state) {
    state.PauseTiming();
    // Measured afresh in every iteration, just before the session it is compared with.
    baseline = BuildInstallerForm(screen.Device());
    for (std::uint16_t k : keys) screen->PushKey(k);
    // Taken after the one-key run and before the long one, so that a difference found later can
    // only come from the session itself.
    const SettingsBlock entered = Settings;
    const std::uint64_t before = allocations;
    state.ResumeTiming();
    wrong |= RunInstallerForm() != CmdAbandon;
    state.PauseTiming();
    // The session edits: fields it left hold new text.
    wrong |= std::memcmp(&entered, &Settings, sizeof Settings) == 0;
    // RunInstallerForm builds and draws the form again, so the one-key cost is taken off. If the
    // baseline were 60 allocations and the session made 60, this adds 0; a session making 65 adds
    // 5.
    perKey += static_cast<std::int64_t>(allocations - before) - static_cast<std::int64_t>(baseline);
    commands += keys.size();
    // A key left in the queue means the form ended early. It would make the command count too high
    // and be read by the next iteration's form.
    wrong |= screen->KeysLeft() != 0;
    state.ResumeTiming();
  }
  if (wrong) return state.SkipWithError("the session did not edit, or did not end at its last key");
  state.counters["commands_per_s"] =
      benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
  // Divided by all keys, the Esc included: 100001 for each iteration.
  state.counters["allocs_per_key"] = static_cast<double>(perKey) / static_cast<double>(commands);
  state.counters["allocs_per_build"] = static_cast<double>(baseline);
}

void WriteSection(const BenchResults& r, std::ostream& out) {
  out << "## Editing\n\n"
         "A scripted session of "
      << kSessionKeys
      << " keys, each one command, then Esc: about half typing (words of 1 to 8 characters "
         "and blanks), a fifth cursor moves (Left, Right, Home, End), a tenth word moves "
         "(Ctrl-Left, Ctrl-Right), a sixth deletes (Backspace, Del, Ctrl-T, Ctrl-End, "
         "Ctrl-Home, Ctrl-Y), Ins now and then; the run-loop session also moves between fields "
         "(Enter, Down, Up, Tab, Shift-Tab). *KeyCommandRead* reads the session's keys from an "
         "array through the form key table. *FormEditString* edits the installer form's first "
         "field on the headless device (re-entered whenever typing carries it past its end). "
         "*FormRun* runs the installer's own `RunInstallerForm` on the headless device. "
         "Allocations are counted by a replaced global `operator new` and `malloc` family in the "
         "benchmark executable (the form module takes its field blocks from `calloc`); for "
         "`FormRun` the allocations of a one-key session (building and drawing the form) are "
         "taken off. These figures hold for the headless path only: the form's own work, "
         "with no terminal behind it. The real program on a terminal (decoding the terminal's "
         "bytes, the key queue, the frame and its write) is counted in *Editing keys in a "
         "terminal* below. Medians of "
      << r.Repetitions("FormRun") << " repetitions.\n\n"
      << "Reproduce: `build-bench/bench/editing_bench --benchmark_repetitions=5`\n\n"
         "| path | commands/s | heap allocations per key | goal >= 1,000,000/s, 0 per key |\n"
         "|---|---:|---:|---|\n";
  // These names must match those registered in main, as results are looked up by name.
  for (const char* name : {"KeyCommandRead", "FormEditString", "FormRun"}) {
    if (!r.Has(name)) {
      out << "| " << name << " | not run: " << r.Error(name) << " | | |\n";
      continue;
    }
    const double rate = r.Counter(name, "commands_per_s");
    const double allocs = r.Counter(name, "allocs_per_key");
    // The goal tests the unrounded value. One allocation in a session of 100001 keys is about
    // 0.00001 per key, which prints as 0.0000 and still reads as missed.
    out << "| " << name << " | " << Fixed(rate, 0) << " | " << Fixed(allocs, 4) << " | "
        << (rate >= 1e6 && allocs == 0 ? "met" : "missed") << " |\n";
  }
  if (r.Has("FormRun")) {
    out << "\nBuilding and drawing the installer's form (once per run) makes "
        << Fixed(r.Counter("FormRun", "allocs_per_build"), 0)
        << " allocations: the fields and their copies of prompt, picture and buffer, which "
           "live until the program ends.\n";
    // The account of the profile is fixed text; only the range at its end comes from this run. A
    // change in how fields are drawn has to be carried into it by hand.
    out << "\nWhere the time goes (by `perf record` on this benchmark, not part of the run): "
           "most of it in redrawing the field before every command. The installer's fields "
           "have a control-character attribute that differs from the text attribute; they were "
           "drawn one cell at a time, 70 `ScreenFill` calls per command, until `DrawFieldText` "
           "learnt to write each run of ordinary characters with one `ScreenWrite` (control "
           "characters still one by one), which made FormRun about 1.5x as fast. The goal is "
           "an absolute rate and moves with the load of the machine: over this run's "
           "repetitions FormRun ranged from "
        << Fixed(r.CounterMin("FormRun", "commands_per_s"), 0) << " to "
        << Fixed(r.CounterMax("FormRun", "commands_per_s"), 0) << " commands/s.\n";
  }
  out << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // One iteration handles a whole session of 100001 keys, hence milliseconds on the console. The
  // section uses the counters, which the unit does not affect.
  benchmark::RegisterBenchmark("KeyCommandRead", KeyTable)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FormEditString", Editor)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FormRun", RunLoop)->Unit(benchmark::kMillisecond);
  return BenchMain(argc, argv, WriteSection);
}
