# The front door: `make demo` and `make test` install what is missing, build
# every target and run the demo or every test.
JOBS ?= 2
CMAKE_GEN = -G Ninja
BUILD = build

.PHONY: all deps build native win64 win32 fuzz fuzz-long demo test bench install clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps native win64 win32

native:
	@cmake -S . -B $(BUILD)/native $(CMAKE_GEN) >/dev/null
	@cmake --build $(BUILD)/native -j $(JOBS)

win64:
	@cmake -S . -B $(BUILD)/win64 $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
	@cmake --build $(BUILD)/win64 -j $(JOBS)

win32:
	@cmake -S . -B $(BUILD)/win32 $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
	@cmake --build $(BUILD)/win32 -j $(JOBS)

# Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# libFuzzer targets, built with clang.
fuzz:
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz $(CMAKE_GEN) -DVOK_FUZZ=ON -DVOK_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/fuzz -j $(JOBS)

# Looks for new faults beyond the fixed inputs of `make test`: each fuzzer
# runs FUZZ_SECONDS with a random seed and a corpus that grows between runs.
FUZZ_SECONDS ?= 600
fuzz-long: deps fuzz
	@sh scripts/fuzz-long.sh $(BUILD) $(FUZZ_SECONDS)

demo: build
	@sh scripts/demo.sh $(BUILD)

# One CTest run over every build: the native tests, the sanitizer and fuzz
# runs, and the Windows programs under Wine.
test: build fuzz
	@printf 'subdirs("native")\nsubdirs("fuzz")\nsubdirs("win64")\n' > $(BUILD)/CTestTestfile.cmake
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The speed benchmark against zlib, libdeflate, python3-ppmd and OpenSSL
# (not a test): installs those when missing, builds into $(BUILD)/bench
# (-O2, no sanitizers), makes the corpus and prints one table.
bench:
	@sh bench/install_peers.sh
	@python3 bench/run.py --build $(BUILD)/bench

# Installs the stripped tool, the stubs where `vok sfx` finds them and the
# manual page vok(1) under PREFIX (DESTDIR in front, for packaging).
# Builds only what it ships, not the tests.
PREFIX ?= /usr/local
install:
	@cmake -S . -B $(BUILD)/native $(CMAKE_GEN) >/dev/null
	@cmake --build $(BUILD)/native -j $(JOBS) --target vok vok_manpage
	@cmake -S . -B $(BUILD)/win64 $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
	@cmake --build $(BUILD)/win64 -j $(JOBS) --target vok-sfx vok-sfx-admin
	@cmake -S . -B $(BUILD)/win32 $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
	@cmake --build $(BUILD)/win32 -j $(JOBS) --target vok-sfx vok-sfx-admin
	@sh scripts/install.sh $(BUILD) "$(DESTDIR)$(PREFIX)"

clean:
	rm -rf $(BUILD)
