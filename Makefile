# veldox-install: build, test, run. See README.md.
BUILD      ?= build
GENERATOR  ?= Ninja
JOBS       ?= $(shell nproc)
# Extra options for a fresh configure, e.g. CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON.
CMAKE_FLAGS ?=
SAMPLE     := $(BUILD)/sample/veldox.exe
PREFIX     ?= /usr/local

.PHONY: all deps build build-all test run install uninstall deb test-package sanitize fuzz fuzz-smoke memcheck bench tidy build-o3 format clean

all: build

# Each target installs the groups of tools/install-deps.sh it needs: make build
# and make run only the compiler, CMake, Ninja, terminfo and the programs'
# headers; make test the test tools on top; memcheck, fuzz and bench theirs.
deps:
	@tools/install-deps.sh build

# A fresh build folder is set up for the programs alone; make test turns the
# tests on in it.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDOX_TESTS=OFF $(CMAKE_FLAGS)

# The programs only (the CMake target programs: every executable outside
# tests/, bench/ and fuzz/).
build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target programs

# The programs and the tests.
build-all: deps $(BUILD)/build.ninja
	@tools/install-deps.sh build test
	@grep -q '^VELDOX_TESTS:BOOL=ON$$' $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DVELDOX_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

test: build-all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# make run [TARGET=path]: without TARGET the sample target, made the first
# time and kept after that, so that the next run shows the edits of the
# last (remove it to start afresh). The name is passed as one word whatever
# it holds.
run: build
ifeq ($(TARGET),)
	@mkdir -p $(dir $(SAMPLE))
	@test -e $(SAMPLE) || $(BUILD)/make-target $(SAMPLE)
	$(BUILD)/veldox-install $(SAMPLE)
else
	$(BUILD)/veldox-install '$(subst ','\'',$(TARGET))'
endif

# make install [PREFIX=DIR]: the programs, stripped, to DIR/bin, their pages
# to DIR/share/man/man1 (and whatever else the install rules name).
install: build
	cmake --install $(BUILD) --strip --prefix '$(subst ','\'',$(PREFIX))'

# make uninstall [PREFIX=DIR]: removes the files make install puts under DIR,
# learnt by installing into a scratch folder first, and the package's own
# folders left empty; shared folders (bin, share/man/man1...) stay.
uninstall: build
	@tools/uninstall.sh $(BUILD) '$(subst ','\'',$(PREFIX))'

# make deb: the Debian packages veldox-tools and libveldox-form-dev (and the
# former's debug symbols) and the Ansible collection's archive, into dist/;
# lintian must find nothing in the packages. Built from a copy of the tree
# under build-deb/ (tools/deb.sh), never from $(BUILD).
deb:
	@tools/install-deps.sh build package
	JOBS=$(JOBS) tools/deb.sh dist

# make test-package (as root): make deb, then the packages installed with
# dpkg, tried from the installed files alone, and purged whatever happens.
test-package: deb
	tools/test-package.sh dist </dev/null

sanitize:
	@tools/install-deps.sh build test
	cmake -S . -B build-sanitize -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVELDOX_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	@# Reports go to files, not to the terminal of a program under tmux; the
	@# ones written are shown when a test fails.
	@rm -rf build-sanitize/reports && mkdir -p build-sanitize/reports
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:log_path=$(CURDIR)/build-sanitize/reports/asan \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$(CURDIR)/build-sanitize/reports/ubsan \
	  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j $(JOBS) \
	  || { for f in build-sanitize/reports/*; do [ -f "$$f" ] && { echo "== $$f"; cat "$$f"; }; done; exit 1; }

fuzz:
	@tools/install-deps.sh build fuzz
	CXX=clang++ cmake -S . -B build-fuzz -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDOX_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	tools/fuzz-run.sh build-fuzz/fuzz $(or $(FUZZ_SECONDS),60) </dev/null

fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=10

# The end-to-end tests (label e2e) start the program under valgrind (see
# tests/support/run_installer.h); its reports with errors are shown on failure.
# The reports go to a folder of their own under /tmp, writable by all: some
# tests run the program as the user nobody, who may not reach the build folder.
memcheck: build-all
	@tools/install-deps.sh memcheck
	@logs=$$(mktemp -d /tmp/veldox-memcheck.XXXXXX) && chmod 1777 "$$logs" && \
	  VELDOX_MEMCHECK=1 VELDOX_MEMCHECK_LOGS="$$logs" \
	  ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -L e2e -j $(JOBS); \
	  status=$$?; \
	  [ $$status = 0 ] || grep -l 'ERROR SUMMARY: [1-9]' "$$logs"/*.log 2>/dev/null | xargs -r cat; \
	  rm -rf "$$logs"; exit $$status

bench:
	@tools/install-deps.sh build bench
	cmake -S . -B build-bench -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVELDOX_BENCH=ON -DVELDOX_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	tools/bench-run.sh build-bench

# Every target, tests and benchmarks included, built at -O3: GCC warns there
# (-Wrestrict, -Warray-bounds) where the usual build does not look.
build-o3:
	@tools/install-deps.sh build test bench
	cmake -S . -B build-o3 -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG" -DVELDOX_BENCH=ON -DVELDOX_TESTS=ON >/dev/null
	cmake --build build-o3 -j $(JOBS)

# make tidy [FILES="a.cpp b.h"]: clang-tidy (.clang-tidy) on the whole tree, or
# on the files given; any finding fails. Only configures: nothing is built.
tidy:
	@tools/install-deps.sh build test bench tidy
	cmake -S . -B build-tidy -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVELDOX_BENCH=ON >/dev/null
	JOBS=$(JOBS) tools/tidy-run.sh build-tidy $(FILES)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-bench build-tidy build-o3 build-deb dist
