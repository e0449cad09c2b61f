# The README's commands. Each installs what is missing first, then builds what it needs.
RELEASE_DIR := build/release
TEST_DIR    := build/test
JOBS        ?= $(shell nproc)
CMAKE_GEN   := -G Ninja
# Compiler cache entries are shared between clones of the repository in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: deps build run test tsan bench fuzz package clean

deps:
	@scripts/install-deps

$(RELEASE_DIR)/build.ninja:
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEX_BUILD_BENCH=ON

build: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target Morvex morvex-search morvex_language_files morvex_help_documents

run: build
	cd $(RELEASE_DIR)/bin && ./Morvex

$(TEST_DIR)/build.ninja:
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	      -DMORVEX_SANITIZE=ON -DMORVEX_BUILD_TESTS=ON

test: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)

# The tests of the connection's worker thread and of cancelling, under ThreadSanitizer (which cannot
# share a tree with AddressSanitizer).
TSAN_DIR   := build/tsan
TSAN_TESTS := db_tst_ServerRunner db_tst_Query app_gui_tst_BusyState
tsan: deps
	cmake -S . -B $(TSAN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	      -DMORVEX_TSAN=ON -DMORVEX_BUILD_TESTS=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)
	ctest --test-dir $(TSAN_DIR) --output-on-failure -R '^($(shell echo $(TSAN_TESTS) | tr ' ' '|'))$$'

bench: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bench/bench_*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  echo "== $$b"; "$$b" || { echo "$$b could not measure (exit $$?)"; exit 1; }; \
	done

FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
# Each target starts from its seeds in fuzz/seeds/<target> (inputs that reach past the first checks,
# e.g. a small .docx) and keeps what it finds in build/fuzz/corpus/<target> for the next run.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DMORVEX_SANITIZE=ON -DMORVEX_BUILD_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp//')
	@for f in $$(find $(FUZZ_DIR)/fuzz -maxdepth 1 -type f -name "fuzz_*" -executable); do \
	  name=$$(basename $$f); corpus=$(FUZZ_DIR)/corpus/$$name; mkdir -p $$corpus; \
	  if [ -d fuzz/seeds/$$name ]; then cp fuzz/seeds/$$name/* $$corpus/; fi; \
	  echo "== $$f"; $$f -max_total_time=$(FUZZ_SECONDS) $$corpus || exit 1; \
	done

# dist/ gets the installer and its archive Pelgrin.rar (Morvex, morvex-search and the language files at the top
# level, with the help documents). No free tool writes RAR, so the archive is a 7-Zip archive under that name; 7-Zip opens it
# by its content, and the installer uses the system's 7-Zip when no unrar is at hand.
PACKAGE_STAGE := build/package
SEVEN_ZIP      = $(firstword $(wildcard /usr/bin/7z /usr/bin/7zz))

package: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target Morvex morvex-search morvex_language_files morvex_help_documents PelgrinInstaller
	rm -rf $(PACKAGE_STAGE) dist
	mkdir -p $(PACKAGE_STAGE) dist
	cp $(RELEASE_DIR)/bin/Morvex $(RELEASE_DIR)/bin/morvex-search $(RELEASE_DIR)/bin/lang_*.txt $(RELEASE_DIR)/bin/*.docx $(PACKAGE_STAGE)/
	strip --strip-debug $(PACKAGE_STAGE)/Morvex $(PACKAGE_STAGE)/morvex-search
	cd $(PACKAGE_STAGE) && $(SEVEN_ZIP) a -t7z -bd $(CURDIR)/dist/Pelgrin.rar Morvex morvex-search lang_*.txt *.docx
	cp $(RELEASE_DIR)/bin/PelgrinInstaller dist/
	strip --strip-debug dist/PelgrinInstaller
	@ls -l dist

clean:
	rm -rf build
