# Thin wrapper over CMake: every target first installs what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
DOC := $(BUILD)/MIRALD.COM

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build configure run test bench fuzz install bootstrap clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only mirald itself, quietly: the guide needs no tests.
$(DOC): configure docs/guide.txt
	@cmake --build $(BUILD) -j $(JOBS) --target mirald >/dev/null
	@$(BUILD)/mirald make docs/guide.txt -o $(DOC) --text-name GUIDE.TXT

run: $(DOC)
	@cd $(BUILD) && ./mirald MIRALD.COM

# bin/mirald and share/man/man1/mirald.1 under $(DESTDIR)$(PREFIX).
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target mirald >/dev/null
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) >/dev/null

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/bench/mirald-bench

fuzz: bootstrap
	@scripts/fuzz

clean:
	rm -rf $(BUILD)
