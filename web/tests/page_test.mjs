// The page in a real browser: Debian's Chromium driven by puppeteer-core.
//   node page_test.mjs WEB_DIR VPCRUN DISK_DIR PROBE_DIR
// PROBE_DIR holds the tests' own module (web/tests/probe_page.cpp), served
// under /probe/: Tessarin with the front ends' test program as PIPEWYN.EXE.
// The tests of each topic are in a file NAME.tests.mjs beside this one,
// run after these (sorted by name), each exporting `run(kit)`.
// Each test prints one line, "web NAME: passed" or "web NAME: FAILED ...";
// the exit code is the number that failed. Screens are compared with the
// native build's (vpcrun --png on a headless machine) pixel for pixel.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { Patience, Seed, differingPixels, press, screenshotPixels, sleep, startKit, type, waitForText,
         waitUntilReading } from "./pagekit.mjs";

const kit = await startKit(process.argv.slice(2));
if (!kit) process.exit(77);
const { browser, origin, profile, diskDir, open, nativePixels, test } = kit;


await test("Tessarin's first screen is the native one", async keep => {
  const page = keep(await open());
  await waitForText(page, "from the makers of its programs");
  await waitUntilReading(page);
  const differ = differingPixels(await screenshotPixels(page),
                                 await nativePixels(page, "TESSARIN.EXE", ["wait from the makers of its programs"]));
  if (differ !== 0) throw new Error(`${differ} pixels differ from the native screen`);
});

await test("Vortle started from Tessarin's Run menu is the native one", async keep => {
  const page = keep(await open());
  await waitForText(page, "from the makers of its programs");
  await press(page, "ArrowRight", "Enter");
  await waitForText(page, "Vortle");
  await press(page, "Enter");
  await waitForText(page, "CURRENT SETTINGS");
  await waitUntilReading(page);
  const differ = differingPixels(await screenshotPixels(page), await nativePixels(page, "TESSARIN.EXE", [
    "wait from the makers of its programs", "key Right", "key Enter", "wait Vortle", "key Enter",
    "wait CURRENT SETTINGS"]));
  if (differ !== 0) throw new Error(`${differ} pixels differ from the native screen`);
});

await test("a stand-in started from Tessarin is the native one, and back", async keep => {
  const page = keep(await open());
  await waitForText(page, "from the makers of its programs");
  await press(page, "R", "C");
  await waitForText(page, "CAROMY is not on this copy of the disk.");
  await waitUntilReading(page);
  const differ = differingPixels(await screenshotPixels(page), await nativePixels(page, "TESSARIN.EXE", [
    "wait from the makers of its programs", "type R", "type C", "wait CAROMY is not on this copy"]));
  if (differ !== 0) throw new Error(`${differ} pixels differ from the native screen`);
  await press(page, "Enter");
  await waitForText(page, "from the makers of its programs");
});

await test("a program run again starts afresh, as a new process does", async keep => {
  const page = keep(await open());
  await waitForText(page, "from the makers of its programs");
  await press(page, "R", "V");
  await waitForText(page, "CURRENT SETTINGS");
  await press(page, "ArrowRight", "Enter", "G", "ArrowLeft", "Enter", "q"); // Green Tbl, QUIT
  await waitForText(page, "from the makers of its programs");
  await press(page, "R", "V");
  await waitForText(page, "CURRENT SETTINGS");
  await press(page, "ArrowRight", "Enter", "T"); // the colour table, as a new Vortle has it
  await page.waitForFunction(() => Module.vpcGraphics(), { timeout: Patience });
  await waitUntilReading(page);
  const differ = differingPixels(await screenshotPixels(page), await nativePixels(page, "TESSARIN.EXE", [
    "wait from the makers of its programs", "type R", "type V", "wait CURRENT SETTINGS", "sleep 300",
    "key Right", "key Enter", "type G", "sleep 300", "key Left", "key Enter", "type q",
    "wait from the makers of its programs", "type R", "type V", "wait CURRENT SETTINGS",
    "sleep 300", "key Right", "key Enter", "type T", "sleep 1000"]));
  if (differ !== 0) throw new Error(`${differ} pixels differ from the native screen`);
});

