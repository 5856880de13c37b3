// The screen as a visitor sees it at desktop and phone sizes: how much of
// the room beside the page's controls it fills, never cut, never scrolling
// sideways, fitted again when the bar grows; its sharp drawing; a bad scale
// word; a program's end and Start again.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { KnownDevices } from "puppeteer-core";
import { Patience, Seed, press, screenshotPixels, sleep, waitForText, waitUntilReading } from "./pagekit.mjs";

// A page at a viewport size ([width, height]) or a device's profile.
async function openAt(kit, where, query = "", path = "") {
  const page = await kit.browser.newPage();
  page.errors = [];
  page.on("pageerror", e => page.errors.push(e.message));
  if (Array.isArray(where)) await page.setViewport({ width: where[0], height: where[1] });
  else await page.emulate(KnownDevices[where]);
  await page.bringToFront();
  await page.goto(kit.origin + path + `?seed=${Seed}` + query);
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
  return page;
}

// The canvas's box against the room the bar leaves and the viewport, once
// the layout has settled (observers run before the next frame's paint).
async function placement(page) {
  await sleep(150);
  return page.evaluate(() => {
    const c = document.getElementById("screen").getBoundingClientRect();
    const room = document.getElementById("screen-box").getBoundingClientRect();
    return { left: c.left, top: c.top, right: c.right, bottom: c.bottom, width: c.width, height: c.height,
             roomWidth: room.width, roomHeight: room.height, innerWidth, innerHeight,
             scrollWidth: document.documentElement.scrollWidth };
  });
}

// What is wrong with a placement, in words; none when the screen fills at
// least 90% of its room's height or width and lies wholly in the viewport.
function faults(p) {
  const wrong = [];
  const cover = Math.max(p.height / p.roomHeight, p.width / p.roomWidth);
  if (!(cover >= 0.9)) wrong.push(`covers ${(cover * 100).toFixed(1)}% of its room ${p.roomWidth}x${p.roomHeight}`);
  if (p.left < 0 || p.top < 0 || p.right > p.innerWidth || p.bottom > p.innerHeight)
    wrong.push(`the canvas at (${p.left}, ${p.top})-(${p.right}, ${p.bottom}) is cut by the ${p.innerWidth}x${p.innerHeight} viewport`);
  if (p.scrollWidth > p.innerWidth) wrong.push(`the page is ${p.scrollWidth} px wide in ${p.innerWidth}`);
  return wrong;
}

// Closes a page of a test that opens several, failing on its own errors.
async function closeChecked(page) {
  await page.close();
  if (page.errors.length) throw new Error("the page failed: " + page.errors.join("; "));
}

