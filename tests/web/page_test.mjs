// The page of `mirald web` in a real browser: headless Chromium against
// `mirald web --serve` on 127.0.0.1.
//   node page_test.mjs MIRALD NODE_MODULES GUIDE.TXT WORK_DIR
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

import { launchChromium, servePage } from "../../web/headless_chromium.mjs";

const [mirald, nodeModules, guide, work] = process.argv.slice(2);

// The adapter's colours as DOSBox's VGA palette gives them.
const red = [0xaa, 0x00, 0x00];
const brown = [0xaa, 0x55, 0x00];

mkdirSync(work, { recursive: true });
const copy = join(work, "MIRALD.COM");
execFileSync(mirald, ["make", guide, "-o", copy, "--text-name", "GUIDE.TXT"]);

let server;
let origin;
let browser;
let page;
const requests = [];
const kept = [];

// What the canvas shows, reduced in the page: the number of pixels of a
// colour in a band of cell rows, or a digest of the band.
function look(request) {
  return page.evaluate(({ rows, colour }) => {
    const canvas = document.getElementById("screen");
    const cell = canvas.height / 25;
    const data = canvas.getContext("2d").getImageData(0, rows[0] * cell, canvas.width, (rows[1] - rows[0] + 1) * cell).data;
    if (colour) {
      let n = 0;
      for (let i = 0; i < data.length; i += 4)
        if (data[i] === colour[0] && data[i + 1] === colour[1] && data[i + 2] === colour[2]) ++n;
      return n;
    }
    let h = 2166136261;
    for (let i = 0; i < data.length; ++i) h = Math.imul(h ^ data[i], 16777619);
    return h >>> 0;
  }, request);
}

