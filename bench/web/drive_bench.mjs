// Drive C:'s figures in headless Chromium on a loopback server:
//   node drive_bench.mjs WEB_DIR
// a save's time in Vortle (its Enter until Vortle reads keys again),
// median and worst of 20, and the page's CPU for a key press (the
// renderer's task time over 50 presses, and the second after them, in which
// anything a key left for later runs), each press's share.
import path from "node:path";
import { launchChromium, serve } from "./browser.mjs";

const [webDir] = process.argv.slice(2).map(p => path.resolve(p));
const { server, origin } = await serve({ "/": webDir });
const { browser } = await launchChromium();
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const sorted = v => [...v].sort((a, b) => a - b);

const page = await browser.newPage();
await page.goto(origin + "?seed=1987&program=VORTLE.EXE");
const screen = t => page.waitForFunction(t => window.Module && Module.calledRun && Module.vpcScreenText().includes(t),
                                         { timeout: 30000, polling: 10 }, t);
const reading = () => page.waitForFunction(() => Module.vpcReading(), { timeout: 30000, polling: 5 });
const press = async key => { await reading(); await page.keyboard.press(key); };
await screen("CURRENT SETTINGS");

// The Enter and the wait for the next key read, both timed in the page.
const saves = [];
for (let i = 0; i < 20; ++i) {
  await press("Enter");
  await screen("AutoCycle");
  await press("s");
  await screen("File Name:");
  for (const c of "TIMED") await press(c);
  if (i > 0) {
    await press("Enter");
    await screen("Replace?");
    await reading();
  }
  saves.push(await page.evaluate(key => new Promise(resolve => {
    const at = performance.now();
    document.dispatchEvent(new KeyboardEvent("keydown", { code: key === "Enter" ? "Enter" : "KeyY", key, bubbles: true }));
    const look = () => {
      const text = Module.vpcScreenText();
      if (Module.vpcReading() && !text.includes("Replace?") && !text.includes("File Name:")) resolve(performance.now() - at);
      else setTimeout(look, 0);
    };
    setTimeout(look, 0);
  }), i > 0 ? "y" : "Enter"));
}
const s = sorted(saves);
console.log(`a save: median ${s[10].toFixed(1)} ms, worst ${s[19].toFixed(1)} ms (20)`);

// A key's CPU: arrows that move nothing on the settings screen.
const session = await page.createCDPSession();
await session.send("Performance.enable");
const taskTime = async () => (await session.send("Performance.getMetrics")).metrics.find(m => m.name === "TaskDuration").value;
await sleep(1500);
const idleStart = await taskTime(), idleFrom = Date.now();
await sleep(3000);
const idleRate = ((await taskTime()) - idleStart) / (Date.now() - idleFrom);
// Presses 20 ms apart, then presses each alone (1.2 s apart), as a user
// who reads between keys makes them.
for (const [count, apart] of [[50, 20], [10, 1200]]) {
  const before = await taskTime(), from = Date.now();
  for (let i = 0; i < count; ++i) {
    await press(i % 2 ? "ArrowUp" : "ArrowDown");
    await sleep(apart);
  }
  await sleep(1500);
  const spent = (await taskTime()) - before - idleRate * (Date.now() - from);
  console.log(`a key press: ${(spent / count * 1000).toFixed(2)} ms of the renderer's task time ` +
              `(${count} presses ${apart} ms apart, idle time taken off)`);
}
await browser.close();
server.close();