export async function run(kit) {
  await kit.test("the screen fills the room beside the controls at desktop and phone sizes, uncut", async () => {
    const wrong = [];
    for (const where of [[1920, 969], [1366, 657], [844, 390], [1280, 1000], [390, 844], "iPhone 13", "iPhone 13 landscape"]) {
      const page = await openAt(kit, where);
      try {
        await waitForText(page, "from the makers of its programs");
        for (const fault of faults(await placement(page))) wrong.push(`${where}: ${fault}`);
      } finally {
        await closeChecked(page);
      }
    }
    if (wrong.length) throw new Error(wrong.join("; "));
  });

  await kit.test("a print note that grows the bar leaves the screen whole", async () => {
    const wrong = [];
    for (const where of [[1280, 1000], [844, 390]]) {
      const page = await openAt(kit, where);
      try {
        const downloads = fs.mkdtempSync(path.join(kit.profile, "prints-"));
        const session = await page.createCDPSession();
        await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
        await waitForText(page, "from the makers of its programs");
        await press(page, "P", "V");
        await page.waitForFunction(() => document.getElementById("note").textContent.startsWith("Printed:"),
                                   { timeout: Patience });
        await waitUntilReading(page);
        for (const fault of faults(await placement(page))) wrong.push(`${where}: ${fault}`);
      } finally {
        await closeChecked(page);
      }
    }
    if (wrong.length) throw new Error(wrong.join("; "));
  });

  // Each scale's canvas against the F12 picture: sharp holds it blown up
  // by whole pixels (nearest neighbour), the others the picture itself.
  await kit.test("each scale draws the picture as the window's does", async keep => {
    const cases = [
      { scale: "", store: [1280, 1050], shown: [1280, 960] },
      { scale: "sharp", store: [1280, 1050], shown: [1280, 960] },
      { scale: "integer", store: [640, 350], shown: [1280, 960] },
      { scale: "fit", store: [640, 350], shown: [1280, 960] },
    ];
    const wrong = [];
    for (const { scale, store, shown } of cases) {
      const page = keep(await openAt(kit, [1280, 1100], scale ? "&scale=" + scale : ""));
      const label = scale || "the default";
      await waitForText(page, "from the makers of its programs");
      await waitUntilReading(page);
      await sleep(300);
      const drawn = await page.evaluate(() => {
        const c = document.getElementById("screen"), r = c.getBoundingClientRect();
        return { width: c.width, height: c.height, shown: [r.width, r.height],
                 pixels: Array.from(c.getContext("2d").getImageData(0, 0, c.width, c.height).data) };
      });
      if (drawn.width !== store[0] || drawn.height !== store[1])
        wrong.push(`${label}: the canvas holds ${drawn.width}x${drawn.height}, not ${store.join("x")}`);
      else if (drawn.shown[0] !== shown[0] || drawn.shown[1] !== shown[1])
        wrong.push(`${label}: shown at ${drawn.shown.join("x")}, not ${shown.join("x")}`);
      else {
        const shot = await screenshotPixels(page);
        const fx = drawn.width / 640, fy = drawn.height / 350;
        let differ = 0;
        for (let y = 0; y < drawn.height; ++y)
          for (let x = 0; x < drawn.width; ++x) {
            const at = (y * drawn.width + x) * 4, from = (Math.floor(y / fy) * 640 + Math.floor(x / fx)) * 4;
            if (drawn.pixels[at] !== shot[from] || drawn.pixels[at + 1] !== shot[from + 1] ||
                drawn.pixels[at + 2] !== shot[from + 2]) ++differ;
          }
        if (differ) wrong.push(`${label}: ${differ} pixels differ from the picture blown up`);
      }
      await closeChecked(page);
      keep(null);
    }
    if (wrong.length) throw new Error(wrong.join("; "));
  });

  // Every text the loading shows, from before the module's first byte.
  await kit.test("the loading counts the module's and its data's bytes, then gives way to the screen", async keep => {
    const page = keep(await kit.browser.newPage());
    page.errors = [];
    page.on("pageerror", e => page.errors.push(e.message));
    await page.evaluateOnNewDocument(() => {
      window.vpcLoadingTexts = [];
      new MutationObserver(() => {
        const loading = document.getElementById("loading");
        const text = loading ? loading.textContent : "";
        if (text && text !== window.vpcLoadingTexts.at(-1)) window.vpcLoadingTexts.push(text);
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await page.goto(kit.origin + `?seed=${Seed}`);
    await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
    await waitForText(page, "from the makers of its programs");
    const texts = await page.evaluate(() => window.vpcLoadingTexts);
    if (await page.$("#loading")) throw new Error("the loading is still shown over the screen");
    const bytes = ["vpcdisk.wasm", "vpcdisk.data"].reduce((n, f) => n + fs.statSync(path.join(kit.webDir, f)).size, 0);
    const whole = `of ${Math.round(bytes / 1024)} KB`;
    const counts = texts.map(t => /: (\d+) KB/.exec(t)).filter(Boolean).map(m => Number(m[1]));
    if (!texts.some(t => t.endsWith(whole))) throw new Error(`never "${whole}" in: ${texts.join(" | ")}`);
    if (!counts.length || counts.some((n, i) => i > 0 && n < counts[i - 1]))
      throw new Error(`the counts go ${counts.join(", ")}`);
  });

  await kit.test("a file put on the drive while the disk loads lands there once it has loaded", async keep => {
    const page = keep(await kit.browser.newPage());
    page.errors = [];
    page.on("pageerror", e => page.errors.push(e.message));
    // The network's answer is held back: not the worker's cache, which
    // earlier pages of this origin filled.
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    let held = null;
    page.on("request", r => (r.url().endsWith(".wasm") && !held ? (held = r) : r.continue()));
    await page.goto(kit.origin + `?seed=${Seed}`);
    for (const deadline = Date.now() + Patience; !held && Date.now() < deadline;) await sleep(20);
    if (!held) throw new Error("the module's WebAssembly was never asked for");
    const upload = path.join(kit.profile, "early.vtl");
    fs.copyFileSync(path.join(kit.diskDir, "LAGOON.VTL"), upload);
    await (await page.$("#upload")).uploadFile(upload);
    await sleep(300);
    held.continue();
    await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
    await page.waitForFunction(() => document.getElementById("note").textContent.includes("early.vtl is on drive C: as EARLY.VTL"),
                               { timeout: Patience });
    await waitForText(page, "from the makers of its programs");
  });

  await kit.test("a scale word not understood is the native program's one line", async keep => {
    const page = keep(await openAt(kit, [1280, 720], "&scale=huge"));
    await page.waitForFunction(() => document.getElementById("line").textContent !== "", { timeout: Patience });
    const line = await page.$eval("#line", e => e.textContent);
    let native = "";
    try {
      execFileSync(path.join(kit.diskDir, "TESSARIN.EXE"), [],
                   { env: { ...process.env, VPC_SCALE: "huge", VPC_DISPLAY: "headless", VPC_DISK: kit.diskDir },
                     stdio: ["ignore", "ignore", "pipe"], timeout: 10000 });
    } catch (e) {
      native = String(e.stderr).trim().replace("VPC_SCALE=", "scale=");
    }
    if (!native.startsWith("vpc: scale=huge is not understood")) throw new Error(`natively: "${native}"`);
    if (line !== native) throw new Error(`the line says "${line}", natively "${native}"`);
  });

  // A program's end: its words beside Start again, never the red line for
  // a plain end; Start again (by Enter) gives the first screen again.
  const ends = [
    { name: "Tessarin's Quit", query: "", first: "from the makers of its programs",
      keys: async page => press(page, "f", "q"), says: "TESSARIN.EXE has ended.", failure: false },
    { name: "Esc in Vortle's picture", query: "&program=VORTLE.EXE", first: "CURRENT SETTINGS",
      keys: async page => {
        await press(page, "Enter", "g");
        await page.waitForFunction(() => Module.vpcGraphics(), { timeout: Patience });
        await sleep(500);
        await page.keyboard.press("Escape"); // the picture polls for keys, it never waits for one
      }, says: "VORTLE.EXE has ended.", failure: false },
    { name: "a program's exit code 3", query: "&program=PIPEWYN.EXE", where: "probe/", first: "Probe ready",
      keys: async page => press(page, "e"), says: "PIPEWYN.EXE ended with exit code 3.", failure: true },
  ];
  await kit.test("a program's end is a calm screen whose Start again brings back the first screen", async keep => {
    const wrong = [];
    for (const end of ends) {
      const page = keep(await openAt(kit, [1280, 720], end.query, end.where || ""));
      await waitForText(page, end.first);
      await end.keys(page);
      await page.waitForSelector("#again", { visible: true, timeout: Patience })
        .catch(() => { throw new Error(`${end.name}: no Start again`); });
      const shown = await page.evaluate(() => ({
        said: document.getElementById("ended-line").textContent,
        failure: document.getElementById("ended-line").classList.contains("failure"),
        line: document.getElementById("line").textContent,
        canvas: !document.getElementById("screen").hidden,
        focused: document.activeElement && document.activeElement.id,
      }));
      if (shown.said !== end.says || shown.failure !== end.failure)
        wrong.push(`${end.name}: "${shown.said}"${shown.failure ? " as a failure" : ""}`);
      if (shown.line) wrong.push(`${end.name}: the page's line says "${shown.line}"`);
      if (shown.canvas) wrong.push(`${end.name}: the ended screen is still shown`);
      if (shown.focused !== "again") wrong.push(`${end.name}: Start again has no focus`);
      // Enter with the focus elsewhere presses it too.
      await page.evaluate(() => document.getElementById("screen").focus());
      const reloaded = page.waitForNavigation();
      await page.keyboard.press("Enter");
      await reloaded;
      await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
      await waitForText(page, end.first).catch(() => { throw new Error(`${end.name}: no first screen again`); });
      await closeChecked(page);
      keep(null);
    }
    if (wrong.length) throw new Error(wrong.join("; "));
  });

  await kit.test("the page names itself and its program, and opened from a file, how to serve it", async keep => {
    let page = keep(await openAt(kit, [1280, 720], "&program=vortle"));
    const title = await page.title();
    if (title !== "Vortle \u00b7 the disk of Vortle, Frostlin and Tessarin") throw new Error(`the title is "${title}"`);
    await page.close();
    page = keep(await kit.browser.newPage());
    page.errors = [];
    page.on("pageerror", e => page.errors.push(e.message));
    await page.goto("file://" + path.join(kit.webDir, "index.html"));
    await page.waitForSelector("#served code", { timeout: Patience });
    const command = await page.$eval("#served code", e => e.textContent);
    if (command !== "python3 -m http.server -d " + kit.webDir) throw new Error(`the page says "${command}"`);
    const stopped = await page.$eval("#screen-box", e => e.textContent.includes("The page stopped"));
    if (stopped) throw new Error("the page says it stopped");
  });
}
