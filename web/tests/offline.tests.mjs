// The page with no network and as an installed app: its worker keeps one
// build's files, a new build replaces them wholly, and the manifest and
// icons are what Chromium asks for. Each test serves the page on an origin
// of its own, so that its worker and cache are its own too.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { serve } from "./browser.mjs";
import { Patience, Seed, differingPixels, press, screenshotPixels, sleep, waitForText, waitUntilReading } from "./pagekit.mjs";

// The worker's cache name and files, as the build wrote them.
function workerOf(dir) {
  const text = fs.readFileSync(path.join(dir, "sw.js"), "utf8");
  return { build: text.match(/const Build = "([^"]+)"/)[1], files: JSON.parse(text.match(/const Files = (\[[^\]]*\])/)[1]) };
}

function sha256(bytes) {
  return crypto.createHash("sha256").update(bytes).digest("hex");
}

// The page's file a response is, by its path: the page itself is its folder.
function fileOf(response) {
  const name = new URL(response.url()).pathname.replace(/^\/(probe\/)?/, "");
  return name === "" ? "index.html" : name;
}

async function openAt(kit, origin, query = "", where = "", page = null) {
  page = page || await kit.browser.newPage();
  page.errors = [];
  page.on("pageerror", e => page.errors.push(e.message));
  page.answers = [];
  // What the page's current document loaded, from its own request on.
  page.on("request", r => { if (r.resourceType() === "document" && r.frame() === page.mainFrame()) page.answers = []; });
  page.on("response", r => page.answers.push(r));
  await page.goto(origin + where + `?seed=${Seed}` + query);
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
  return page;
}

// Once the worker of the cache named build is active and the cache holds
// every file: the caches' names and each entry's SHA-256, read in the page.
async function waitForCache(page, build, count) {
  const state = () => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const worker = registration && (registration.active || registration.waiting || registration.installing);
    return `the worker is ${worker ? worker.state : "missing"}, the caches ${(await caches.keys()).join(", ") || "none"}`;
  });
  await page.waitForFunction(async (build, count) => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (!registration || !registration.active || registration.active.state !== "activated") return false;
    const names = await caches.keys();
    return names.length === 1 && names[0] === build && (await (await caches.open(build)).keys()).length === count;
  }, { timeout: Patience, polling: 100 }, build, count).catch(async e => {
    throw new Error(`no full cache ${build}: ${await state()} (${e.message})`);
  });
  return page.evaluate(async build => {
    const cache = await caches.open(build);
    const kept = {};
    for (const request of await cache.keys()) {
      const bytes = await (await cache.match(request)).arrayBuffer();
      const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
      kept[new URL(request.url).pathname.slice(1)] = Array.from(digest, b => b.toString(16).padStart(2, "0")).join("");
    }
    return kept;
  }, build);
}

function sameAsFolder(kept, dir, files) {
  const wrong = files.filter(name => kept[name] !== sha256(fs.readFileSync(path.join(dir, name))));
  if (wrong.length) throw new Error(`the cache's ${wrong.join(", ")} are not those of ${dir}`);
}

async function tessarinIsNative(kit, page) {
  await waitForText(page, "from the makers of its programs");
  await waitUntilReading(page);
  const differ = differingPixels(await screenshotPixels(page),
                                 await kit.nativePixels(page, "TESSARIN.EXE", ["wait from the makers of its programs"]));
  if (differ !== 0) throw new Error(`${differ} pixels differ from the native screen`);
}

