// Vortle's setup shared by a link: Share's address, opened in a new page,
// puts the same record on drive C: and shows what loading that file shows
// natively; a link whose setup Vortle cannot load is one line and Vortle's
// usual start; a link never replaces a file on the drive.
import fs from "node:fs";
import path from "node:path";
import { Patience, Seed, differingPixels, press, screenshotPixels, type, waitForText,
         waitUntilReading } from "./pagekit.mjs";

// File, Load Set Up, the name: in the page and in the native key script.
async function loadSetup(page, name, shown) {
  await press(page, "Enter");
  await waitForText(page, "AutoCycle");
  await press(page, "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter");
  await waitForText(page, "File Name:");
  await type(page, name + "\r");
  await waitForText(page, shown);
}
const loadScript = (name, shown) => [
  "wait CURRENT SETTINGS", "key Enter", "wait AutoCycle", "key Down", "key Down", "key Down", "key Down",
  "key Enter", "wait File Name:", "type " + name, "key Enter", "wait " + shown];

// The same bytes with bits set that an encoder leaves clear: 61 bytes end
// in two letters, of whose twelve bits the last four are no byte's.
function strayBits(text) {
  const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  return text.slice(0, -1) + letters[letters.indexOf(text.slice(-1)) | 1];
}

const linkTo = bytes => `?seed=${Seed}#setup=` + Buffer.from(bytes).toString("base64url");

// Every file of drive C: with its bytes, as a page sees the drive.
const driveFiles = page => page.evaluate(() => Object.fromEntries(
  vpcPage.userNames().map(n => [n, Array.from(FS.readFile("/user/" + n))])));

