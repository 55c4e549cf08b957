// Runs the copy that this page carries in the DOS PC of the `emulators`
// engine (DOSBox in WebAssembly): its screen on the canvas, the reader's keys
// and mouse to it, and what it writes to its drive offered as downloads.
"use strict";

(() => {
  // What `mirald web` wrote into the page: the copy's DOS name, the name of
  // the text file that F2 writes, and the glyph of each code page 437 byte.
  const facts = JSON.parse(document.getElementById("mirald-copy").textContent);
  const canvas = document.getElementById("screen");
  const downloads = document.getElementById("downloads");

  // The copy starts again when it ends: in the page, no key leaves it.
  const dosboxConf = [
    "[sdl]", "autolock=false",
    "[cpu]", "cycles=max",
    "[mixer]", "nosound=true",
    "[dos]", "keyboardlayout=none",
    "[autoexec]", "@echo off", "mount c . >nul", "c:",
    ":again", facts.copy, "goto again", ""].join("\n");

  // The engine would fetch wdosbox.js and run it with eval, which this
  // page's policy forbids; the script is loaded by its own tag instead, and
  // the engine takes the module from the place where it keeps compiled ones.
  /* global WDOSBOX, emulators */
  function provideEngine() {
    const wasm = WebAssembly.compileStreaming(fetch("engine/wdosbox.wasm"));
    window.compiled = window.compiled || {};
    window.compiled.WDOSBOX = wasm.then((module) => ({
      instantiate: async (settings) => {
        settings.instantiateWasm = (imports, done) => {
          WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
          return {};
        };
        await WDOSBOX(settings);
      },
    }));
  }

  // KeyboardEvent.code to the engine's key numbers (GLFW's). Letters and
  // digits go by the character the reader's layout gives (see dosKey).
  const keyNumbers = {
    Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59, Equal: 61,
    BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96, IntlBackslash: 161,
    Escape: 256, Enter: 257, Tab: 258, Backspace: 259, Insert: 260, Delete: 261,
    ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265,
    PageUp: 266, PageDown: 267, Home: 268, End: 269,
    CapsLock: 280, ScrollLock: 281, NumLock: 282, PrintScreen: 283, Pause: 284,
    NumpadDecimal: 330, NumpadDivide: 331, NumpadMultiply: 332, NumpadSubtract: 333,
    NumpadAdd: 334, NumpadEnter: 335,
    ShiftLeft: 340, ControlLeft: 341, AltLeft: 342, ShiftRight: 344, ControlRight: 345, AltRight: 346,
  };
  for (let n = 0; n < 12; ++n) keyNumbers["F" + (n + 1)] = 290 + n;
  for (let n = 0; n < 10; ++n) keyNumbers["Numpad" + n] = 320 + n;

  // A letter or digit by the character typed, so that Q, H, P, N and the
  // O of the file question are where the reader's keyboard has them; every
  // other key by its place.
  function dosKey(event) {
    if (/^[a-z0-9]$/i.test(event.key) && /^(Key|Digit)/.test(event.code))
      return event.key.toUpperCase().charCodeAt(0);
    return keyNumbers[event.code];
  }

  // The engine's buttons: 0 left, 1 right, 2 middle.
  const buttonNumbers = [0, 2, 1];

  // The program steps one line when the pointer leaves the band around its
  // rest position; one wheel notch moves the pointer well past the band.
  const wheelStep = 40;

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const below = document.getElementById("keys").offsetHeight + downloads.offsetHeight + 32;
    const scale = Math.max(1, Math.floor(Math.min(
        (window.innerWidth * ratio) / canvas.width,
        ((window.innerHeight - below) * ratio) / canvas.height)));
    canvas.style.width = (canvas.width * scale) / ratio + "px";
    canvas.style.height = (canvas.height * scale) / ratio + "px";
  }

  function show(ci) {
    const context = canvas.getContext("2d");
    let image = null;
    ci.events().onFrame((rgb, rgba) => {
      const width = ci.width();
      const height = ci.height();
      if (!image || image.width !== width || image.height !== height) {
        canvas.width = width;
        canvas.height = height;
        image = context.createImageData(width, height);
        fit();
      }
      const pixels = image.data;
      if (rgba) {
        pixels.set(rgba);
      } else {
        for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
          pixels[i] = rgb[j];
          pixels[i + 1] = rgb[j + 1];
          pixels[i + 2] = rgb[j + 2];
          pixels[i + 3] = 255;
        }
      }
      context.putImageData(image, 0, 0);
    });
    window.addEventListener("resize", fit);
  }

  // The text file as `mirald text` gives it: UTF-8, CR LF as LF.
  function utf8Text(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; ++i) {
      const b = bytes[i];
      if (b === 0x0d && bytes[i + 1] === 0x0a) continue;
      text += b === 0x09 || b === 0x0a || b === 0x0d || b === 0x0c
          ? String.fromCharCode(b) : String.fromCodePoint(facts.glyphs[b]);
    }
    return new TextEncoder().encode(text);
  }

  function sameBytes(a, b) {
    return a !== null && b !== null && a.length === b.length && a.every((v, i) => v === b[i]);
  }

  function link(id, name, label, bytes) {
    let a = document.getElementById(id);
    if (!a) {
      a = document.createElement("a");
      a.id = id;
      downloads.appendChild(a);
    }
    if (a.href.startsWith("blob:")) URL.revokeObjectURL(a.href);
    a.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    a.download = name;
    a.textContent = label;
  }

  // F2 writes the text file and F3 the copy's colours on the copy's drive;
  // after each key or click, the page looks at both and offers what changed.
  function watchWrites(ci, originalCopy) {
    let text = null;
    let copy = originalCopy;
    // The engine's read of a missing file never answers: the drive's
    // listing says first which files are there.
    const look = async () => {
      const names = new Set(((await ci.fsTree()).nodes || []).map((node) => node.name));
      const read = (name) => (names.has(name) ? ci.fsReadFile(name) : null);
      const newText = await read(facts.text);
      if (newText && !sameBytes(newText, text)) {
        text = newText;
        link("text-utf8", facts.text, facts.text + " (UTF-8)", utf8Text(text));
        link("text-cp437", facts.text, facts.text + " (code page 437)", text);
      }
      const newCopy = await read(facts.copy);
      if (newCopy && !sameBytes(newCopy, copy)) {
        copy = newCopy;
        link("copy", facts.copy, facts.copy + " (couleurs enregistrées)", copy);
      }
    };
    let timer = 0;
    return () => {
      clearTimeout(timer);
      timer = setTimeout(look, 200);
    };
  }

  function listen(ci, afterInput) {
    const held = new Map();
    canvas.addEventListener("keydown", (event) => {
      const key = dosKey(event);
      if (key === undefined) return;
      event.preventDefault();
      held.set(event.code, key);
      ci.sendKeyEvent(key, true);
    });
    canvas.addEventListener("keyup", (event) => {
      const key = held.get(event.code);
      if (key === undefined) return;
      event.preventDefault();
      held.delete(event.code);
      ci.sendKeyEvent(key, false);
      afterInput();
    });
    // A key or button still down when the page loses the focus would stay
    // down in the PC.
    canvas.addEventListener("blur", () => {
      for (const key of held.values()) ci.sendKeyEvent(key, false);
      held.clear();
    });
    const pressed = new Set();
    canvas.addEventListener("mousedown", (event) => {
      const button = buttonNumbers[event.button];
      if (button === undefined) return;
      event.preventDefault();
      canvas.focus();
      pressed.add(button);
      ci.sendMouseButton(button, true);
    });
    window.addEventListener("mouseup", (event) => {
      const button = buttonNumbers[event.button];
      if (!pressed.delete(button)) return;
      event.preventDefault();
      ci.sendMouseButton(button, false);
      afterInput();
    });
    window.addEventListener("blur", () => {
      for (const button of pressed) ci.sendMouseButton(button, false);
      pressed.clear();
    });
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());
    canvas.addEventListener("auxclick", (event) => event.preventDefault());
    canvas.addEventListener("wheel", (event) => {
      event.preventDefault();
      if (event.deltaY !== 0) ci.sendMouseRelativeMotion(0, Math.sign(event.deltaY) * wheelStep);
    }, { passive: false });
  }

  // Outside fullscreen Chromium keeps Ctrl+PgUp and Ctrl+PgDn for its tabs
  // before the page sees them; in a fullscreen that the page asked for, the
  // keyboard lock gives the page every key (ESC held down still leaves).
  function offerFullscreen() {
    document.getElementById("fullscreen").addEventListener("click", async (event) => {
      event.preventDefault();
      try {
        await document.querySelector("main").requestFullscreen();
        await navigator.keyboard?.lock?.();
      } catch {
        // Without fullscreen or the lock, the keys go as they did.
      }
      canvas.focus();
    });
  }

  async function start() {
    provideEngine();
    emulators.pathPrefix = "engine/";
    const copy = new Uint8Array(await (await fetch(encodeURIComponent(facts.copy))).arrayBuffer());
    const ci = await emulators.dosboxDirect([
      { path: facts.copy, contents: copy.slice() },
      { dosboxConf, jsdosConf: { version: "8" } },
    ]);
    show(ci);
    // A download leaves the keys with its link; they belong to the copy.
    downloads.addEventListener("click", () => setTimeout(() => canvas.focus(), 0));
    listen(ci, watchWrites(ci, copy));
    canvas.focus();
  }

  fit();
  offerFullscreen();
  start().catch((error) => {
    document.getElementById("keys").textContent = "Le document n’a pas pu démarrer : " + error;
  });
})();
