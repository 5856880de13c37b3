// What every file of the page's tests shares: the server and browser, a
// page opened at the tests' seed, keys typed once the program reads, the
// screen's pixels and the native build's for the same keys, and the one
// line each test prints ("web NAME: passed" or "web NAME: FAILED ...").
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { launchChromium, pngPixels, serve } from "./browser.mjs";

export const Patience = 20000;
export const Seed = 1987;

export const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

export function differingPixels(a, b) {
  if (a.length !== b.length) return Infinity;
  let differ = 0;
  for (let i = 0; i < a.length; i += 4)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++differ;
  return differ;
}

// Polled on a timer, not on frames: a tab behind another draws none.
export async function waitForText(page, text) {
  await page.waitForFunction(t => Module.vpcScreenText().includes(t), { timeout: Patience, polling: 50 }, text);
}
// Typing only once the program reads, as the native drivers do: a program
// may drop a key typed before it reads.
export async function waitUntilReading(page) {
  await page.waitForFunction(() => Module.vpcReading(), { timeout: Patience, polling: 20 });
}
export async function press(page, ...keys) {
  for (const key of keys) {
    await waitUntilReading(page);
    await page.keyboard.press(key);
  }
}
export async function type(page, text) {
  for (const c of text) await press(page, c === "\r" ? "Enter" : c);
}

// The F12 picture's pixels, RGBA.
export async function screenshotPixels(page) {
  return pngPixels(page, await page.evaluate(() => Module.vpcScreenshotDataUrl()));
}

// argv: WEB_DIR VPCRUN DISK_DIR PROBE_DIR. Returns null (after one line)
// when Chromium does not start.
export async function startKit(argv) {
  const [webDir, vpcrun, diskDir, probeDir] = argv.map(p => path.resolve(p));
  const { server, origin } = await serve({ "/probe/": probeDir, "/": webDir });
  let browser, profile;
  try {
    ({ browser, profile } = await launchChromium());
  } catch (e) {
    console.log("Web tests skipped: Chromium did not start: " + String(e.message).split("\n")[0]);
    server.close();
    return null;
  }

  const kit = { webDir, vpcrun, diskDir, probeDir, server, origin, browser, profile, failed: 0 };

  // before(page), when given, runs before the page loads (a device to
  // emulate, a script of the test's own).
  kit.open = async (query = "", where = "", before = null) => {
    const page = await browser.newPage();
    page.errors = [];
    page.on("pageerror", e => page.errors.push(e.message));
    if (before) await before(page);
    await page.goto(origin + where + `?seed=${Seed}` + query);
    await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
    return page;
  };

  // The native build's picture after the same keys.
  // A PNG file's pixels (RGBA), as the browser decodes it.
  kit.pngPixelsOf = (page, bytes) => pngPixels(page, "data:image/png;base64," + Buffer.from(bytes).toString("base64"));

  kit.nativePixels = async (page, program, script, env = {}) => {
    const png = path.join(profile, "native.png");
    execFileSync(vpcrun, ["--timeout", "20", "--keys", "-", "--png", png, program],
                 { input: script.join("\n") + "\n",
                   env: { ...process.env, VPC_DISK: diskDir, VPC_SEED: String(Seed), ...env },
                   stdio: ["pipe", "ignore", "pipe"] });
    return pngPixels(page, "data:image/png;base64," + fs.readFileSync(png).toString("base64"));
  };

  // body(keep): keep(page) names the page the test closes and whose own
  // errors fail it.
  kit.test = async (name, body) => {
    let page = null;
    try {
      await body(p => (page = p));
      if (page && page.errors.length) throw new Error("the page failed: " + page.errors.join("; "));
      console.log(`web ${name}: passed`);
    } catch (e) {
      ++kit.failed;
      console.log(`web ${name}: FAILED ${e.message}`);
    } finally {
      if (page) await page.close();
    }
  };

  kit.finish = async () => {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    return kit.failed;
  };
  return kit;
}