export async function run(kit) {
  const { browser, origin, diskDir, profile, open, nativePixels, test } = kit;
  const lagoon = fs.readFileSync(path.join(diskDir, "LAGOON.VTL"));

  async function openAddress(address) {
    const page = await browser.newPage();
    page.errors = [];
    page.on("pageerror", e => page.errors.push(e.message));
    await page.goto(address.startsWith("http") ? address : origin + address);
    await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: Patience });
    return page;
  }
  const noteSays = async (page, text) =>
    page.waitForFunction(t => document.getElementById("note").textContent.includes(t), { timeout: Patience }, text);
  // The link's setup as the page says it put it on the drive.
  async function takenName(page) {
    await noteSays(page, " and loaded");
    return (await page.$eval("#note", e => e.textContent)).match(/as (\S+) and loaded/)[1];
  }
  async function sameAsNative(page, script, env) {
    await waitUntilReading(page);
    const differ = differingPixels(await screenshotPixels(page), await nativePixels(page, "VORTLE.EXE", script, env));
    if (differ !== 0) throw new Error(`${differ} pixels differ from the native screen`);
  }

  await test("a shared setup's link puts the same record on drive C: and shows it loaded", async keep => {
    const sharer = keep(await open("&program=VORTLE.EXE"));
    await waitForText(sharer, "CURRENT SETTINGS");
    if (!(await sharer.$eval("#share", b => !b.hidden))) throw new Error("Vortle's page shows no Share");
    await loadSetup(sharer, "A:\\LAGOON", "9999");
    await sharer.click("#share");
    await noteSays(sharer, "The link to this setup is");
    const address = sharer.url(), hash = new URL(address).hash;
    if (!hash.startsWith("#setup=")) throw new Error(`the address is ${address}`);
    if (new URL(address).searchParams.get("seed") !== String(Seed)) throw new Error(`the link lacks the seed: ${address}`);
    const record = Buffer.from(hash.slice("#setup=".length), "base64url");
    if (!record.equals(lagoon)) throw new Error("the link's record is not LAGOON.VTL's");

    const linked = await openAddress(address);
    try {
      const name = await takenName(linked);
      const onDrive = Buffer.from(await linked.evaluate(n => Array.from(FS.readFile("/user/" + n)), name));
      if (!onDrive.equals(record)) throw new Error(`${name} is not the link's record`);
      if (new URL(linked.url()).hash) throw new Error("the link's page keeps the setup in its address");
      await waitForText(linked, "9999");
      await sameAsNative(linked, loadScript("A:\\LAGOON", "9999"));
      if (linked.errors.length) throw new Error("the link's page failed: " + linked.errors.join("; "));
    } finally {
      await linked.close();
    }
  });

  await test("a setup started from Tessarin can be shared; Tessarin's own screen has no Share", async keep => {
    const page = keep(await open());
    await waitForText(page, "from the makers of its programs");
    if (await page.$eval("#share", b => !b.hidden)) throw new Error("Tessarin's screen shows Share");
    await press(page, "R", "V");
    await waitForText(page, "CURRENT SETTINGS");
    await page.waitForFunction(() => !document.getElementById("share").hidden, { timeout: Patience });
    await page.click("#share");
    const record = Buffer.from(new URL(page.url()).hash.slice("#setup=".length), "base64url");
    if (record.length !== lagoon.length) throw new Error(`the link holds ${record.length} bytes`);
  });

  await test("a link whose setup Vortle cannot load is one line and Vortle's usual start", async keep => {
    const first = keep(await open("&program=VORTLE.EXE"));
    await waitForText(first, "CURRENT SETTINGS");
    const usual = await nativePixels(first, "VORTLE.EXE", ["wait CURRENT SETTINGS"]);
    const before = Object.keys(await driveFiles(first)).sort().join(",");
    const good = lagoon.toString("base64url");
    const cases = [
      ["empty", `?seed=${Seed}#setup=`, "it is empty"],
      ["not base64url", `?seed=${Seed}#setup=` + good.slice(0, 40) + "+/" + good.slice(42), "not base64url"],
      ["padded", `?seed=${Seed}#setup=` + lagoon.toString("base64"), "not base64url"],
      ["too short", linkTo(lagoon.subarray(0, 60)), "60 bytes"],
      ["too long", linkTo(Buffer.concat([lagoon, Buffer.from([0])])), "62 bytes"],
      ["stray bits after the last byte", `?seed=${Seed}#setup=` + strayBits(good), "not base64url"],
    ];
    const wrong = [];
    for (const [label, address, why] of cases) {
      const page = await openAddress(address);
      try {
        await page.waitForFunction(() => document.getElementById("line").textContent !== "", { timeout: Patience });
        const line = await page.$eval("#line", e => e.textContent);
        if (!line.startsWith("vpc: the link's setup cannot be loaded (") || !line.includes(why) ||
            !line.endsWith("Vortle starts as usual"))
          wrong.push(`${label}: the line says "${line}"`);
        await waitForText(page, "CURRENT SETTINGS");
        await waitUntilReading(page);
        const differ = differingPixels(await screenshotPixels(page), usual);
        if (differ !== 0) wrong.push(`${label}: ${differ} pixels differ from Vortle's usual start`);
        const after = Object.keys(await driveFiles(page)).sort().join(",");
        if (after !== before) wrong.push(`${label}: the drive holds ${after}, not ${before}`);
        if (page.errors.length) wrong.push(`${label}: ${page.errors.join("; ")}`);
      } finally {
        await page.close();
      }
    }
    if (wrong.length) throw new Error(wrong.join("; "));
  });

  // The loader takes a record's values as they are (a picture bounds them):
  // a link holding values no editor gives loads as the same file does.
  await test("a link's setup with values only a file gives loads as that file does", async keep => {
    const odd = Buffer.from(lagoon);
    for (const [offset, value] of [[0, -1], [2, 32767], [4, 0], [6, 99], [8, -3], [12, 200]])
      odd.writeInt16LE(value, offset);
    odd[43] = 255;
    odd.writeUInt16LE(40, 59);
    const page = keep(await openAddress(linkTo(odd)));
    await takenName(page);
    await waitForText(page, "32767");
    const disk = fs.mkdtempSync(path.join(profile, "disk-"));
    fs.cpSync(diskDir, disk, { recursive: true });
    fs.writeFileSync(path.join(disk, "ODD.VTL"), odd);
    await sameAsNative(page, loadScript("A:\\ODD", "32767"), { VPC_DISK: disk });
  });

  await test("a second link takes a free name and replaces no file on the drive", async keep => {
    const embers = fs.readFileSync(path.join(diskDir, "EMBERS.VTL"));
    const page = keep(await open("&program=VORTLE.EXE"));
    await waitForText(page, "CURRENT SETTINGS");
    const before = await driveFiles(page);
    const taken = [];
    for (const record of [embers, embers]) {
      const linked = await openAddress(linkTo(record));
      try {
        const name = await takenName(linked);
        if (name in before || taken.includes(name)) throw new Error(`the link took ${name}, a name already there`);
        taken.push(name);
        const files = await driveFiles(linked);
        if (!Buffer.from(files[name]).equals(embers)) throw new Error(`${name} is not the link's record`);
        for (const [n, bytes] of Object.entries(before))
          if (!files[n] || !Buffer.from(files[n]).equals(Buffer.from(bytes))) throw new Error(`${n} changed`);
      } finally {
        await linked.close();
      }
    }
    // Both are in the browser's storage: a new page's drive has them.
    const fresh = await openAddress(`?seed=${Seed}&program=VORTLE.EXE`);
    try {
      const files = await driveFiles(fresh);
      for (const name of taken) if (!files[name]) throw new Error(`${name} is not kept for the next visit`);
    } finally {
      await fresh.close();
    }
  });
}
