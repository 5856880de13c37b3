// The page's own keys on a phone (a touch screen, no keyboard): the row of
// PC keys and the phone's keyboard give a program the very words the
// physical keys give, read back from the test program's log of every key
// it reads; on a desktop the row waits to be asked for; a phone's page
// never scrolls sideways.
import { KnownDevices } from "puppeteer-core";
import { Patience, differingPixels, press, screenshotPixels, sleep, waitForText, waitUntilReading }
  from "./pagekit.mjs";

const Phone = KnownDevices["iPhone 13"];
const PhoneLandscape = KnownDevices["iPhone 13 landscape"];

// The test program logs each key word it reads to PROBE_KEY_LOG, set here
// before the module starts; loggedWords() reads them back.
async function logKeys(page) {
  await page.evaluateOnNewDocument(() => {
    window.loggedWords = () => {
      try { return FS.readFile("/tmp/keys.log", { encoding: "utf8" }).split("\n").filter(Boolean); }
      catch (e) { return []; }
    };
    let module;
    Object.defineProperty(window, "Module", {
      configurable: true, get: () => module,
      set: m => {
        if (m && m !== module && m.preRun) m.preRun.push(() => { ENV.PROBE_KEY_LOG = "/tmp/keys.log"; });
        module = m;
      } });
  });
}
const loggedWords = page => page.evaluate(() => window.loggedWords());

// The words read since `from`, once there are `count` of them and the
// program waits for the next: none more, none less.
async function wordsSince(page, from, count) {
  try {
    await page.waitForFunction(n => window.loggedWords().length >= n, { timeout: 3000, polling: 20 }, from + count);
  } catch (e) {}
  await waitUntilReading(page);
  await sleep(50);
  return (await loggedWords(page)).slice(from);
}

async function openProbe(kit, device) {
  const page = await kit.open("", "probe/", async p => {
    if (device) await p.emulate(device);
    await logKeys(p);
  });
  await waitForText(page, "from the makers of its programs");
  await press(page, "R", "P");
  await waitForText(page, "Probe ready");
  await waitUntilReading(page);
  return page;
}

const tapKey = async (page, label) => {
  const button = await page.$(`#keys button[data-key="${label}"]`);
  if (!button) throw new Error(`the row has no ${label}`);
  await button.tap();
};

// What the user does on the phone: taps a key of the row, types through
// the phone's keyboard (a committed text, a composition's steps and their
// commit), deletes there, or presses a keyboard's key.
async function touch(page, action) {
  if (action.tap) return tapKey(page, action.tap);
  if (action.key) return physical(page, action.key);
  if (action.type) return page.keyboard.sendCharacter(action.type);
  if (action.delete) return page.evaluate(() => document.execCommand("delete"));
  const session = await page.createCDPSession();
  // A key the phone's keyboard names with no code, as some give Enter.
  if (action.named) {
    for (const type of ["rawKeyDown", "keyUp"])
      await session.send("Input.dispatchKeyEvent", { type, key: action.named, code: "" });
    return session.detach();
  }
  for (const text of action.compose)
    await session.send("Input.imeSetComposition", { text, selectionStart: text.length, selectionEnd: text.length });
  await session.send("Input.insertText", { text: action.commit });
  await session.detach();
}

async function physical(page, [modifiers, key]) {
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of modifiers.slice().reverse()) await page.keyboard.up(m);
}

