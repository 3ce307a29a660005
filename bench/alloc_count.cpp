// A preloaded library (LD_PRELOAD) that counts the heap allocations of a
// whole program: every malloc, calloc, realloc, aligned_alloc, memalign and
// posix_memalign call, operator new included (it calls malloc). At exit the
// count is written in decimal to the file named by VELDOX_ALLOC_COUNT_FILE.
// The benchmarks run the real program through a pseudo-terminal under it.
//
// No header that declares malloc is included, so that these definitions
// are the only declarations; the C library's own entry points do the work.
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
char* getenv(const char* name);
int open(const char* path, int flags, ...);
long write(int fd, const void* data, std::size_t length);
int close(int fd);
}

namespace {

unsigned long allocations = 0;

void Count() { __atomic_fetch_add(&allocations, 1, __ATOMIC_RELAXED); }

__attribute__((destructor)) void WriteCount() {
  const char* path = getenv("VELDOX_ALLOC_COUNT_FILE");
  if (path == nullptr) return;
  char text[24];
  int at = sizeof text;
  unsigned long n = __atomic_load_n(&allocations, __ATOMIC_RELAXED);
  text[--at] = '\n';
  do {
    text[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  const int fd = open(path, 01 | 0100 | 01000, 0644);  // O_WRONLY | O_CREAT | O_TRUNC
  if (fd < 0) return;
  [[maybe_unused]] const long written =
      write(fd, text + at, sizeof text - static_cast<unsigned>(at));
  close(fd);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
  Count();
  return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  Count();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}

}  // extern "C"
