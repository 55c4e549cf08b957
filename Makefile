# Thin wrapper over CMake: every target first installs what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
DOC := $(BUILD)/MIRALD.COM

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build configure configured run test bench fuzz install bootstrap clean

all: build

bootstrap:
	@scripts/bootstrap

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# CMake's notices (what the build leaves out on this machine) and warnings.
configure: bootstrap
	@$(CONFIGURE) --log-level=NOTICE

# For run and install: quiet but for CMake's warnings, which go to stderr.
configured: bootstrap
	@$(CONFIGURE) --log-level=WARNING >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

GUIDE ?= docs/guide.txt
PROGRAM := $(BUILD)/program/program.com

# Made again only when the program or the guide's text changed, and then
# with the six colour bytes (offsets 3 to 8) that F3 saved into the old one.
$(DOC): $(PROGRAM) $(GUIDE)
	@$(BUILD)/mirald make $(GUIDE) -o $(DOC) --text-name GUIDE.TXT \
	  $$(test -f $(DOC) && printf -- '--settings %s' "$$(od -An -tx1 -j3 -N6 $(DOC) | tr -d ' \n')")

# Only mirald itself, quietly: the guide needs no tests.
run: configured
	@cmake --build $(BUILD) -j $(JOBS) --target mirald >/dev/null
	@$(MAKE) -s --no-print-directory $(DOC)
	@cd $(BUILD) && ./mirald MIRALD.COM

# bin/mirald, libexec/mirald/web-server, share/mirald/web and
# share/man/man1/mirald.1 under $(DESTDIR)$(PREFIX).
install: configured
	@cmake --build $(BUILD) -j $(JOBS) --target mirald mirald_web_server mirald_web_page >/dev/null
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) >/dev/null

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/bench/mirald-bench
	@node bench/web_page_bench.mjs $(BUILD)/mirald $(BUILD)/web/npm/node_modules docs/guide.txt $(BUILD)/bench/web-page

fuzz: bootstrap
	@scripts/fuzz

clean:
	rm -rf $(BUILD)