// A frame can catch the program halfway through a repaint: a value counts
// when two looks in a row give it.
async function until(what, request, predicate) {
  const end = Date.now() + 10000;
  let last;
  for (;;) {
    const value = await look(request);
    if (predicate(value) && value === last) return value;
    last = value;
    if (Date.now() > end) {
      const picture = join(work, what.replace(/[^A-Za-z0-9]+/g, "_") + ".png");
      await page.screenshot({ path: picture });
      assert.fail(what + ": last seen " + value + ", the page in " + picture);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

const textRows = { rows: [1, 23] };
const pixelsOf = (colour, rows) => ({ rows, colour });

async function press(key) {
  await page.keyboard.press(key);
}

async function download(id) {
  const [file] = await Promise.all([page.waitForEvent("download"), page.click("#" + id)]);
  const bytes = readFileSync(await file.path());
  await page.waitForFunction(() => document.activeElement.id === "screen");
  return bytes;
}

before(async () => {
  ({ server, origin } = await servePage(mirald, copy));
  browser = await launchChromium(nodeModules);
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  context.on("request", (r) => requests.push(r.url()));
  // Whether the page kept each key from the browser, seen after its handlers.
  await context.addInitScript(() => {
    window.keptKeys = [];
    window.addEventListener("keydown", (e) => window.keptKeys.push([e.key, e.ctrlKey, e.defaultPrevented]));
  });
  page = await context.newPage();
  await page.goto(origin + "/");
});

after(async () => {
  await browser?.close();
  server?.kill("SIGINT");
});

describe("page of the guide", () => {
  test("shows the first screen with its bars in the adapter's red, titled, focused", async () => {
    const bar = 640 * 16;
    await until("top bar red", pixelsOf(red, [0, 0]), (n) => n > bar / 2);
    await until("bottom bar red", pixelsOf(red, [24, 24]), (n) => n > bar / 2);
    assert.equal(await page.title(), "GUIDE.TXT");
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    const size = await page.evaluate(() => {
      const c = document.getElementById("screen");
      return [c.width, c.height, c.getBoundingClientRect().width, c.getBoundingClientRect().height];
    });
    assert.equal(size[2] % size[0], 0, "whole pixels across");
    assert.equal(size[3] % size[1], 0, "whole pixels down");
  });

  test("F1 opens the help window in brown and a key closes it", async () => {
    const text = await look(textRows);
    await press("F1");
    await until("help window brown", pixelsOf(brown, [1, 23]), (n) => n > 20000);
    await press("Enter");
    await until("text again", textRows, (h) => h === text);
  });

  test("PgDn moves the text and PgUp brings it back", async () => {
    const top = await look(textRows);
    await press("PageDown");
    await until("text moved", textRows, (h) => h !== top);
    await press("PageUp");
    await until("text back", textRows, (h) => h === top);
  });

  test("the wheel and the buttons move the text as the mouse does on DOS", async () => {
    const top = await look(textRows);
    await press("ArrowDown");
    const lineDown = await until("a line down", textRows, (h) => h !== top);
    await press("Home");
    await until("the start", textRows, (h) => h === top);
    // The program may miss a motion that comes between its look at the
    // pointer and its putting the pointer back; a notch is tried again.
    const wheel = async (delta, what, predicate) => {
      for (let tries = 0; tries < 5; ++tries) {
        await page.mouse.wheel(0, delta);
        const end = Date.now() + 500;
        while (Date.now() < end) if (predicate(await look(textRows))) return until(what, textRows, predicate);
      }
      assert.fail(what);
    };
    await page.mouse.move(400, 300);
    assert.equal(await wheel(100, "a notch down", (h) => h !== top), lineDown, "one line per notch");
    await wheel(-100, "a notch up", (h) => h === top);
    await page.mouse.click(400, 300, { button: "right" });
    const pageDown = await until("right button: a page down", textRows, (h) => h !== top && h !== lineDown);
    await page.mouse.click(400, 300, { button: "left" });
    await until("left button: a page up", textRows, (h) => h === top);
    await page.mouse.down({ button: "middle" });
    await until("middle button: the help window", pixelsOf(brown, [1, 23]), (n) => n > 20000);
    await page.mouse.up({ button: "middle" });
    await until("the help window closed", textRows, (h) => h === top);
    assert.notEqual(pageDown, lineDown);
  });

  test("keys the browser would take go to the copy", async () => {
    const top = await look(textRows);
    await page.keyboard.down("Control");
    await press("PageDown");
    await page.keyboard.up("Control");
    const end = await until("Ctrl+PgDn: the end", textRows, (h) => h !== top);
    await page.keyboard.down("Control");
    await press("PageUp");
    await page.keyboard.up("Control");
    await until("Ctrl+PgUp: the start", textRows, (h) => h === top);
    assert.notEqual(end, top);
    const bars = await look({ rows: [0, 0] });
    await press("F5");
    await until("F5: the bar's letters change colour", { rows: [0, 0] }, (h) => h !== bars);
    await press("F6");
    await until("F6: the bar's ground changes colour", pixelsOf(red, [0, 0]), (n) => n === 0);
    const keptKeys = await page.evaluate(() => window.keptKeys);
    for (const [key, ctrl] of [["F1", false], ["F5", false], ["PageDown", true], ["PageUp", true]])
      assert.ok(keptKeys.some(([k, c, prevented]) => k === key && c === ctrl && prevented), key);
  });

  test("F2's text file is offered as mirald text gives it, and as its stored bytes", async () => {
    await press("F2");
    await page.waitForSelector("#text-utf8", { timeout: 10000 });
    await press("Enter");
    assert.deepEqual(await download("text-utf8"), execFileSync(mirald, ["text", copy]));
    assert.deepEqual(await download("text-cp437"), execFileSync(mirald, ["text", copy, "--cp437"]));
  });

  test("F3's copy with new colours is what mirald shot leaves after F8 F3", async () => {
    // The program saves into the file its settings name, in its own directory.
    mkdirSync(join(work, "shot"), { recursive: true });
    const shot = join(work, "shot", "MIRALD.COM");
    copyFileSync(copy, shot);
    execFileSync(mirald, ["shot", shot, "--dir", join(work, "shot"), "--keys", "F8 F3"]);
    // Back to the copy's own colours first: F5 and F6 above changed the bars.
    await page.reload();
    await until("first screen again", pixelsOf(red, [0, 0]), (n) => n > 640 * 8);
    await press("F8");
    await press("F3");
    await page.waitForSelector("#copy[href^='blob:']", { timeout: 10000 });
    assert.deepEqual(await download("copy"), readFileSync(shot));
  });

  test("Q ends the copy and the page starts it again", async () => {
    const top = await look(textRows);
    await press("End");
    const end = await until("the end", textRows, (h) => h !== top);
    await press("q");
    await until("the first screen again", textRows, (h) => h !== end);
    await until("bars red", pixelsOf(red, [0, 0]), (n) => n > 640 * 8);
  });

  test("F4 shows the program's own printer window", async () => {
    const text = await look(textRows);
    await press("F4");
    await until("printer window", textRows, (h) => h !== text);
    await press("Escape");
    await until("text again", textRows, (h) => h === text);
  });

  test("fullscreen, asked for by the page, keeps whole pixels and the focus", async () => {
    await page.click("#fullscreen");
    await page.waitForFunction(() => document.fullscreenElement?.tagName === "MAIN");
    await page.waitForFunction(() => document.activeElement.id === "screen");
    const size = await page.evaluate(() => {
      const c = document.getElementById("screen");
      return [c.width, c.getBoundingClientRect().width];
    });
    assert.equal(size[1] % size[0], 0, "whole pixels across");
    await page.evaluate(() => document.exitFullscreen());
  });

  test("no request leaves the page's own files", () => {
    assert.ok(requests.length >= 6, requests.join(" "));
    for (const url of requests) assert.ok(url.startsWith(origin + "/") || url.startsWith("blob:"), url);
  });
});