await test("a setup saved in the page is there after a reload", async keep => {
  let page = keep(await open("&program=VORTLE.EXE"));
  await waitForText(page, "CURRENT SETTINGS");
  await press(page, "Enter");
  await waitForText(page, "AutoCycle");
  await press(page, "ArrowDown", "ArrowDown", "ArrowDown", "Enter"); // Save Set Up
  await waitForText(page, "File Name:");
  await type(page, "KEPT\r");
  await waitForText(page, "CURRENT SETTINGS");
  const saved = await page.evaluate(() => Array.from(FS.readFile("/user/KEPT.VTL")));
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
  await waitForText(page, "CURRENT SETTINGS");
  const kept = await page.evaluate(() => {
    try { return Array.from(FS.readFile("/user/KEPT.VTL")); } catch (e) { return null; }
  });
  if (!kept) {
    const seen = await page.evaluate(() => ({ names: FS.readdir("/user").join(" "), line: document.getElementById("line").textContent,
                                              controlled: !!(navigator.serviceWorker && navigator.serviceWorker.controller) }));
    throw new Error(`KEPT.VTL is gone after the reload: drive C: holds "${seen.names}", the line says "${seen.line}", worker ${seen.controlled}`);
  }
  if (Buffer.compare(Buffer.from(kept), Buffer.from(saved)) !== 0) throw new Error("KEPT.VTL changed over the reload");
  const listed = await page.$eval("#files", e => e.textContent);
  if (!listed.includes("KEPT.VTL")) throw new Error(`the page does not list KEPT.VTL: "${listed}"`);
});

await test("a save the storage refuses is Vortle's own message and the old file stays", async keep => {
  let page = keep(await open("&program=VORTLE.EXE"));
  await waitForText(page, "CURRENT SETTINGS");
  // Storage that is full: IndexedDB's write fails as a quota error does,
  // taking back the rest of its transaction.
  await page.evaluate(() => {
    window.vpcPut = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function () {
      try { this.transaction.abort(); } catch (e) {}
      throw new DOMException("the storage is full", "QuotaExceededError");
    };
  });
  await press(page, "Enter");
  await waitForText(page, "AutoCycle");
  await press(page, "ArrowDown", "ArrowDown", "ArrowDown", "Enter"); // Save Set Up
  await waitForText(page, "File Name:");
  await type(page, "LAGOON\r");
  await waitForText(page, "Replace?");
  await press(page, "Y");
  await waitForText(page, "SORRY! Can't Close LAGOON.VTL");
  const original = fs.readFileSync(path.join(diskDir, "LAGOON.VTL"));
  const onDrive = async () => page.evaluate(() => {
    try { return Array.from(FS.readFile("/user/LAGOON.VTL")); } catch (e) { return null; }
  });
  let left = await onDrive();
  if (!left || Buffer.compare(Buffer.from(left), original) !== 0) throw new Error("LAGOON.VTL on drive C: is not the old one");
  const names = await page.evaluate(() => FS.readdir("/user").filter(n => n !== "." && n !== ".."));
  if (names.some(n => !/^[A-Z0-9_-]+\.VTL$/.test(n) && n !== ".seeded")) throw new Error(`drive C: holds ${names.join(", ")}`);
  await page.evaluate(() => { IDBObjectStore.prototype.put = window.vpcPut; });
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
  await waitForText(page, "CURRENT SETTINGS");
  left = await onDrive();
  if (!left || Buffer.compare(Buffer.from(left), original) !== 0) throw new Error("LAGOON.VTL in the storage is not the old one");
});

