// Vortle's setup shared by a link. "Share" puts the setup Vortle holds now
// into the page's address: #setup= and the record a save would write, in
// base64url; the query stays as it is, so a seed= the page has goes with
// the link and its pictures follow the same seed. Opening such a link puts the record on
// drive C: under a name not taken (SHARED.VTL, SHARED1.VTL, ...), starts
// Vortle and loads that file through Vortle's own File menu, as a user
// would; a link whose setup Vortle cannot load is one line, and Vortle
// starts as usual.
"use strict";

(function () {
  const page = window.vpcPage, button = document.getElementById("share");
  const Word = "setup=", Letters = /^[A-Za-z0-9_-]*$/;

  function toBase64Url(bytes) {
    return btoa(String.fromCharCode(...bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }
  // The bytes of a base64url text, or null when it is not one: only its
  // letters, no padding, and nothing an encoder would not have written.
  function fromBase64Url(text) {
    if (!Letters.test(text) || text.length % 4 === 1) return null;
    let binary;
    try { binary = atob(text.replace(/-/g, "+").replace(/_/g, "/")); } catch (e) { return null; }
    const bytes = Uint8Array.from(binary, c => c.charCodeAt(0));
    return toBase64Url(bytes) === text ? bytes : null;
  }

  // The link's setup: null when the address has none, else { bytes } or
  // { why } when it is no setup Vortle loads (Vortle's own check decides).
  function linkedSetup() {
    const fragment = location.hash.slice(1);
    if (!fragment.startsWith(Word)) return null;
    const text = fragment.slice(Word.length);
    if (!text) return { why: "it is empty" };
    const bytes = fromBase64Url(text);
    if (!bytes) return { why: "it is not base64url" };
    const at = _malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, at);
    const usable = Module._vpc_vortle_setup_usable(at, bytes.length);
    _free(at);
    if (!usable) return { why: `it holds ${bytes.length} bytes, not the ${Module._vpc_vortle_setup_size()} of a setup` };
    return { bytes };
  }

  function freeName() {
    const taken = new Set(page.userNames().map(n => n.toUpperCase()));
    for (let n = 0; n < 100; ++n) {
      const name = "SHARED" + (n ? n : "") + ".VTL";
      if (!taken.has(name)) return name;
    }
    return null;
  }

  // Keys for the program, each given once it waits for one (as a typist's
  // would be): the page looks at each of the program's turns.
  const script = [];
  let keyLooked = false, afterScript = null;
  function pushKey([code, key, modifiers]) {
    page.withString(code, c => page.withString(key, k => Module._vpc_canvas_key(c, k, modifiers)));
  }
  function nextKey() {
    keyLooked = false;
    if (script.length && Module._vpc_canvas_reading()) pushKey(script.shift());
    if (!script.length && afterScript) {
      const done = afterScript;
      afterScript = null;
      done();
    }
  }
  // The user's own keys wait until the load is done: one among the
  // script's would pick another menu item or another name.
  window.addEventListener("keydown", e => {
    if (!script.length) return;
    e.stopImmediatePropagation();
    e.preventDefault();
  }, true);
  function typed(text) {
    return Array.from(text, c => /[0-9]/.test(c) ? ["Digit" + c, c, 0] : ["Key" + c, c, 1]);
  }

  // File, Load Set Up (the menu's fifth item), the name, Enter.
  function loadInVortle(name, done) {
    const stem = name.slice(0, name.indexOf("."));
    script.push(["Enter", "Enter", 0], ...Array(4).fill(["ArrowDown", "ArrowDown", 0]), ["Enter", "Enter", 0],
                ...typed(stem), ["Enter", "Enter", 0]);
    afterScript = done;
  }

  async function openLinkedSetup(setup) {
    // Taken once: a reload of this address does not put the setup there again.
    history.replaceState(null, "", location.pathname + location.search);
    if (setup.why) return page.showLine("vpc: the link's setup cannot be loaded (" + setup.why + "); Vortle starts as usual");
    const name = freeName();
    if (!name) return page.showLine("vpc: drive C: has no free name for the link's setup; Vortle starts as usual");
    if (!(await page.putOnDrive(name, setup.bytes)))
      return page.showLine("vpc: the link's setup could not be put on drive C: the browser's storage is full or refused");
    loadInVortle(name, () => page.note("The link's setup is on drive C: as " + name + " and loaded"));
    nextKey();
  }

  // Asked at every turn of the program: the button is touched only when
  // Vortle starts or ends, not at each of its steps.
  function showShare() {
    const hidden = !Module._vpc_vortle_running();
    if (button.hidden !== hidden) button.hidden = hidden;
  }

  function share() {
    const at = Module._vpc_vortle_setup();
    showShare();
    if (!at) return;
    const record = HEAPU8.slice(at, at + Module._vpc_vortle_setup_size());
    const query = new URLSearchParams(location.search);
    const seed = query.has("seed") ? "" : " (the page has no seed=, so the pictures will differ)";
    const address = location.origin + location.pathname + location.search + "#" + Word + toBase64Url(record);
    history.replaceState(null, "", address);
    const inBar = () => page.note("The link to this setup is in the address bar: copy it from there" + seed);
    if (navigator.clipboard && window.isSecureContext)
      navigator.clipboard.writeText(address).then(() => page.note("The link to this setup is copied" + seed), inBar);
    else inBar();
  }
  button.addEventListener("click", () => { share(); document.getElementById("screen").focus(); });

  // A setup's link starts Vortle where the query names no program.
  const linked = location.hash.slice(1).startsWith(Word);
  Module.preRun.push(() => {
    if (linked && !ENV.VPC_PROGRAM) ENV.VPC_PROGRAM = "VORTLE.EXE";
  });
  const initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = () => {
    const program = String(ENV.VPC_PROGRAM || "").toUpperCase();
    if (linked && (program === "VORTLE.EXE" || program === "VORTLE"))
      openLinkedSetup(linkedSetup()).catch(e => page.showLine("vpc: the link's setup: " + e));
    initialized();
  };
  const turn = Module.vpcTurn;
  Module.vpcTurn = () => {
    turn();
    showShare();
    if (script.length && !keyLooked) {
      keyLooked = true;
      setTimeout(nextKey, 0);
    }
  };
})();
