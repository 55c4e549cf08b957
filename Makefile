# Thin wrapper over CMake: every target first installs what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
DOC := $(BUILD)/MIRALD.COM

.PHONY: all build run test bench fuzz bootstrap clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

$(DOC): build docs/guide.txt
	@$(BUILD)/mirald make docs/guide.txt -o $(DOC) --text-name GUIDE.TXT

run: build $(DOC)
	@cd $(BUILD) && ./mirald MIRALD.COM

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/bench/mirald-bench

fuzz: bootstrap
	@scripts/fuzz

clean:
	rm -rf $(BUILD)