// Drive C: as every tab of the origin shares it: the storage's own entry
// of a file (IndexedDB, as the page keeps it), a tab's copy, its listing.
async function stored(page, name) {
  return page.evaluate(name => new Promise(resolve => {
    const request = indexedDB.open("/user");
    request.onerror = () => resolve(null);
    request.onsuccess = () => {
      const db = request.result;
      try {
        const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get("/user/" + name);
        get.onsuccess = () => { db.close(); resolve(get.result && get.result.contents ? Array.from(get.result.contents) : null); };
        get.onerror = () => { db.close(); resolve(null); };
      } catch (e) { db.close(); resolve(null); }
    };
  }), name);
}
async function onDrive(page, name) {
  return page.evaluate(name => { try { return Array.from(FS.readFile("/user/" + name)); } catch (e) { return null; } }, name);
}
const listing = page => page.$eval("#files", e => e.textContent);
const same = (a, b) => a !== null && b !== null && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

async function openVortle() {
  const page = await open("&program=VORTLE.EXE");
  await waitForText(page, "CURRENT SETTINGS");
  return page;
}
async function reloadVortle(page) {
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience, polling: 50 });
  await waitForText(page, "CURRENT SETTINGS");
}
// From Vortle's settings screen to its file name prompt, Save Set Up (by
// its letter: the menu keeps the item last chosen).
async function askToSave(page) {
  await press(page, "Enter");
  await waitForText(page, "AutoCycle");
  await press(page, "s");
  await waitForText(page, "File Name:");
}
// Back, and reading keys again: the save has ended.
async function backAtSettings(page) {
  await page.waitForFunction(() => {
    const text = Module.vpcScreenText();
    return text.includes("CURRENT SETTINGS") && !text.includes("File Name:") && !text.includes("Replace?") &&
           !text.includes("SORRY!") && Module.vpcReading();
  }, { timeout: Patience, polling: 50 });
}
async function saveSetup(page, name) {
  await askToSave(page);
  await type(page, name + "\r");
  await backAtSettings(page);
}
// LAGOON's settings on this page, so that its saves differ from another's.
async function loadLagoon(page) {
  await press(page, "Enter");
  await waitForText(page, "AutoCycle");
  await press(page, "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter");
  await waitForText(page, "File Name:");
  await type(page, "A:\\LAGOON\r");
  await waitForText(page, "9999");
}

await test("two tabs' saves are both kept, in either order and after a key in the other", async keep => {
  const first = keep(await openVortle());
  const second = await openVortle();
  try {
    const orders = [[first, second, "ALPHA", "BETA"], [second, first, "GAMMA", "DELTA"]];
    for (const [one, other, oneName, otherName] of orders) {
      await saveSetup(one, oneName);
      // The other tab sees the file before it reads anything more.
      await other.waitForFunction(n => { try { return FS.stat("/user/" + n).size > 0; } catch (e) { return false; } },
                                  { timeout: Patience, polling: 50 }, oneName + ".VTL");
      await saveSetup(other, otherName);
    }
    await saveSetup(first, "EPSILON");
    await press(second, "ArrowDown");
    await sleep(2000); // longer than any keeping a key used to ask for
    await reloadVortle(first);
    await reloadVortle(second);
    const names = ["ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON"].map(n => n + ".VTL");
    const missing = [];
    for (const [label, page] of [["first", first], ["second", second]]) {
      const listed = await listing(page);
      for (const name of names) {
        if (!(await onDrive(page, name))) missing.push(`${name} on the ${label} tab's drive`);
        if (!listed.includes(name)) missing.push(`${name} in the ${label} tab's listing`);
      }
    }
    if (missing.length) throw new Error("missing: " + missing.join(", "));
  } finally {
    await second.close();
  }
});

