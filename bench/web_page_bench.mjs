// The page of `mirald web` in headless Chromium: what it weighs, how soon
// it shows the copy's first screen, and how soon a key changes the frame.
//   node bench/web_page_bench.mjs MIRALD NODE_MODULES TEXT WORK_DIR [LOADS]
// Times are taken in the page: performance.now() from the navigation's start
// to the putImageData that first draws the copy's own screen, and from the
// keydown event to the first putImageData whose text rows differ.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";

import { launchChromium, servePage } from "../web/headless_chromium.mjs";

const [mirald, nodeModules, text, work, loadsArg] = process.argv.slice(2);
const loads = Number(loadsArg || 5);
mkdirSync(work, { recursive: true });
const copy = join(work, "MIRALD.COM");
execFileSync(mirald, ["make", text, "-o", copy, "--text-name", "GUIDE.TXT"]);
execFileSync(mirald, ["web", copy, "-o", join(work, "page")]);

function files(dir, prefix = "") {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path, prefix + name + "/") : [[prefix + name, statSync(path).size]];
  });
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (v) => v.toFixed(1) + " ms";

// Watches every frame the page draws: the first that shows the copy's red
// bars, and the frames after the latest key.
function watchFrames() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.frameLog = { firstScreen: null, keyAt: null, changedAt: null, rows: null, latest: null };
  const rowsDigest = (image) => {
    const d = image.data;
    const cell = image.height / 25;
    let h = 2166136261;
    for (let i = cell * image.width * 4; i < 24 * cell * image.width * 4; i += 12) h = Math.imul(h ^ d[i], 16777619);
    return h >>> 0;
  };
  const red = (d, i) => d[i] === 0xaa && d[i + 1] === 0 && d[i + 2] === 0;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const result = put.call(this, image, ...rest);
    const log = window.frameLog;
    const now = performance.now();
    const w = image.width;
    const cell = image.height / 25;
    if (log.firstScreen === null && red(image.data, (2 * w + w - 4) * 4) &&
        red(image.data, ((24 * cell + 2) * w + w - 4) * 4))
      log.firstScreen = now;
    const digest = rowsDigest(image);
    if (log.keyAt !== null && log.changedAt === null && digest !== log.rows) log.changedAt = now;
    log.latest = digest;
    return result;
  };
  window.addEventListener("keydown", () => {
    const log = window.frameLog;
    log.keyAt = performance.now();
    log.changedAt = null;
    log.rows = log.latest;
  }, true);
}

const { server, origin } = await servePage(mirald, copy);
const browser = await launchChromium(nodeModules);
try {
  const firstScreens = [];
  const afterScript = [];
  for (let n = 0; n < loads; ++n) {
    const context = await browser.newContext();
    await context.addInitScript(watchFrames);
    const page = await context.newPage();
    await page.goto(origin + "/");
    await page.waitForFunction(() => window.frameLog.firstScreen !== null, null, { timeout: 20000 });
    const [first, script] = await page.evaluate(() => [
      window.frameLog.firstScreen,
      performance.getEntriesByType("resource").find((e) => e.name.endsWith("/mirald-page.js")).responseEnd,
    ]);
    firstScreens.push(first);
    afterScript.push(first - script);
    await context.close();
  }

  const context = await browser.newContext();
  await context.addInitScript(watchFrames);
  const page = await context.newPage();
  await page.goto(origin + "/");
  await page.waitForFunction(() => window.frameLog.firstScreen !== null, null, { timeout: 20000 });
  await page.waitForTimeout(300);
  const keys = [];
  for (let n = 0; n < 20; ++n) {
    // The screen settles before the next key.
    await page.waitForTimeout(150);
    await page.keyboard.press(n % 2 ? "PageUp" : "PageDown");
    await page.waitForFunction(() => window.frameLog.changedAt !== null, null, { timeout: 5000 });
    keys.push(await page.evaluate(() => window.frameLog.changedAt - window.frameLog.keyAt));
  }
  await context.close();

  const listing = files(join(work, "page"));
  const total = listing.reduce((sum, [, size]) => sum + size, 0);
  console.log("| Figure | Value |");
  console.log("|---|---|");
  console.log(`| page payload | ${total} bytes (${listing.map(([name, size]) => name + " " + size).join(", ")}) |`);
  console.log(`| navigation start to the copy's first screen, median of ${loads} loads | ${ms(median(firstScreens))} (${firstScreens.map(ms).join(", ")}) |`);
  console.log(`| page script loaded to the first screen, median | ${ms(median(afterScript))} |`);
  console.log(`| keydown to the changed frame, PgDn/PgUp, median of ${keys.length} (min, max) | ${ms(median(keys))} (${ms(Math.min(...keys))}, ${ms(Math.max(...keys))}) |`);
} finally {
  await browser.close();
  server.kill("SIGINT");
}
