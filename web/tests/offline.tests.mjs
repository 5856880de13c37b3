// The page with no network and as an installed app: its worker keeps one
// build's files, a new build replaces them wholly, and the manifest and
// icons are what Chromium asks for. Each test serves the page on an origin
// of its own, so that its worker and cache are its own too.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { serve } from "./browser.mjs";
import { Patience, Seed, differingPixels, screenshotPixels, waitForText, waitUntilReading } from "./pagekit.mjs";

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

async function openAt(kit, origin, query = "", where = "") {
  const page = await kit.browser.newPage();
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

  await kit.test("a new build's files replace the old ones wholly once all are fetched, never a mix", async keep => {
    // Two builds: this one, and a copy with its own worker and changed page files.
    const older = fs.mkdtempSync(path.join(kit.profile, "older-"));
    const newer = fs.mkdtempSync(path.join(kit.profile, "newer-"));
    fs.cpSync(webDir, older, { recursive: true });
    fs.cpSync(webDir, newer, { recursive: true });
    const changed = { "index.html": "\n<!-- the newer build -->\n", "page.js": "\n// the newer build\n",
                      "vpcdisk.js": "\n// the newer build\n" };
    for (const [name, mark] of Object.entries(changed)) fs.appendFileSync(path.join(newer, name), mark);
    const newBuild = "vpcdisk-" + sha256(Object.keys(changed).map(n => fs.readFileSync(path.join(newer, n))).join("")).slice(0, 16);
    const sw = path.join(newer, "sw.js");
    fs.writeFileSync(sw, fs.readFileSync(sw, "utf8").replace(worker.build, newBuild));

    const routes = { "/": older };
    const { server, origin } = await serve(routes);
    try {
      let page = await openAt(kit, origin);
      await waitForCache(page, worker.build, worker.files.length);
      await page.close();

      routes["/"] = newer;
      // The visit that finds the new worker: it runs one build or the other, not a mix.
      page = await openAt(kit, origin);
      sameAsFolder(await waitForCache(page, newBuild, worker.files.length), newer, worker.files);
      const marks = await Promise.all(page.answers.filter(r => fileOf(r) in changed)
        .map(async r => (await r.text()).includes("the newer build")));
      if (new Set(marks).size !== 1) throw new Error(`the visit ran files of both builds: ${marks.join(", ")}`);
      await page.close();

      page = keep(await openAt(kit, origin));
      const notKept = page.answers.filter(r => !r.fromServiceWorker() || r.status() !== 200).map(r => r.url());
      if (notKept.length) throw new Error(`not from the new build's cache: ${notKept.join(", ")}`);
      for (const [name, mark] of Object.entries(changed)) {
        const answer = page.answers.find(r => fileOf(r) === name);
        if (!answer) throw new Error(`the page did not load ${name}`);
        if (!(await answer.text()).includes(mark.trim())) throw new Error(`${name} is the old build's`);
      }
      await tessarinIsNative(kit, page);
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
      if (wrong.length) throw new Error(wrong.join("; "));
    } finally {
      server.closeAllConnections();
      server.close();
    }
  });
}