await test("two tabs saving one name at once end with one whole file, the same in both", async keep => {
  const first = keep(await openVortle());
  const second = await openVortle();
  try {
    await loadLagoon(second);
    await waitUntilReading(second);
    await saveSetup(first, "MINE");
    await saveSetup(second, "THEIRS");
    const versions = [await onDrive(first, "MINE.VTL"), await onDrive(second, "THEIRS.VTL")];
    if (same(versions[0], versions[1])) throw new Error("the two setups are alike");
    for (let round = 0; round < 20; ++round) {
      await Promise.all([askToSave(first), askToSave(second)]);
      await Promise.all([first, second].map(p => type(p, "BOTH")));
      await Promise.all([first, second].map(p => p.keyboard.press("Enter")));
      if (round > 0) {
        await Promise.all([first, second].map(p => waitForText(p, "Replace?")));
        await Promise.all([first, second].map(p => p.keyboard.press("y")));
      }
      await Promise.all([backAtSettings(first), backAtSettings(second)]);
      const kept = await stored(first, "BOTH.VTL");
      if (!versions.some(v => same(v, kept))) throw new Error(`round ${round}: the stored BOTH.VTL is neither setup`);
      for (const [label, page] of [["first", first], ["second", second]])
        await page.waitForFunction(k => {
          try { const f = FS.readFile("/user/BOTH.VTL"); return f.length === k.length && f.every((b, i) => b === k[i]); }
          catch (e) { return false; }
        }, { timeout: Patience, polling: 50 }, kept).catch(() => { throw new Error(`round ${round}: the ${label} tab holds another BOTH.VTL than the storage`); });
    }
  } finally {
    await second.close();
  }
});

// The origin's quota full, through the DevTools protocol's quota override.
// A Chromium that takes the override but does not enforce it (Debian's
// 156 does not) gets the same end of the write another way: the browser
// aborts the transaction after its writes succeeded, before the commit,
// as a full quota does, with no error on any request.
let overrideNoted = false;
async function withFullQuota(page, body) {
  const session = await page.createCDPSession();
  const at = origin.replace(/\/$/, "");
  await session.send("Storage.overrideQuotaForOrigin", { origin: at, quotaSize: 1 });
  const enforced = await page.evaluate(() => new Promise(resolve => {
    const request = indexedDB.open("vpc-quota-probe");
    request.onupgradeneeded = () => request.result.createObjectStore("probe");
    request.onerror = () => resolve(true);
    request.onsuccess = () => {
      const transaction = request.result.transaction("probe", "readwrite");
      transaction.objectStore("probe").put(new Uint8Array(4096), "probe");
      transaction.oncomplete = () => { request.result.close(); resolve(false); };
      transaction.onabort = () => { request.result.close(); resolve(true); };
    };
  }));
  if (!enforced) {
    if (!overrideNoted) console.log("web note: this Chromium does not enforce the quota override; writes are aborted before their commit instead");
    overrideNoted = true;
    await page.evaluate(() => {
      window.vpcPut = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        const request = window.vpcPut.apply(this, args);
        request.addEventListener("success", () => { try { this.transaction.abort(); } catch (e) {} });
        return request;
      };
    });
  }
  try { await body(); } finally {
    if (!enforced) await page.evaluate(() => { IDBObjectStore.prototype.put = window.vpcPut; });
    await session.send("Storage.overrideQuotaForOrigin", { origin: at });
    await session.detach();
  }
}
function noLeftovers(names) {
  const left = names.filter(n => n.startsWith(".vpc-"));
  if (left.length) throw new Error("drive C: holds " + left.join(", "));
}

