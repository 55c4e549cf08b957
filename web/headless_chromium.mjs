// Headless Chromium as the page's tests and benchmark start it: the browser
// found on PATH (or named by MIRALD_CHROMIUM), driven by playwright-core
// from the page's npm install, its sandbox on unless we run as root (where
// Chromium will not start with it), and none of its own network traffic.
import { execFileSync, spawn } from "node:child_process";
import { createRequire } from "node:module";
import { delimiter, join, resolve } from "node:path";

function onPath(name) {
  for (const dir of (process.env.PATH || "").split(delimiter)) {
    try {
      execFileSync("test", ["-x", join(dir, name)]);
      return join(dir, name);
    } catch {}
  }
  throw new Error(name + " is not on PATH");
}

export function launchChromium(nodeModules) {
  const { chromium } = createRequire(join(resolve(nodeModules), "/"))("playwright-core");
  return chromium.launch({
    executablePath: process.env.MIRALD_CHROMIUM || onPath("chromium"),
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

// Starts `mirald web COPY --serve` on a free port; resolves to the server
// and its origin ("http://127.0.0.1:PORT").
export function servePage(mirald, copy) {
  return new Promise((resolve, reject) => {
    const server = spawn(mirald, ["web", copy, "--serve"], { stdio: ["ignore", "pipe", "inherit"] });
    server.on("error", reject);
    server.on("exit", (status) => reject(new Error("mirald web --serve ended: " + status)));
    server.stdout.setEncoding("utf8");
    let out = "";
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const address = out.match(/^(http:\/\/127\.0\.0\.1:\d+)\/\n/);
      if (address) resolve({ server, origin: address[1] });
    });
  });
}