const tap = label => ({ tap: label }), typed = text => ({ type: text });
const plain = key => [[], key];
// [what, the user's touches, the same on a physical keyboard, the words]
const cases = [
  ["a letter", [typed("x")], [plain("x")], ["2D78"]],
  ["a capital", [typed("X")], [[["Shift"], "X"]], ["2D58"]],
  ["a digit", [typed("1")], [plain("1")], ["0231"]],
  ["a sign", [typed("?")], [[["Shift"], "Slash"]], ["353F"]],
  ["a letter with an accent", [typed("\u00e9")], null, ["1282"]],
  ["the phone's Backspace", [{ delete: true }], [plain("Backspace")], ["0E08"]],
  ["the phone's Enter with no code", [{ named: "Enter" }], [plain("Enter")], ["1C0D"]],
  ["Enter", [tap("Enter")], [plain("Enter")], ["1C0D"]],
  ["Esc", [tap("Esc")], [plain("Escape")], ["011B"]],
  ["Tab", [tap("Tab")], [plain("Tab")], ["0F09"]],
  ["Space", [tap("Space")], [plain("Space")], ["3920"]],
  ["an arrow", [tap("\u2191")], [plain("ArrowUp")], ["4800"]],
  ["Home", [tap("Home")], [plain("Home")], ["4700"]],
  ["PgDn", [tap("PgDn")], [plain("PageDown")], ["5100"]],
  ["Del", [tap("Del")], [plain("Delete")], ["5300"]],
  ["F1", [tap("F1")], [plain("F1")], ["3B00"]],
  ["F10", [tap("F10")], [plain("F10")], ["4400"]],
  ["Alt held for one letter", [tap("Alt"), typed("x"), typed("x")], [[["Alt"], "KeyX"], plain("x")], ["2D00", "2D78"]],
  ["Ctrl held for one letter", [tap("Ctrl"), typed("x"), typed("x")], [[["Control"], "KeyX"], plain("x")],
   ["2D18", "2D78"]],
  ["Ctrl held for a keyboard's key", [tap("Ctrl"), { key: plain("x") }], [[["Control"], "KeyX"]], ["2D18"]],
  ["Shift held for Tab", [tap("Shift"), tap("Tab")], [[["Shift"], "Tab"]], ["0F00"]],
  ["Shift held for a letter", [tap("Shift"), typed("x")], [[["Shift"], "X"]], ["2D58"]],
  ["Alt held for F3", [tap("Alt"), tap("F3")], [[["Alt"], "F3"]], ["6A00"]],
  ["Ctrl locked until tapped again",
   [tap("Ctrl"), tap("Ctrl"), typed("x"), tap("F2"), tap("Ctrl"), typed("x")],
   [[["Control"], "KeyX"], [["Control"], "F2"], plain("x")], ["2D18", "5F00", "2D78"]],
  ["a composition", [{ compose: ["m", "my"], commit: "my" }], [plain("m"), plain("y")], ["326D", "1579"]],
  ["an autocorrection", [{ compose: ["y", "ym"], commit: "my " }],
   [plain("y"), plain("m"), plain("Backspace"), plain("Backspace"), plain("m"), plain("y"), plain("Space")],
   ["1579", "326D", "0E08", "0E08", "326D", "1579", "3920"]],
];

// The screen once Tessarin's prompt is over the picture a break left: its
// row has yellow on black.
async function promptOverPicture(page) {
  const deadline = Date.now() + Patience;
  for (;;) {
    await waitUntilReading(page);
    const p = await screenshotPixels(page);
    let yellow = 0;
    for (let y = 23 * 14; y < 24 * 14; ++y)
      for (let x = 0; x < 640; ++x)
        if (p.readUInt32BE((y * 640 + x) * 4) === 0xFFFF55FF) ++yellow;
    if (yellow >= 100) return p;
    if (Date.now() > deadline) throw new Error("no prompt came over the picture");
    await sleep(100);
  }
}