await test("a full quota fails a new save, a replace and an upload in the program's and the page's words", async keep => {
  const page = keep(await openVortle());
  const old = await onDrive(page, "LAGOON.VTL");
  const upload = path.join(profile, "fullup.vtl");
  fs.copyFileSync(path.join(diskDir, "LAGOON.VTL"), upload);
  await withFullQuota(page, async () => {
    for (const [name, replace] of [["NOROOM", false], ["LAGOON", true]]) {
      await askToSave(page);
      await type(page, name + "\r");
      if (replace) { await waitForText(page, "Replace?"); await press(page, "Y"); }
      await waitForText(page, `SORRY! Can't Close ${name}.VTL`);
      await waitUntilReading(page); // the program reads keys again
      await page.keyboard.press("Escape");
      await backAtSettings(page);
      if (await onDrive(page, "NOROOM.VTL")) throw new Error("NOROOM.VTL is on drive C:");
      if ((await listing(page)).includes("NOROOM.VTL")) throw new Error("NOROOM.VTL is listed");
      if (!same(await onDrive(page, "LAGOON.VTL"), old)) throw new Error(`after ${name}, LAGOON.VTL on drive C: is not the old one`);
      noLeftovers(await page.evaluate(() => FS.readdir("/user")));
    }
    await (await page.$("#upload")).uploadFile(upload);
    await page.waitForFunction(() => document.getElementById("line").textContent.includes("fullup.vtl"),
                               { timeout: Patience });
    const line = await page.$eval("#line", e => e.textContent);
    if (!line.includes("storage is full")) throw new Error(`the page says "${line}"`);
    if (await onDrive(page, "FULLUP.VTL")) throw new Error("FULLUP.VTL is on drive C:");
  });
  await reloadVortle(page);
  if (!same(await stored(page, "LAGOON.VTL"), old)) throw new Error("LAGOON.VTL in the storage is not the old one");
  for (const name of ["NOROOM.VTL", "FULLUP.VTL"])
    if (await onDrive(page, name)) throw new Error(`${name} is back after the reload`);
  await saveSetup(page, "ROOMY"); // with room again, a save is kept
  await reloadVortle(page);
  if (!(await onDrive(page, "ROOMY.VTL"))) throw new Error("ROOMY.VTL is not kept once there is room");
});

await test("a reload in the middle of a save leaves nothing listed nor on the drive", async keep => {
  const page = keep(await openVortle());
  for (let round = 0; round < 20; ++round) {
    await askToSave(page);
    await type(page, "CUTOFF");
    await waitUntilReading(page);
    // The Enter and the reload 0 to 3 ms apart, timed in the page itself.
    const reloaded = page.waitForNavigation();
    await page.evaluate(ms => {
      document.dispatchEvent(new KeyboardEvent("keydown", { code: "Enter", key: "Enter", bubbles: true }));
      setTimeout(() => location.reload(), ms);
    }, round % 4);
    await reloaded;
    await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience, polling: 50 });
    await waitForText(page, "CURRENT SETTINGS");
    const names = await page.evaluate(() => FS.readdir("/user"));
    const listed = await listing(page);
    if (listed.includes(".vpc-")) throw new Error(`round ${round}: the page lists "${listed}"`);
    noLeftovers(names);
  }
});

// Answers the page's question about a name that is on drive C: already.
async function answer(page, label) {
  await page.waitForFunction(l => Array.from(document.querySelectorAll("#question button")).some(b => b.textContent === l),
                             { timeout: Patience }, label);
  await page.evaluate(l => Array.from(document.querySelectorAll("#question button")).find(b => b.textContent === l).click(), label);
}