export async function run(kit) {
  const { webDir, probeDir } = kit;
  const worker = workerOf(webDir);

  await kit.test("after one visit the page starts with no network, with its settings", async keep => {
    const { server, origin } = await serve({ "/probe/": probeDir, "/": webDir });
    try {
      const page = keep(await openAt(kit, origin));
      sameAsFolder(await waitForCache(page, worker.build, worker.files.length), webDir, worker.files);

      // The tests' module beside the page is not the worker's: from the network.
      const probe = await openAt(kit, origin, "", "probe/");
      const served = probe.answers.filter(r => r.fromServiceWorker()).map(r => r.url());
      await probe.close();
      if (served.length) throw new Error(`the worker answered the tests' module: ${served.join(", ")}`);

      await page.setOfflineMode(true);
      server.closeAllConnections();
      await new Promise(resolve => server.close(resolve));
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
      await tessarinIsNative(kit, page);
      const notKept = page.answers.filter(r => !r.fromServiceWorker() && !r.url().startsWith("data:")).map(r => r.url());
      if (notKept.length) throw new Error(`not from the worker: ${notKept.join(", ")}`);

      await page.goto(origin + `?seed=${Seed}&program=VORTLE.EXE`);
      await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
      await waitForText(page, "CURRENT SETTINGS");
    } finally {
      server.closeAllConnections();
      server.close();
    }
  });

  await kit.test("a new build replaces the old one wholly once fetched: a page still loading starts again, never a mix", async keep => {
    // Two builds: this one, and a copy with its own worker and a mark in
    // the page's files and the module's (a custom section of the .wasm).
    const older = fs.mkdtempSync(path.join(kit.profile, "older-"));
    const newer = fs.mkdtempSync(path.join(kit.profile, "newer-"));
    fs.cpSync(webDir, older, { recursive: true });
    fs.cpSync(webDir, newer, { recursive: true });
    const mark = "the newer build";
    const changed = { "index.html": `\n<!-- ${mark} -->\n`, "page.js": `\n// ${mark}\n`, "vpcdisk.js": `\n// ${mark}\n`,
                      "vpcdisk.wasm": Buffer.concat([Buffer.from([0, mark.length + 1, mark.length]), Buffer.from(mark)]) };
    for (const [name, bytes] of Object.entries(changed)) fs.appendFileSync(path.join(newer, name), bytes);
    const newBuild = "vpcdisk-" + sha256(Buffer.concat(Object.keys(changed).map(n => fs.readFileSync(path.join(newer, n))))).slice(0, 16);
    const sw = path.join(newer, "sw.js");
    fs.writeFileSync(sw, fs.readFileSync(sw, "utf8").replace(worker.build, newBuild));
    // Which build each of the marked files a page loaded is from; the .wasm
    // as the module took it (its body is the module's, not the test's).
    const builds = async page => {
      const texts = page.answers.filter(r => fileOf(r) in changed && fileOf(r) !== "vpcdisk.wasm");
      const found = Object.fromEntries(await Promise.all(texts.map(async r => [fileOf(r), (await r.text()).includes(mark) ? "newer" : "older"])));
      const wasm = await page.evaluate(() => window.vpcWasmBuild);
      if (wasm) found["vpcdisk.wasm"] = wasm;
      return found;
    };
    // hold: the first load's .wasm waits until a new worker has taken over.
    const watchModule = (page, hold) => page.evaluateOnNewDocument((mark, hold) => {
      window.vpcWorkerChanges = 0;
      navigator.serviceWorker.addEventListener("controllerchange", () => ++window.vpcWorkerChanges);
      const first = !sessionStorage.getItem("held");
      sessionStorage.setItem("held", "yes");
      const fetchNow = window.fetch;
      window.fetch = async (url, ...rest) => {
        if (!String(url).endsWith("vpcdisk.wasm")) return fetchNow(url, ...rest);
        if (hold && first)
          await new Promise(resolve => navigator.serviceWorker.addEventListener("controllerchange", () => setTimeout(resolve, 500)));
        const response = await fetchNow(url, ...rest);
        const bytes = new Uint8Array(await response.clone().arrayBuffer());
        window.vpcWasmBuild = new TextDecoder("latin1").decode(bytes.subarray(bytes.length - mark.length)) === mark ? "newer" : "older";
        return response;
      };
    }, mark, hold);

    const routes = { "/": older };
    const { server, origin } = await serve(routes);
    try {
      const running = await kit.browser.newPage();
      await watchModule(running, false);
      const loads = [];
      running.on("request", r => { if (r.resourceType() === "document" && r.frame() === running.mainFrame()) loads.push(r.url()); });
      await openAt(kit, origin, "", "", running);
      await waitForCache(running, worker.build, worker.files.length);
      await running.reload(); // now the older build's worker's page
      await running.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
      await waitForText(running, "from the makers of its programs");

      routes["/"] = newer;
      // The visit that finds the new build, its module slow to arrive: its
      // first load waits for the .wasm until the new worker has taken over.
      const page = await kit.browser.newPage();
      await watchModule(page, true);
      const documents = [];
      page.on("request", r => { if (r.resourceType() === "document" && r.frame() === page.mainFrame()) documents.push(r.url()); });
      await openAt(kit, origin, "", "", page);
      sameAsFolder(await waitForCache(page, newBuild, worker.files.length), newer, worker.files);
      let loaded = await builds(page);
      if (Object.keys(loaded).length !== Object.keys(changed).length || Object.values(loaded).some(b => b !== "newer"))
        throw new Error(`the page loading when the build changed ran ${JSON.stringify(loaded)}`);
      if (documents.length !== 2) throw new Error(`the page loading when the build changed had ${documents.length} loads`);
      await page.close();

      // The page that had its files runs on in its own build, not reloaded under the user.
      const reloaded = () => { if (loads.length !== 2) throw new Error("the running page was loaded again"); };
      await running.waitForFunction(() => window.vpcWorkerChanges > 0, { timeout: Patience }).catch(e => { reloaded(); throw e; });
      await sleep(500);
      reloaded();
      await running.bringToFront(); // a tab behind another draws no frames
      await press(running, "ArrowRight", "Enter");
      await waitForText(running, "Vortle");
      await running.close();

      const next = keep(await kit.browser.newPage());
      await watchModule(next, false);
      await openAt(kit, origin, "", "", next);
      const notKept = next.answers.filter(r => !r.fromServiceWorker() || r.status() !== 200).map(r => r.url());
      if (notKept.length) throw new Error(`not from the new build's cache: ${notKept.join(", ")}`);
      loaded = await builds(next);
      if (Object.keys(loaded).length !== Object.keys(changed).length || Object.values(loaded).some(b => b !== "newer"))
        throw new Error(`the next visit ran ${JSON.stringify(loaded)}`);
      await tessarinIsNative(kit, next);
    } finally {
      server.closeAllConnections();
      server.close();
    }
  });

  await kit.test("the manifest and icons are what an installed app needs, and favicon.ico is there", async keep => {
    const { server, origin } = await serve({ "/": webDir });
    try {
      const page = keep(await openAt(kit, origin));
      await waitForCache(page, worker.build, worker.files.length);
      const session = await page.createCDPSession();
      const { errors, url } = await session.send("Page.getAppManifest");
      if (!url || errors.length) throw new Error(`the manifest: ${url || "none"} ${JSON.stringify(errors)}`);
      const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
      if (installabilityErrors.length)
        throw new Error(`Chromium would not install the page: ${installabilityErrors.map(e => e.errorId).join(", ")}`);

      const manifest = JSON.parse(fs.readFileSync(path.join(webDir, "manifest.webmanifest"), "utf8"));
      for (const field of ["name", "short_name", "start_url", "display", "background_color", "theme_color"])
        if (typeof manifest[field] !== "string" || manifest[field] === "") throw new Error(`the manifest has no ${field}`);
      const icons = manifest.icons.map(i => ({ href: new URL(i.src, url).href, sizes: i.sizes }));
      icons.push(...await page.$$eval('link[rel~="icon"], link[rel="apple-touch-icon"]',
                                      links => links.map(l => ({ href: l.href, sizes: l.sizes.value }))));
      icons.push({ href: origin + "favicon.ico", sizes: "" });
      const wrong = [];
      for (const { href } of icons) {
        const answer = await fetch(href); // from the server, not the worker
        const type = answer.headers.get("content-type");
        if (!answer.ok || !type.startsWith("image/")) wrong.push(`${href}: ${answer.status} ${type}`);
      }
      wrong.push(...await page.evaluate(async icons => {
        const wrong = [];
        for (const { href, sizes } of icons) {
          const image = new Image();
          const loaded = await new Promise(resolve => { image.onload = () => resolve(true); image.onerror = () => resolve(false); image.src = href; });
          const size = `${image.naturalWidth}x${image.naturalHeight}`;
          if (!loaded || (sizes && sizes !== size)) wrong.push(`${href}: ${loaded ? size : "no picture"}`);
        }
        return wrong;
      }, icons));
      const missing = page.answers.filter(r => r.status() >= 400).map(r => `${r.url()}: ${r.status()}`);
      if (wrong.length || missing.length) throw new Error([...wrong, ...missing].join("; "));
    } finally {
      server.closeAllConnections();
      server.close();
    }
  });
}