export async function run(kit) {
  await kit.test("on a phone the key row and the phone's keyboard give a physical key's words", async keep => {
    const page = keep(await openProbe(kit, Phone));
    if (!(await page.$eval("#keys", e => !e.hidden && e.getBoundingClientRect().height > 0)))
      throw new Error("the key row is not shown on a phone");
    // A tap on the screen brings up the phone's keyboard.
    await (await page.$("#screen")).tap();
    if (!(await page.evaluate(() => document.activeElement && document.activeElement.id === "typing")))
      throw new Error("a tap on the screen does not bring up the phone's keyboard");
    const wrong = [];
    for (const [what, touches, keys, words] of cases) {
      const check = async (by, act) => {
        const from = (await loggedWords(page)).length;
        await act();
        const got = (await wordsSince(page, from, words.length)).join(" ");
        if (got !== words.join(" ")) wrong.push(`${what}: ${by} gave ${got || "nothing"}, not ${words.join(" ")}`);
      };
      await check("the touches", async () => { for (const action of touches) await touch(page, action); });
      // A tap on the row leaves the phone's keyboard up.
      if (!(await page.evaluate(() => document.activeElement.id === "typing")))
        wrong.push(`${what}: the phone's keyboard went down`);
      if (keys) await check("the keyboard", async () => { for (const key of keys) await physical(page, key); });
    }
    if (wrong.length) throw new Error(wrong.join("; "));
  });

  await kit.test("Ctrl+Break from the key row in a picture is the keyboard's", async keep => {
    const shots = [];
    for (const how of ["tap", "keys"]) {
      const page = await openProbe(kit, Phone);
      try {
        await press(page, "g");
        await page.waitForFunction(() => Module.vpcGraphics(), { timeout: Patience });
        await sleep(500);
        if (how === "tap") await tapKey(page, "Ctrl+Break");
        else await physical(page, [["Control"], "Pause"]);
        shots.push(await promptOverPicture(page));
      } finally {
        await page.close();
      }
    }
    const differ = differingPixels(shots[0], shots[1]);
    if (differ !== 0) throw new Error(`${differ} pixels differ between the tap and the keys`);
  });

  await kit.test("on a desktop the key row is shown only when asked for", async keep => {
    const page = keep(await openProbe(kit, null));
    const shown = () => page.$eval("#keys", e => !e.hidden && e.getBoundingClientRect().height > 0);
    if (await shown()) throw new Error("the key row is shown with a mouse and a keyboard");
    await page.click("#show-keys");
    if (!(await shown())) throw new Error("the Keys button does not show the row");
    // A click on the row keeps the keyboard's keys going to the program.
    let from = (await loggedWords(page)).length;
    await page.click('#keys button[data-key="F1"]');
    await physical(page, plain("x"));
    const words = await wordsSince(page, from, 2);
    if (words.join(" ") !== "3B00 2D78") throw new Error(`F1 clicked, then x, gave ${words.join(" ")}`);
    await page.click("#show-keys");
    if (await shown()) throw new Error("the Keys button does not hide the row again");
  });

  await kit.test("a phone's page fits its width in portrait and landscape", async keep => {
    for (const device of [Phone, PhoneLandscape]) {
      const page = await kit.open("", "", p => p.emulate(device));
      try {
        await waitForText(page, "from the makers of its programs");
        await sleep(200);
        const fit = await page.evaluate(() => {
          const row = document.getElementById("keys").getBoundingClientRect();
          return { scrollWidth: document.documentElement.scrollWidth, width: innerWidth, height: innerHeight,
                   row: { left: row.left, right: row.right, top: row.top, bottom: row.bottom } };
        });
        const where = `${fit.width}x${fit.height}`;
        if (fit.scrollWidth > fit.width) throw new Error(`at ${where} the page is ${fit.scrollWidth} px wide`);
        if (fit.row.left < 0 || fit.row.right > fit.width || fit.row.bottom > fit.height)
          throw new Error(`at ${where} the key row is at ${JSON.stringify(fit.row)}`);
        const tall = fit.row.bottom - fit.row.top;
        if (tall > 100) throw new Error(`at ${where} the key row is ${tall} px tall`);
        if (process.env.TOUCH_SHOTS) await page.screenshot({ path: `${process.env.TOUCH_SHOTS}/${where}.png` });
      } finally {
        await page.close();
      }
    }
  });
}