await test("uploads ask before replacing, keep colliding names both and refuse what is too big", async keep => {
  const page = keep(await openVortle());
  const lagoon = await onDrive(page, "LAGOON.VTL");
  const other = fs.readdirSync(diskDir).find(n => n.endsWith(".VTL") && n !== "LAGOON.VTL");
  const otherBytes = fs.readFileSync(path.join(diskDir, other));
  if (same(Array.from(otherBytes), lagoon)) throw new Error(`${other} is LAGOON.VTL's twin`);
  const upload = path.join(profile, "lagoon.vtl");
  fs.copyFileSync(path.join(diskDir, other), upload);
  const input = await page.$("#upload");
  const waitNote = async text => page.waitForFunction(t => document.getElementById("note").textContent.includes(t),
                                                      { timeout: Patience }, text);
  await input.uploadFile(upload);
  await answer(page, "Cancel");
  await waitNote("is not put on drive C:");
  if (!same(await onDrive(page, "LAGOON.VTL"), lagoon)) throw new Error("a cancelled upload replaced LAGOON.VTL");
  await input.uploadFile(upload);
  await answer(page, "Keep both");
  await waitNote("as LAGOON~1.VTL");
  if (!same(await onDrive(page, "LAGOON.VTL"), lagoon)) throw new Error("keeping both replaced LAGOON.VTL");
  if (!same(await onDrive(page, "LAGOON~1.VTL"), Array.from(otherBytes))) throw new Error("LAGOON~1.VTL is not the upload");
  await input.uploadFile(upload);
  await answer(page, "Replace");
  await waitNote("lagoon.vtl is on drive C: as LAGOON.VTL");
  if (!same(await stored(page, "LAGOON.VTL"), Array.from(otherBytes))) throw new Error("the replace is not in the storage");

  // Two of one upload that make one DOS name: neither over the other.
  const a = path.join(profile, "holiday-2024.vtl"), b = path.join(profile, "holiday-2025.vtl");
  fs.writeFileSync(a, Buffer.from(lagoon));
  fs.writeFileSync(b, otherBytes);
  await input.uploadFile(a, b);
  await waitNote("holiday-2025.vtl is on drive C: as HOLIDA~1.VTL");
  if (!same(await onDrive(page, "HOLIDAY-.VTL"), lagoon) || !same(await onDrive(page, "HOLIDA~1.VTL"), Array.from(otherBytes)))
    throw new Error("the two holidays are not both kept");

  const big = path.join(profile, "big.vtl");
  fs.writeFileSync(big, Buffer.alloc(1024 * 1024 + 1));
  await input.uploadFile(big);
  await page.waitForFunction(() => document.getElementById("line").textContent.includes("big.vtl"), { timeout: Patience });
  const line = await page.$eval("#line", e => e.textContent);
  if (!line.includes("takes files up to 1024 KB")) throw new Error(`the page says "${line}"`);
  if (await onDrive(page, "BIG.VTL")) throw new Error("BIG.VTL is on drive C:");
});

await test("a listed file is deleted once the user confirms, from the drive and the storage", async keep => {
  const page = keep(await openVortle());
  await saveSetup(page, "GOING");
  const reply = { accept: false };
  page.on("dialog", d => (reply.accept ? d.accept() : d.dismiss()));
  const deleteButton = () => page.evaluate(() => {
    const b = document.querySelector('#files button[title="Delete GOING.VTL"]');
    if (b) b.click();
    return !!b;
  });
  if (!(await deleteButton())) throw new Error("GOING.VTL has no delete");
  await sleep(200);
  if (!(await onDrive(page, "GOING.VTL"))) throw new Error("a delete not confirmed deleted GOING.VTL");
  reply.accept = true;
  await deleteButton();
  await page.waitForFunction(() => !document.getElementById("files").textContent.includes("GOING.VTL"), { timeout: Patience });
  await reloadVortle(page);
  if (await onDrive(page, "GOING.VTL")) throw new Error("GOING.VTL is back after a reload");
});

await test("a page without IndexedDB runs with a drive C: for this visit, said in one line", async keep => {
  const page = keep(await browser.newPage());
  page.errors = [];
  page.on("pageerror", e => page.errors.push(e.message));
  await page.evaluateOnNewDocument(() => { Object.defineProperty(window, "indexedDB", { value: undefined }); });
  await page.goto(origin + `?seed=${Seed}&program=VORTLE.EXE`);
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
  await waitForText(page, "CURRENT SETTINGS");
  const line = await page.$eval("#line", e => e.textContent);
  if (!line.includes("your files last only this visit")) throw new Error(`the page says "${line}"`);
  await saveSetup(page, "VISIT");
  if (!(await listing(page)).includes("VISIT.VTL")) throw new Error("VISIT.VTL is not listed");
});

await test("a setup loaded in the page is the native screen", async keep => {
  const page = keep(await open("&program=VORTLE.EXE"));
  await waitForText(page, "CURRENT SETTINGS");
  await press(page, "Enter");
  await waitForText(page, "AutoCycle");
  await press(page, "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter"); // Load Set Up
  await waitForText(page, "File Name:");
  await type(page, "A:\\LAGOON\r");
  await waitForText(page, "9999");
  await waitUntilReading(page);
  const differ = differingPixels(await screenshotPixels(page), await nativePixels(page, "VORTLE.EXE", [
    "wait CURRENT SETTINGS", "key Enter", "wait AutoCycle", "key Down", "key Down", "key Down",
    "key Down", "key Enter", "wait File Name:", "type A:\\LAGOON", "key Enter", "wait 9999"]));
  if (differ !== 0) throw new Error(`${differ} pixels differ from the native screen`);
});

