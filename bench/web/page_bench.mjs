// The page's figures, measured in headless Chromium on a loopback server:
//   node page_bench.mjs WEB_DIR BENCH_DIR FROSTBENCH
// the time from navigation to Tessarin's first whole screen, the bytes the
// page transfers (raw and gzip), Frostlin's figures per second in the page
// against the native frostbench in the same run, the delay from a key
// event to the frame that shows it, and the CPU the page takes while a
// menu waits.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { launchChromium, serve } from "./browser.mjs";

const [webDir, benchDir, frostbench] = process.argv.slice(2).map(p => path.resolve(p));
const { server, origin } = await serve({ "/bench/": benchDir, "/": webDir });
const { browser, profile } = await launchChromium();
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const median = v => { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const firstScreen = () => Module.vpcScreenText && Module.vpcScreenText().includes("from the makers of its programs") &&
                          Module.vpcReading() && Module.vpcLastFrameAt > 0;

// Navigation to the first whole screen drawn, uncached, five times.
const starts = [];
for (let i = 0; i < 5; ++i) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.goto(origin + "?seed=1987");
  await page.waitForFunction(firstScreen, { polling: "raf", timeout: 30000 });
  starts.push(await page.evaluate(() => Module.vpcLastFrameAt));
  await page.close();
}
console.log(`first whole screen after navigation: median ${median(starts).toFixed(0)} ms (${starts.map(t => t.toFixed(0)).join(", ")})`);

let raw = 0, gzip = 0;
for (const name of ["index.html", "page.js", "screen.js", "welcome.js", "share.js", "touch.js", "offline.js", "sw.js", "vpcdisk.js", "vpcdisk.wasm", "vpcdisk.data"]) {
  const bytes = fs.readFileSync(path.join(webDir, name));
  raw += bytes.length;
  gzip += zlib.gzipSync(bytes, { level: 9 }).length;
  console.log(`  ${name}: ${bytes.length} bytes, ${zlib.gzipSync(bytes, { level: 9 }).length} gzip`);
}
console.log(`bytes transferred: ${raw} raw, ${gzip} gzip -9`);

// Frostlin's default figure, unthrottled: native and page alternated, best
// of five (the machine may be shared: the best run is the least disturbed).
const native = [], inPage = [];
for (let i = 0; i < 5; ++i) {
  const out = execFileSync(frostbench, ["--benchmark_filter=BM_DefaultFigure$", "--benchmark_min_time=5",
                                        "--benchmark_format=json"], { env: { ...process.env, VPC_SEED: "1987" } });
  native.push(JSON.parse(out).benchmarks[0].items_per_second);
  const page = await browser.newPage();
  await page.goto(origin + "bench/?seed=1987");
  await page.waitForFunction(() => window.vpcBench, { timeout: 60000 });
  inPage.push(parseFloat((await page.evaluate(() => window.vpcBench)).split(" ").pop()));
  await page.close();
}
const bestNative = Math.max(...native), bestPage = Math.max(...inPage);
console.log(`Frostlin default figures per second unthrottled: page ${bestPage.toFixed(1)}, native ${bestNative.toFixed(1)}, ratio ${(bestPage / bestNative).toFixed(2)} (page ${inPage.map(v => v.toFixed(1)).join(", ")}; native ${native.map(v => v.toFixed(1)).join(", ")})`);

// Key to frame: Right and Left along Tessarin's menu bar, each shown by the next frame.
const page = await browser.newPage();
await page.goto(origin + "?seed=1987");
await page.waitForFunction(firstScreen, { polling: "raf", timeout: 30000 });
await page.evaluate(() => document.addEventListener("keydown", e => { window.vpcKeyAt = performance.now(); }, true));
const delays = [];
for (let i = 0; i < 20; ++i) {
  await page.waitForFunction(() => Module.vpcReading(), { polling: 10 });
  await sleep(50);
  await page.keyboard.press(i % 2 ? "ArrowLeft" : "ArrowRight");
  await page.waitForFunction(() => Module.vpcLastFrameAt > window.vpcKeyAt, { polling: "raf", timeout: 5000 });
  delays.push(await page.evaluate(() => Module.vpcLastFrameAt - window.vpcKeyAt));
}
const frame = await page.evaluate(() => new Promise(resolve => {
  const times = [];
  const step = t => { times.push(t); if (times.length < 61) requestAnimationFrame(step); else resolve((times[60] - times[0]) / 60); };
  requestAnimationFrame(step);
}));
console.log(`key event to the frame that shows it: median ${median(delays).toFixed(1)} ms, worst ${Math.max(...delays).toFixed(1)} ms; a frame is ${frame.toFixed(1)} ms`);

// Idle: the menu waits for a key; the page's main thread's busy time over 10 s.
await sleep(1000);
const session = await page.createCDPSession();
await session.send("Performance.enable");
const busy = async () => (await session.send("Performance.getMetrics")).metrics.find(m => m.name === "TaskDuration").value;
const before = await busy();
await sleep(10000);
const after = await busy();
console.log(`CPU while Tessarin's menu waits: ${((after - before) / 10 * 100).toFixed(2)}% of one core (main thread busy ${((after - before) * 1000).toFixed(0)} ms in 10 s)`);

// The closing lines, one figure each, for scripts that compare runs.
console.log(`PageBytes ${raw}`);
console.log(`PageFrostlinRatio ${(bestPage / bestNative).toFixed(3)}`);

await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