await test("an uploaded setup lands on drive C: under its DOS name and loads", async keep => {
  const page = keep(await open("&program=VORTLE.EXE"));
  await waitForText(page, "CURRENT SETTINGS");
  const upload = path.join(profile, "fromafriend.vtl");
  fs.copyFileSync(path.join(diskDir, "LAGOON.VTL"), upload);
  const input = await page.$("#upload");
  await input.uploadFile(upload);
  await page.waitForFunction(() => { try { return FS.stat("/user/FROMAFRI.VTL").size > 0; } catch (e) { return false; } },
                             { timeout: Patience });
  await press(page, "Enter");
  await waitForText(page, "AutoCycle");
  await press(page, "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter"); // Load Set Up
  await waitForText(page, "File Name:");
  await type(page, "FROMAFRI\r");
  await waitForText(page, "9999"); // LAGOON's Echo
});

await test("a GO picture is mirror-symmetric", async keep => {
  const page = keep(await open("&program=VORTLE.EXE"));
  await waitForText(page, "CURRENT SETTINGS");
  await press(page, "Enter");
  await waitForText(page, "AutoCycle");
  await press(page, "g");
  await page.waitForFunction(() => Module.vpcGraphics(), { timeout: Patience });
  await sleep(3000);
  const p = await screenshotPixels(page);
  const at = (x, y) => p.readUInt32BE((y * 640 + x) * 4);
  let uneven = 0, set = 0;
  for (let y = 1; y < 175; ++y)
    for (let x = 1; x < 320; ++x) {
      const c = at(x, y);
      if (c !== at(640 - x, y) || c !== at(x, 350 - y) || c !== at(640 - x, 350 - y)) ++uneven;
      if (c !== at(0, 0)) ++set;
    }
  if (set < 100) throw new Error(`the picture has only ${set} pixels drawn`);
  // A picture shot in the middle of one plot leaves a few.
  if (uneven > 4) throw new Error(`${uneven} sets of mirror points differ`);
});

await test("a break in a child's picture returns to Tessarin with its prompt", async keep => {
  const page = keep(await open());
  await waitForText(page, "from the makers of its programs");
  await press(page, "R", "V");
  await waitForText(page, "CURRENT SETTINGS");
  await press(page, "Enter", "g");
  await page.waitForFunction(() => Module.vpcGraphics(), { timeout: Patience });
  await sleep(1000);
  await page.keyboard.down("Control");
  await page.keyboard.press("Pause");
  await page.keyboard.up("Control");
  await waitUntilReading(page);
  // Tessarin's prompt over the picture Vortle left, in yellow on black.
  if (!(await page.evaluate(() => Module.vpcGraphics()))) throw new Error("the picture is gone");
  const p = await screenshotPixels(page);
  let yellow = 0;
  for (let y = 23 * 14; y < 24 * 14; ++y)
    for (let x = 9 * 8; x < 49 * 8; ++x)
      if (p.readUInt32BE((y * 640 + x) * 4) === 0xFFFF55FF) ++yellow;
  if (yellow < 100) throw new Error(`the prompt's row has ${yellow} yellow pixels`);
  await press(page, "ArrowUp");
  await waitForText(page, "from the makers of its programs");
  if (await page.evaluate(() => Module.vpcGraphics())) throw new Error("Tessarin's menu is not back in text mode");
});

await test("a child that ends with a run-time error returns to Tessarin with its prompt", async keep => {
  const page = keep(await open("", "probe/"));
  await waitForText(page, "from the makers of its programs");
  await press(page, "R", "P");
  await waitForText(page, "Probe ready");
  await press(page, "r");
  await waitForText(page, "Runtime error 2.");
  await waitForText(page, "Press Any Key to return to Tessarin Menu");
  await press(page, "Enter");
  await waitForText(page, "from the makers of its programs");
  await waitUntilReading(page);
});

// The test program shows each key word it reads: browser keys through the
// page's key table, as the BIOS gives them.
await test("browser keys reach a program as the BIOS's key words", async keep => {
  const page = keep(await open("", "probe/"));
  await waitForText(page, "from the makers of its programs");
  await press(page, "R", "P");
  await waitForText(page, "Probe ready");
  const cases = [
    [[], "x", "2D78"], [["Shift"], "X", "2D58"], [[], "1", "0231"], [["Control"], "KeyX", "2D18"],
    [["Alt"], "KeyX", "2D00"], [[], "Escape", "011B"], [[], "Enter", "1C0D"], [[], "Backspace", "0E08"],
    [[], "Tab", "0F09"], [["Shift"], "Tab", "0F00"], [[], "ArrowUp", "4800"], [[], "ArrowLeft", "4B00"],
    [[], "Home", "4700"], [[], "End", "4F00"], [[], "PageUp", "4900"], [[], "PageDown", "5100"],
    [[], "Insert", "5200"], [[], "Delete", "5300"], [[], "F1", "3B00"], [[], "F10", "4400"],
    [["Shift"], "F1", "5400"], [["Control"], "F2", "5F00"], [["Alt"], "F3", "6A00"], [[], "Space", "3920"],
  ];
  const wrong = [];
  for (const [modifiers, key, word] of cases) {
    await waitUntilReading(page);
    for (const m of modifiers) await page.keyboard.down(m);
    await page.keyboard.press(key);
    for (const m of modifiers.slice().reverse()) await page.keyboard.up(m);
    try { await waitForText(page, "key " + word); } catch (e) {
      const shown = (await page.evaluate(() => Module.vpcScreenText())).match(/key [0-9A-F]{4}/);
      wrong.push(`${[...modifiers, key].join("+")} gave ${shown ? shown[0] : "nothing"}, not ${word}`);
    }
    // The next case's word must be its own, not this one's still shown.
    await press(page, "z");
    await waitForText(page, "key 2C7A");
  }
  if (wrong.length) throw new Error(wrong.join("; "));
});

await test("a printed document arrives as a download holding its text", async keep => {
  const page = keep(await open());
  const downloads = fs.mkdtempSync(path.join(profile, "downloads-"));
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await waitForText(page, "from the makers of its programs");
  await press(page, "P", "V");
  const deadline = Date.now() + Patience;
  let printed = [];
  while (Date.now() < deadline) {
    printed = fs.readdirSync(downloads).filter(n => /^printout-.*\.txt$/.test(n));
    if (printed.length) break;
    await sleep(100);
  }
  if (printed.length !== 1) throw new Error(`downloads: ${fs.readdirSync(downloads).join(", ") || "none"}`);
  await sleep(200);
  const text = fs.readFileSync(path.join(downloads, printed[0]), "utf8");
  const document = fs.readFileSync(path.join(diskDir, "VORTLE.DOC"), "latin1");
  const line = document.split("\r\n").find(l => /[A-Za-z]{4}/.test(l));
  if (!text.includes(line.trim())) throw new Error(`the printout lacks "${line.trim()}"`);
});

await test("a bad URL setting is one clear line on the page", async keep => {
  const page = keep(await browser.newPage());
  page.errors = [];
  await page.goto(origin + "?speed=fast");
  await page.waitForFunction(() => document.getElementById("line").textContent !== "", { timeout: Patience });
  const line = await page.$eval("#line", e => e.textContent);
  if (!line.startsWith("vpc: speed=fast is not understood; it takes"))
    throw new Error(`the line says "${line}"`);
});

const here = path.dirname(fileURLToPath(import.meta.url));
for (const file of fs.readdirSync(here).filter(n => n.endsWith(".tests.mjs")).sort())
  await (await import(pathToFileURL(path.join(here, file)).href)).run(kit);

process.exit(await kit.finish());
